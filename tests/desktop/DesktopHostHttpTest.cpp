/*
 * Runs a desktop host's HTTP calls against a small httplib server on a loopback port and checks
 * the reports that come back through the registered Http natives. The fixture owns the server, its
 * thread, the host and a temporary folder. Each test creates its HttpReports before the first
 * callStatic, so that no report can arrive unrecorded. A result does not come back from
 * callStatic: it arrives later as a native call, which HttpReports turns into a line of text for
 * the test to wait for.
 */
#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop/DesktopHostTransport.h"
#include "host/NativeMethods.h"
#include "support/TestEnvironment.h"

namespace {

namespace natives = host::natives;

// Signatures in JNI form: three or four String arguments and no return value. They have to agree
// with the texts passed to callStatic: httpGet takes url, token and id, httpPost takes url, body,
// token and id.
constexpr const char* kText3 = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";
constexpr const char* kText4 =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";

// The Http natives, as lines of text in arrival order.
class HttpReports {
public:
    // Each handler holds this object's address, so the registrations must not outlive it; the
    // destructor removes them. The members are already initialized when the first handler is
    // registered, so a call may arrive at once.
    HttpReports() {
        for (const auto& method :
             {natives::kHttpResponse, natives::kHttpDownloadStart, natives::kHttpDownloadRate,
              natives::kHttpDownloadEnd, natives::kHttpDownloadFinal}) {
            const std::string name = method.name;
            host::registerNative(method, [this, name](const host::NativeArguments& args) {
                std::string line = name;
                for (const auto& value : args.values()) {
                    // Arguments are joined by single spaces in call order, so 1, r1, 200 and hello
                    // on HttpResponse give "HttpResponse 1 r1 200 hello". A value that is neither
                    // int nor string becomes a fixed word, which keeps its content out of the
                    // comparisons.
                    if (const int* number = std::get_if<int>(&value)) {
                        line.append(" ").append(std::to_string(*number));
                    } else if (const std::string* text = std::get_if<std::string>(&value)) {
                        line += " " + *text;
                    } else {
                        line += " <progress>";
                    }
                }
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_lines.push_back(line);
                    // Stays true once set, so a single call on the thread that built this object
                    // is noticed however many follow.
                    m_onMain = m_onMain || std::this_thread::get_id() == m_mainThread;
                }
                m_arrived.notify_all();
            });
        }
    }
    ~HttpReports() {
        for (const char* name : {"HttpResponse", "HttpDownloadStart", "HttpDownloadRate",
                                 "HttpDownloadEnd", "HttpDownloadFinal"}) {
            host::unregisterNative(host::kHttpClass, name);
        }
    }
    // Waits for a line that starts with `prefix`, and answers it.
    std::string waitFor(const std::string& prefix) {
        // The lines already there are searched first, so a report that came before the call is
        // found too. The earliest match is the answer; after 60 seconds without one it is the
        // empty string.
        std::unique_lock<std::mutex> lock(m_mutex);
        std::string found;
        m_arrived.wait_for(lock, std::chrono::seconds(60), [&] {
            for (const auto& line : m_lines) {
                if (line.rfind(prefix, 0) == 0) {
                    found = line;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    std::vector<std::string> linesAbout(const std::string& id) {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> about;
        for (const auto& line : m_lines) {
            // A substring search with a leading space: t1 finds "HttpDownloadEnd t1" but not a
            // path ending in /t1.png. It would also find t10, so no id in a test may begin with
            // another.
            if (line.find(" " + id) != std::string::npos) {
                about.push_back(line);
            }
        }
        return about;
    }
    bool anyOnMain() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_onMain;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<std::string> m_lines;
    std::thread::id m_mainThread = std::this_thread::get_id();
    bool m_onMain = false;
};

class DesktopHostHttp : public ::testing::Test {
protected:
    void SetUp() override {
        m_server.Get("/hello", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content("hello " + request.get_param_value("x") + " [" +
                                     request.get_header_value("Authorization") + "]",
                                 "text/plain");
        });
        m_server.Post("/form", [](const httplib::Request& request, httplib::Response& response) {
            response.status = 500;
            response.set_content("form " + request.body, "text/plain");
        });
        m_server.Get("/cover.png", [](const httplib::Request&, httplib::Response& response) {
            // The body has 6 + 5000 = 5006 bytes, the size the download test expects on disk.
            response.set_content(std::string("\x89PNG\r\n", 6) + std::string(5000, 'x'),
                                 "image/png");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(m_port, 0);
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // a stop that comes before the server runs is lost
        while (!m_server.is_running()) {
            std::this_thread::yield();
        }
        m_host = desktop::makeDesktopHost();
        m_dir = testsupport::makeTempDir("desktop-host");
    }

    void TearDown() override {
        m_host.reset();  // waits for the requests still running
        m_server.stop();
        // gtest runs TearDown even when an ASSERT in SetUp has failed, and then there may be no
        // thread to join.
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::shared_ptr<host::DesktopHost> m_host;
    std::string m_dir;
};

// The first number in a line is the state, the later one the HTTP status, so the 500 from /form
// still comes with state 1. The requests may finish in either order, so each is awaited by its own
// id.
TEST_F(DesktopHostHttp, AnAnsweredRequestReportsStateOneWhateverItsStatus) {
    HttpReports reports;
    ASSERT_TRUE(
        m_host
            ->callStatic(host::kAndroidClass, "httpGet", kText3, {url("/hello?x=1"), "tok-1", "r1"})
            .found);
    ASSERT_TRUE(m_host
                    ->callStatic(host::kAndroidClass, "httpPost", kText4,
                                 {url("/form"), "a=1&b=2", "", "r2"})
                    .found);
    EXPECT_EQ("HttpResponse 1 r1 200 hello 1 [Bearer tok-1]", reports.waitFor("HttpResponse 1 r1"));
    EXPECT_EQ("HttpResponse 1 r2 500 form a=1&b=2", reports.waitFor("HttpResponse 1 r2"));
    EXPECT_FALSE(reports.anyOnMain());
}

TEST_F(DesktopHostHttp, ARequestWithoutAnAnswerReportsStateZeroWithTheError) {
    HttpReports reports;
    // nothing listens on port 1 of this machine
    m_host->callStatic(host::kAndroidClass, "httpGet", kText3,
                       {"http://127.0.0.1:1/hello", "", "r3"});
    const std::string line = reports.waitFor("HttpResponse 0 r3");
    ASSERT_FALSE(line.empty());
    EXPECT_GT(line.size(), std::string("HttpResponse 0 r3 0 ").size());  // the error text
}

TEST_F(DesktopHostHttp, DownloadsEndWithTheFileOrFailWithTheReason) {
    HttpReports reports;
    const std::string cover = m_dir + "/t1.png";
    const std::string missing = m_dir + "/t2.png";
    m_host->callStatic(host::kAndroidClass, "httpDownload", kText3,
                       {"t1", url("/cover.png"), cover});
    m_host->callStatic(host::kAndroidClass, "httpDownload", kText3,
                       {"t2", url("/none.png"), missing});
    EXPECT_EQ("HttpDownloadEnd t1", reports.waitFor("HttpDownloadEnd t1"));
    // The whole list is compared, so an HttpDownloadStart or a second rate report for t1 would
    // fail here.
    EXPECT_EQ((std::vector<std::string>{"HttpDownloadRate t1 <progress>", "HttpDownloadEnd t1"}),
              reports.linesAbout("t1"));
    EXPECT_EQ(5006u, std::filesystem::file_size(cover));

    const std::string failed = reports.waitFor("HttpDownloadFinal t2");
    EXPECT_NE(std::string::npos, failed.find("404")) << failed;
    EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
