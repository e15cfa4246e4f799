/*
 * Checks what CurlTransport's downloads leave on disk, and which TLS server it accepts, against
 * servers run locally. The fixture tests use the service from TransportFixture and a fresh folder
 * each; the last two tests bring their own server and transport. A download reports success and an
 * error text through a callback, and the tests then look into the folder as well, since the report
 * alone does not show whether a partial file stayed behind.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "SelfSignedCertificate.h"
#include "TransportFixture.h"

namespace {

using desktop::CurlTransport;
using desktophttp::DownloadResult;
using desktophttp::filesIn;
using desktophttp::Outcome;
using desktophttp::readFile;
using desktophttp::TransportFixture;
using service::Fault;

class CurlDownloads : public TransportFixture {
protected:
    void SetUp() override {
        TransportFixture::SetUp();
        // File names are appended to the folder without a slash, so the path from makeTempDir has
        // to end in one.
        m_folder = testsupport::makeTempDir("downloads");
    }

    std::string m_folder;
};

TEST_F(CurlDownloads, AFileLandsWholeUnderItsName) {
    const std::string source = "audio/ABC-01-1.mp3";
    DownloadResult result = download(url("/files/" + source), m_folder + "task-1.mp3");
    EXPECT_TRUE(result.complete) << result.error;
    EXPECT_TRUE(result.error.empty());
    std::string expected = readFile(std::string(assetgen::kServiceFilesDir) + source);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected, readFile(m_folder + "task-1.mp3"));
    EXPECT_EQ(std::vector<std::string>{"task-1.mp3"}, filesIn(m_folder)) << "no part file left";
}

TEST_F(CurlDownloads, AFailedDownloadLeavesNoFile) {
    // Each case has a path of its own, so a fault set for one does not touch the next. The last
    // needs no fault: the service has no such file and answers accordingly.
    struct {
        const char* label;
        const char* path;
        std::optional<Fault> fault;
    } cases[] = {
        {"cut off", "/files/covers/ABC-02.png", Fault::droppedConnection()},
        {"server error", "/files/covers/ABC-03.png", Fault::serverError()},
        {"not found", "/files/covers/no-such.png", std::nullopt},
    };
    for (const auto& c : cases) {
        if (c.fault) {
            service().setFault(c.path, *c.fault);
        }
        DownloadResult result = download(url(c.path), m_folder + "task.png");
        EXPECT_FALSE(result.complete) << c.label;
        EXPECT_FALSE(result.error.empty()) << c.label;
        EXPECT_TRUE(filesIn(m_folder).empty()) << c.label;
    }
}

TEST_F(CurlDownloads, NoFolderNoConnectionNoFile) {
    DownloadResult noFolder =
        download(url("/files/covers/ABC-01.png"), m_folder + "missing/task.png");
    EXPECT_FALSE(noFolder.complete);
    EXPECT_FALSE(noFolder.error.empty());

    // From here nobody listens at the address, so the second download fails on the connection,
    // while the first failed on its target folder.
    service().stop();
    DownloadResult refused = download(url("/files/covers/ABC-01.png"), m_folder + "task.png");
    EXPECT_FALSE(refused.complete);
    EXPECT_FALSE(refused.error.empty());
    EXPECT_TRUE(filesIn(m_folder).empty());
}

TEST(CurlDownloadOfEmptyFile, LeavesAnEmptyFile) {
    std::string served = testsupport::makeTempDir("served");
    std::filesystem::create_directories(served + "audio");
    // Opening and closing the stream creates a file of zero bytes for the service to hand out.
    std::ofstream(served + "audio/empty.mp3").close();
    service::LocalService::Options options;
    options.filesDir = served;
    options.sampleData = false;
    service::LocalService local(options);
    ASSERT_TRUE(local.start());

    std::string folder = testsupport::makeTempDir("downloads");
    // Declared outside the block so that it outlives the transport, whose callback writes to it by
    // reference.
    Outcome<DownloadResult> outcome;
    {
        CurlTransport transport;
        transport.download(local.baseUrl() + "/files/audio/empty.mp3", folder + "e.mp3",
                           [&](bool complete, const std::string& error) {
                               outcome.set(DownloadResult{complete, error});
                           });
        EXPECT_TRUE(outcome.wait().complete);
    }
    ASSERT_TRUE(std::filesystem::exists(folder + "e.mp3"));
    EXPECT_EQ(0u, std::filesystem::file_size(folder + "e.mp3"));
}

// Certificates are checked: a self-signed one is refused unless it is the one trusted.
TEST(CurlCertificates, AreVerified) {
    std::string folder = testsupport::makeTempDir("tls");
    desktophttp::SelfSignedCertificate certificate;
    ASSERT_TRUE(desktophttp::SelfSignedCertificate::make(folder, &certificate));
    httplib::SSLServer server(certificate.certificatePath.c_str(), certificate.keyPath.c_str());
    ASSERT_TRUE(server.is_valid());
    server.Get("/hello", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("hello", "text/plain");
    });
    int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    // Between this start and the join only EXPECT is used: a failing ASSERT would return with the
    // thread still joinable, and its destructor would end the program.
    std::thread listener([&] { server.listen_after_bind(); });
    while (!server.is_running()) {
        std::this_thread::yield();
    }
    const std::string address = "https://127.0.0.1:" + std::to_string(port) + "/hello";

    // Each call builds a fresh transport, so no connection or setting carries over from the
    // refused attempt to the trusted one. The outcome is declared first and so is destroyed after
    // the transport that reports to it.
    auto ask = [&](CurlTransport::Options options) {
        Outcome<CurlTransport::Response> outcome;
        CurlTransport transport(options);
        transport.get(address, "", [&](const CurlTransport::Response& r) { outcome.set(r); });
        return outcome.wait();
    };
    CurlTransport::Response untrusted = ask({});
    EXPECT_FALSE(untrusted.answered);
    EXPECT_FALSE(untrusted.error.empty());

    CurlTransport::Options trusting;
    // A self-signed certificate is its own issuer, so the file the server presents also serves as
    // the bundle to check it with.
    trusting.caBundlePath = certificate.certificatePath;
    CurlTransport::Response trusted = ask(trusting);
    EXPECT_TRUE(trusted.answered) << trusted.error;
    EXPECT_EQ("hello", trusted.body);

    server.stop();
    listener.join();
}

}  // namespace
