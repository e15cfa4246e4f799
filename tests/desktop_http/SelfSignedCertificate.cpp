/*
 * Generates a P-256 key and a certificate signed with that same key, then writes both as PEM files
 * into a given folder. make() fills in the certificate in memory, adds its extensions through
 * addExtension() and signs last, because the signature covers what was set before it. The disk is
 * touched after that, through writePem(), certificate first and key second.
 */
#include "SelfSignedCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace desktophttp {

namespace {

bool addExtension(X509* certificate, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Issuer and subject are the same certificate here, as it signs itself.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr) {
        return false;
    }
    // X509_add_ext() stores a copy, so the extension made above is freed whether or not the add
    // succeeded.
    bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

template <typename Write>
bool writePem(const std::string& path, Write write) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        return false;
    }
    bool written = write(file) == 1;
    // fclose() is called first, so the file is closed after a failed write too. Its result counts
    // because buffered bytes may fail to reach the disk at this point.
    return std::fclose(file) == 0 && written;
}

}  // namespace

bool SelfSignedCertificate::make(const std::string& folder, SelfSignedCertificate* made) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), X509_free);
    if (!key || !certificate) {
        return false;
    }
    X509* x = certificate.get();
    // X.509 versions count from zero: 2 means version 3, the one that allows extensions.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    // Valid from a minute ago to an hour from now, which tolerates a peer whose clock runs
    // slightly behind.
    X509_gmtime_adj(X509_getm_notBefore(x), -60);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600);
    X509_set_pubkey(x, key.get());
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(x, name);
    if (!addExtension(x, NID_basic_constraints, "critical,CA:TRUE") ||
        !addExtension(x, NID_key_usage, "critical,keyCertSign,digitalSignature") ||
        !addExtension(x, NID_subject_alt_name, "IP:127.0.0.1") ||
        X509_sign(x, key.get(), EVP_sha256()) == 0) {
        return false;
    }
    // The folder is joined as it is, so it needs its trailing separator: "/tmp/x/" gives
    // "/tmp/x/certificate.pem".
    made->certificatePath = folder + "certificate.pem";
    made->keyPath = folder + "key.pem";
    return writePem(made->certificatePath, [&](std::FILE* f) { return PEM_write_X509(f, x); }) &&
           writePem(made->keyPath, [&](std::FILE* f) {
               return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
           });
}

}  // namespace desktophttp
