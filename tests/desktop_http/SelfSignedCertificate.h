// Main thread only.
#pragma once

#include <string>

namespace desktophttp {

// A fresh key and a self-signed certificate for 127.0.0.1, written as PEM files.
struct SelfSignedCertificate {
    std::string certificatePath;
    std::string keyPath;

    // False when OpenSSL could not make or write them.
    static bool make(const std::string& folder, SelfSignedCertificate* made);
};

}  // namespace desktophttp
