/*
 * Runs Http::DownloadFile against a scripted host and follows each download to its end: answered
 * from disk, or fetched, hashed, recorded in the file table and reported to the success or the
 * final callback. The activity scene is told of the new file as well. Callbacks may come on other
 * threads, so they are collected behind a mutex, and tests call settle before they read them. The
 * later tests cover wrong digests, two downloads of one URL, file permissions and the sweep of
 * leftovers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "NetFixture.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "net/DownloadSweep.h"
#include "support/OpenSslMd5.h"

namespace {

using testsupport::opensslMd5;

bool onDisk(const std::string& path) {
    return engine::FileUtils::getInstance()->isFileExist(path);
}

// One callback as it was received. The thread shows whether the answer came at once on the
// caller's thread or later on another.
struct FileDelivery {
    Http* request = nullptr;
    DataFileInfo file;
    std::thread::id thread;
};

class FileDeliveries {
public:
    // The callback keeps a pointer to this collector, so the collector has to outlive every
    // download it was handed to.
    Http::DownloadSuccessCallBack callback() {
        return [this](Http* request, DataFileInfo file) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_items.push_back(FileDelivery{request, std::move(file), std::this_thread::get_id()});
        };
    }
    // Hands out a copy, so a test can walk the list without holding the lock; size() goes through
    // here and is locked as well.
    std::vector<FileDelivery> items() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_items;
    }
    size_t size() const { return items().size(); }

private:
    mutable std::mutex m_mutex;
    std::vector<FileDelivery> m_items;
};

class HttpDownload : public nettest::NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        // A running scene becomes the activity scene, and this one records the files it is told
        // about.
        m_scene = nettest::RecordingScene::create();
        ASSERT_NE(nullptr, m_scene);
        engine::Director::getInstance()->runWithScene(m_scene);
    }

    // Downloads `url` to completion and answers what the callbacks were given.
    Http* download(const std::string& url, const std::string& defaultSuffix = "jpg") {
        // Successes and finals go to separate collectors, so each test can show that the other
        // callback stayed silent. The request returned after settle is only compared with others,
        // not used.
        Http* request = Http::DownloadFile(url, defaultSuffix, m_successes.callback(),
                                           m_finals.callback(), nullptr);
        settle();
        return request;
    }

    nettest::RecordingScene* m_scene = nullptr;
    FileDeliveries m_successes;
    FileDeliveries m_finals;
};

// The suffix is what follows the last dot in the last path segment. "a.b.mp3" gives ".mp3", while
// "audio" has no dot there and takes the default, even though the host name contains one. A
// trailing slash leaves an empty segment and also takes the default. "odd." keeps its bare dot.
// The default is passed without a dot and gets one added.
TEST_F(HttpDownload, TheSuffixComesFromTheUrlOrElseFromTheDefault) {
    struct {
        const char* url;
        const char* suffix;
    } cases[] = {
        {"http://files.test/covers/cover.png", ".png"},
        {"http://files.test/audio/a.b.mp3", ".mp3"},
        {"http://files.test/audio/audio", ".jpg"},
        {"http://files.test/covers/", ".jpg"},
        {"http://files.test/odd.", "."},
    };
    for (const auto& c : cases) {
        // Nothing is served under these addresses; only the path asked of the host matters here,
        // so no callbacks are passed.
        Http::DownloadFile(c.url, "jpg", nullptr, nullptr, nullptr);
    }
    settle();
    auto downloads = m_host->downloads();
    ASSERT_EQ(std::size(cases), downloads.size());
    for (size_t k = 0; k < std::size(cases); ++k) {
        EXPECT_EQ(cases[k].url, downloads[k].url);
        // The local name is the task id plus the suffix, so two downloads with different ids
        // cannot overwrite each other.
        EXPECT_EQ(fullFilePath(downloads[k].taskId + cases[k].suffix), downloads[k].localPath)
            << cases[k].url;
    }
}

TEST_F(HttpDownload, ACompletedDownloadIsRecordedWithItsDigestAndReported) {
    // Bytes outside plain text make sure that the digest is taken over the raw content.
    const std::string content = "\x89PNG not really, but bytes \x01\x02\x03";
    m_host->serveFile("http://files.test/covers/cover.png", content);
    Http* request = download("http://files.test/covers/cover.png");
    ASSERT_NE(nullptr, request);

    ASSERT_EQ(1u, m_successes.size());
    EXPECT_EQ(0u, m_finals.size());
    const FileDelivery delivered = m_successes.items()[0];
    EXPECT_EQ(request, delivered.request);
    EXPECT_NE(std::this_thread::get_id(), delivered.thread);
    const auto downloads = m_host->downloads();
    ASSERT_EQ(1u, downloads.size());
    // The task id given to the host is also the id of the recorded file, which is how a later
    // report finds its way back to the request.
    EXPECT_EQ(downloads[0].taskId, delivered.file.fileId);
    EXPECT_EQ("http://files.test/covers/cover.png", delivered.file.sourceUrl);
    EXPECT_EQ(downloads[0].taskId + ".png", delivered.file.fileName);
    EXPECT_EQ(opensslMd5(content), delivered.file.fileMd5);

    // The table must hold the same file as the callback was given, found by its address as a later
    // request would look for it.
    const DataFileInfo stored =
        DataTableFile::instance()->findBySourceUrl("http://files.test/covers/cover.png");
    EXPECT_EQ(delivered.file.fileId, stored.fileId);
    EXPECT_EQ(delivered.file.fileMd5, stored.fileMd5);
    ASSERT_EQ(1u, m_scene->files().size());
    EXPECT_EQ(delivered.file.fileId, m_scene->files()[0].fileId);
    EXPECT_EQ(0u, Http::runningDownloads());
}

TEST_F(HttpDownload, AnEmptyFileIsRecordedWithTheDigestOfNothing) {
    // Zero bytes still count as a complete download; the expected value is the MD5 of empty input.
    m_host->serveFile("http://files.test/empty.mp3", "");
    download("http://files.test/empty.mp3");
    ASSERT_EQ(1u, m_successes.size());
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", m_successes.items()[0].file.fileMd5);
}

TEST_F(HttpDownload, ARecordedFileOnDiskIsAnsweredAtOnceWithoutADownload) {
    m_host->serveFile("http://files.test/a.mp3", "audio");
    download("http://files.test/a.mp3");
    ASSERT_EQ(1u, m_successes.size());
    const DataFileInfo first = m_successes.items()[0].file;
    // Forgets the first download's calls, so the empty list checked below speaks for the second
    // request alone.
    m_host->clearCalls();

    FileDeliveries again;
    Http* request =
        Http::DownloadFile("http://files.test/a.mp3", "jpg", again.callback(), nullptr, nullptr);
    // synchronous: delivered before DownloadFile returned
    ASSERT_EQ(1u, again.size());
    // A null request, both returned and passed to the callback, means that no download was
    // started. The callback ran on the caller's own thread, so code using it must be ready for an
    // answer before DownloadFile returns.
    EXPECT_EQ(nullptr, request);
    EXPECT_EQ(nullptr, again.items()[0].request);
    EXPECT_EQ(std::this_thread::get_id(), again.items()[0].thread);
    EXPECT_EQ(first.fileId, again.items()[0].file.fileId);
    EXPECT_EQ(first.fileMd5, again.items()[0].file.fileMd5);
    // Waits once more, so that a second, late answer would be caught.
    settle();
    EXPECT_EQ(1u, again.size());
    EXPECT_TRUE(m_host->callsTo("httpDownload").empty());
    EXPECT_EQ(1u, m_scene->files().size());  // no second report
}

// Mended: the record of a deleted file goes, so the new download is the one found later.
TEST_F(HttpDownload, ADeletedFileIsDownloadedAgainAndItsStaleRecordRemoved) {
    const std::string url = "http://files.test/sound.mp3";
    m_host->serveFile(url, "first");
    download(url);
    ASSERT_EQ(1u, m_successes.size());
    const DataFileInfo first = m_successes.items()[0].file;
    // Only the file goes; its record stays and now points at nothing.
    ASSERT_TRUE(engine::FileUtils::getInstance()->removeFile(fullFilePath(first.fileName)));

    m_host->serveFile(url, "second");
    Http* request = download(url);
    EXPECT_NE(nullptr, request);
    ASSERT_EQ(2u, m_successes.size());
    const DataFileInfo second = m_successes.items()[1].file;
    EXPECT_NE(first.fileId, second.fileId);
    EXPECT_EQ(opensslMd5("second"), second.fileMd5);

    // An empty fileId is how a look-up says that it found no row. The stale row must go, or a
    // search by address could keep finding the missing file.
    EXPECT_TRUE(DataTableFile::instance()->find(first.fileId).fileId.empty());
    EXPECT_EQ(second.fileId, DataTableFile::instance()->findBySourceUrl(url).fileId);
    // and from now on it is answered from the disk
    FileDeliveries third;
    // With the new record in place, the request is answered at once and returns null.
    EXPECT_EQ(nullptr, Http::DownloadFile(url, "", third.callback(), nullptr, nullptr));
    ASSERT_EQ(1u, third.size());
    EXPECT_EQ(second.fileId, third.items()[0].file.fileId);
}

TEST_F(HttpDownload, TheProgressCallbackIsNeverCalled) {
    m_host->serveFile("http://files.test/big.mp3", std::string(100000, 'x'));
    std::atomic<int> progress{0};
    Http::DownloadFile("http://files.test/big.mp3", "", m_successes.callback(), nullptr,
                       [&](Http*, DataFileInfo, long, long) { ++progress; });
    // Sends rates of 0, 20, 40, 60 and 80 for a running task. The host must already have the
    // request when DownloadFile returns, as its task id is read here without waiting.
    for (int k = 0; k < 5; ++k) {
        m_host->fire(host::natives::kHttpDownloadRate,
                     {m_host->downloads().at(0).taskId, float(k * 20)});
    }
    settle();
    EXPECT_EQ(1u, m_successes.size());
    EXPECT_EQ(0, progress.load());
}

TEST_F(HttpDownload, AFailedDownloadReachesTheFinalCallbackAndIsNotRecorded) {
    m_host->serveFile("http://files.test/ok.png", "ok");
    // The first download fails although its file is served; the second fails because nothing is
    // served at its address.
    m_host->failDownload(1, "connection reset");
    Http* request = download("http://files.test/ok.png");
    download("http://files.test/missing.png");

    EXPECT_EQ(0u, m_successes.size());
    ASSERT_EQ(2u, m_finals.size());
    // The first failure is at index 0, because download() settles each request before the next one
    // starts.
    const FileDelivery failed = m_finals.items()[0];
    EXPECT_EQ(request, failed.request);
    EXPECT_EQ("http://files.test/ok.png", failed.file.sourceUrl);
    // A failed transfer is given an id and an address but no digest, so an empty fileMd5 tells it
    // from a file that arrived.
    EXPECT_EQ("", failed.file.fileMd5);
    EXPECT_FALSE(failed.file.fileId.empty());
    EXPECT_FALSE(onDisk(fullFilePath(failed.file.fileName)));
    EXPECT_TRUE(DataTableFile::instance()->list().empty());
    EXPECT_TRUE(m_scene->files().empty());
    // The log line joins the file id and the host's reason, which is the only place shown here
    // where the reason comes out.
    EXPECT_TRUE(engine::LogBuffer::contains("---------> download final: " + failed.file.fileId +
                                            " connection reset"));
    EXPECT_EQ(0u, Http::runningDownloads());
}

TEST_F(HttpDownload, LeftoversOfAFailedDownloadAreRemoved) {
    // a host that leaves a partial file behind when it fails
    m_host->setMethod(host::kAndroidClass, "httpDownload",
                      "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                      [this](const std::vector<std::string>& arguments) {
                          // Argument 2 is the local path and argument 0 the task id. The unnamed
                          // stream closes at the end of the statement, so the half file is on disk
                          // before the failure is reported.
                          std::ofstream(arguments.at(2), std::ios::binary) << "half";
                          m_host->fire(host::natives::kHttpDownloadFinal,
                                       {arguments.at(0), std::string("cut off")});
                          host::CallResult result;
                          // Marks the method as present, so the failure comes from the report
                          // above and not from a missing host method.
                          result.found = true;
                          return result;
                      });
    download("http://files.test/cut.mp3");
    ASSERT_EQ(1u, m_finals.size());
    EXPECT_FALSE(onDisk(fullFilePath(m_finals.items()[0].file.fileName)));
}

TEST_F(HttpDownload, AnUnrecordableFileReachesTheFinalCallbackAndIsStillReported) {
    // Fixes the id that the next download will use, so that it collides with the row inserted
    // below.
    m_host->setMethod(host::kAndroidClass, "createUUID", "()Ljava/lang/String;",
                      [](const std::vector<std::string>&) {
                          host::CallResult result;
                          result.found = true;
                          result.text = "fixed-id";
                          return result;
                      });
    DataFileInfo taken;
    taken.fileId = "fixed-id";
    taken.sourceUrl = "http://files.test/other.png";
    taken.fileName = "fixed-id.png";
    // This row belongs to another address but already holds the id, so the new file arrives whole
    // and yet cannot be recorded.
    ASSERT_TRUE(DataTableFile::instance()->insert(taken));
    m_host->serveFile("http://files.test/new.png", "new");
    download("http://files.test/new.png");

    EXPECT_EQ(0u, m_successes.size());
    ASSERT_EQ(1u, m_finals.size());
    EXPECT_EQ("fixed-id", m_finals.items()[0].file.fileId);
    // The digest is filled in, unlike after a failed transfer: hashing comes before recording, and
    // only the recording went wrong.
    EXPECT_EQ(opensslMd5("new"), m_finals.items()[0].file.fileMd5);
    // The scene is told even though the request ended in the final callback, so hearing of a file
    // does not prove that the table has it.
    ASSERT_EQ(1u, m_scene->files().size());
    EXPECT_EQ("http://files.test/new.png", m_scene->files()[0].sourceUrl);
}

// Nothing will report on a download the host did not take: it ends as a failed one at once.
TEST_F(HttpDownload, WithoutTheHostMethodTheDownloadEndsAsFailed) {
    // With the method gone the host can never report back. The request must therefore end itself,
    // or it would count as running for ever.
    m_host->removeMethod(host::kAndroidClass, "httpDownload");
    Http::DownloadFile("http://files.test/x.png", "", m_successes.callback(), m_finals.callback(),
                       nullptr);
    settle();
    EXPECT_EQ(0u, m_successes.size());
    EXPECT_EQ(1u, m_finals.size());
    EXPECT_EQ(0u, Http::runningDownloads());
}

TEST_F(HttpDownload, WithNoActivitySceneNobodyIsTold) {
    engine::Director::getInstance()->end();  // the scene goes, and with it the activity scene
    // Makes sure that the scene is really gone, so the download below has nobody to tell and must
    // still succeed.
    ASSERT_EQ(nullptr, BaseScene::activityScene());
    m_host->serveFile("http://files.test/quiet.png", "q");
    download("http://files.test/quiet.png");
    EXPECT_EQ(1u, m_successes.size());
}

TEST_F(HttpDownload, ManyThreadsDownloadingAtOnceEachGetTheirFile) {
    constexpr int kThreads = 4;
    constexpr int kEach = 6;
    for (int t = 0; t < kThreads; ++t) {
        for (int n = 0; n < kEach; ++n) {
            const std::string name = std::to_string(t) + "-" + std::to_string(n);
            // Each file contains its own name, so a digest can later show whether a delivery got
            // the content of its own address.
            m_host->serveFile("http://files.test/" + name + ".mp3", name);
        }
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, since the loop goes on counting while the
        // threads run.
        threads.emplace_back([this, t] {
            for (int n = 0; n < kEach; ++n) {
                const std::string name = std::to_string(t) + "-" + std::to_string(n);
                Http::DownloadFile("http://files.test/" + name + ".mp3", "", m_successes.callback(),
                                   m_finals.callback(), nullptr);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Joining the threads ends only the asking; the answers still have to arrive.
    settle();
    EXPECT_EQ(size_t(kThreads * kEach), m_successes.size());
    EXPECT_EQ(0u, m_finals.size());
    for (const auto& delivered : m_successes.items()) {
        const std::string name = split(split(delivered.file.sourceUrl, "/").back(), ".").front();
        EXPECT_EQ(opensslMd5(name), delivered.file.fileMd5) << delivered.file.sourceUrl;
    }
    // 4 threads with 6 files each make 24 rows, so no insert was lost when they ran side by side.
    EXPECT_EQ(size_t(kThreads * kEach), DataTableFile::instance()->list().size());
    EXPECT_EQ(0u, Http::runningDownloads());
}

}  // namespace

namespace {

// Lists every row for an address, where findBySourceUrl gives a single one, so a test can see
// duplicates and leftovers.
std::vector<std::string> filesOf(const std::string& url) {
    std::vector<std::string> names;
    for (const DataFileInfo& file : DataTableFile::instance()->list()) {
        if (file.sourceUrl == url) {
            names.push_back(file.fileName);
        }
    }
    return names;
}

}  // namespace

// A file the service gives a digest for and that arrives with another (cut short, changed) is no
// download: not recorded, not kept, fetched again next time.
TEST_F(HttpDownload, AFileOfAnotherDigestThanTheServiceNamesCountsAsFailed) {
    const std::string url = "http://files.test/card/a.mp3";
    const std::string whole = std::string(5000, 'a') + "end";
    // The host serves the first 2000 of 5003 bytes and reports success, so only the digest can
    // show that the file was cut.
    const std::string cut = whole.substr(0, 2000);
    m_host->serveFile(url, cut);
    // The last argument is the digest that the service names; the other tests mostly leave it out,
    // and then nothing is compared.
    Http* request = Http::DownloadFile(url, "", m_successes.callback(), m_finals.callback(),
                                       nullptr, opensslMd5(whole));
    settle();
    EXPECT_EQ(0u, m_successes.size());
    ASSERT_EQ(1u, m_finals.size());
    EXPECT_EQ(request, m_finals.items()[0].request);
    // The digest of the wrong content is not passed on, so this looks the same to the caller as a
    // failed transfer.
    EXPECT_EQ("", m_finals.items()[0].file.fileMd5);
    EXPECT_FALSE(onDisk(fullFilePath(m_finals.items()[0].file.fileName)));
    EXPECT_TRUE(DataTableFile::instance()->findBySourceUrl(url).fileId.empty());
    EXPECT_TRUE(m_scene->files().empty());

    // the next ask fetches again; the digest is compared in any case
    m_host->serveFile(url, whole);
    std::string upper = opensslMd5(whole);
    for (char& c : upper) {
        // The cast matters because toupper is undefined for negative values, which a plain char
        // can have.
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    EXPECT_NE(nullptr, Http::DownloadFile(url, "", m_successes.callback(), m_finals.callback(),
                                          nullptr, upper));
    settle();
    ASSERT_EQ(1u, m_successes.size());
    // The digest reported is the one computed from the file, in its usual lower case, not the
    // caller's upper-case text.
    EXPECT_EQ(opensslMd5(whole), m_successes.items()[0].file.fileMd5);
    // Two fetches for one address: the cut file was not kept, so the second request could not be
    // answered from disk.
    EXPECT_EQ(2u, m_host->downloads().size());
    // without a digest to compare, whatever arrived is the file
    m_host->serveFile("http://files.test/other.mp3", cut);
    download("http://files.test/other.mp3");
    EXPECT_EQ(2u, m_successes.size());
}

// A record of a file that is not the one the service names (one cut short) is not served.
TEST_F(HttpDownload, ARecordedFileOfAnotherDigestIsFetchedAgain) {
    const std::string url = "http://files.test/card/b.mp3";
    m_host->serveFile(url, "cut");
    // Asked for without a digest, so the cut content is accepted and recorded, which sets up the
    // wrong record.
    download(url);
    ASSERT_EQ(1u, m_successes.size());
    const DataFileInfo stale = m_successes.items()[0].file;

    m_host->serveFile(url, "whole");
    FileDeliveries again;
    // A request that is not null means the recorded file was passed over, although it is on disk.
    EXPECT_NE(nullptr,
              Http::DownloadFile(url, "", again.callback(), nullptr, nullptr, opensslMd5("whole")));
    settle();
    ASSERT_EQ(1u, again.size());
    EXPECT_EQ(opensslMd5("whole"), again.items()[0].file.fileMd5);
    EXPECT_FALSE(onDisk(fullFilePath(stale.fileName)));
    // Exactly one row is left for the address, the new one; the old row went together with its
    // file.
    EXPECT_EQ(std::vector<std::string>{again.items()[0].file.fileName}, filesOf(url));
    // the right file is then answered from the disk
    FileDeliveries third;
    EXPECT_EQ(nullptr,
              Http::DownloadFile(url, "", third.callback(), nullptr, nullptr, opensslMd5("whole")));
    EXPECT_EQ(1u, third.size());
}

// Two downloads of one URL at once: both callers get the file, and the table holds it once, so
// that later look-ups and removals see the one file there is.
TEST_F(HttpDownload, TwoDownloadsOfOneUrlAtOnceMakeOneRecord) {
    const std::string url = "http://files.test/card/twice.mp3";
    m_host->serveFile(url, "twice");
    // Holding the replies keeps both downloads under way. Otherwise the first could finish and the
    // second would simply be answered from disk.
    m_host->holdReplies(true);
    Http* first = Http::DownloadFile(url, "", m_successes.callback(), m_finals.callback(), nullptr);
    Http* second =
        Http::DownloadFile(url, "", m_successes.callback(), m_finals.callback(), nullptr);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // Holding is switched off first, so that no new reply is kept back, and then the waiting ones
    // are let go.
    m_host->holdReplies(false);
    m_host->releaseReplies();
    settle();

    ASSERT_EQ(2u, m_successes.size());
    EXPECT_EQ(0u, m_finals.size());
    const std::vector<std::string> recorded = filesOf(url);
    ASSERT_EQ(1u, recorded.size());
    for (const FileDelivery& delivered : m_successes.items()) {
        // Both callers are given the name in the table, so the download that finished second hands
        // out the file already recorded and not its own.
        EXPECT_EQ(recorded[0], delivered.file.fileName);
    }
    // the other file is gone with its download
    const auto downloads = m_host->downloads();
    ASSERT_EQ(2u, downloads.size());
    // Counts over both paths asked of the host; one file of the two must be left.
    int onDiskCount = 0;
    for (const auto& d : downloads) {
        onDiskCount += onDisk(d.localPath) ? 1 : 0;
    }
    EXPECT_EQ(1, onDiskCount);
    EXPECT_EQ(0u, Http::runningDownloads());
}

TEST_F(HttpDownload, ADownloadedFileIsTheAppsAlone) {
    m_host->serveFile("http://files.test/private.png", "p");
    download("http://files.test/private.png");
    ASSERT_EQ(1u, m_successes.size());
    namespace fs = std::filesystem;
    // Expects read and write for the owner and nothing for group or others. The mask leaves only
    // the ordinary permission bits to compare.
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write,
              fs::status(fullFilePath(m_successes.items()[0].file.fileName)).permissions() &
                  fs::perms::all);
}

// What a kill leaves in the download folder (a whole file never recorded, pieces of transfers)
// goes at the next start once older than a minute; recorded files and anything that is no
// download stay.
TEST_F(HttpDownload, TheSweepRemovesOldUnrecordedDownloadsAndPieces) {
    namespace fs = std::filesystem;
    // One digit short of a full id; each row below adds the last digit, so the names have the
    // shape of real downloads.
    const std::string id = "0123abcd-0000-4000-8000-00000000000";
    // A name is swept when it has the shape of a download, is old enough and is not a recorded
    // whole file. A ".part-" piece goes even when a row exists for it, as row 3 shows.
    // "0123abcd.mp3" has only the first group of an id, so it is not taken for a download and
    // stays.
    struct {
        std::string name;
        bool old;
        bool recorded;
        bool stays;
    } cases[] = {
        {id + "1.mp3", true, false, false},
        {id + "2.png.part-AbC123", true, false, false},
        {id + "3.mp3.part-XyZ789", true, true, false},
        {id + "4.mp3", true, true, true},
        {id + "5.mp3", false, false, true},
        {id + "6.png.part-QwE456", false, false, true},
        {"quillmoor_db_v1.1.old", true, false, true},
        {"notes.txt", true, false, true},
        {"0123abcd.mp3", true, false, true},
    };
    // One second past the limit of a minute, so the dated files are just old enough.
    const auto old = fs::file_time_type::clock::now() - std::chrono::seconds(61);
    for (const auto& c : cases) {
        const std::string path = fullFilePath(c.name);
        std::ofstream(path) << "bytes";
        // Rows that are not old keep the time of writing, as a download still in progress would.
        if (c.old) {
            fs::last_write_time(path, old);
        }
        if (c.recorded) {
            DataFileInfo record;
            record.fileId = c.name;
            record.sourceUrl = "http://files.test/" + c.name;
            record.fileName = c.name;
            ASSERT_TRUE(DataTableFile::instance()->insert(record));
        }
    }
    // Rows 1, 2 and 3 must go. The count may be higher, since the folder can hold old leftovers
    // from other tests.
    EXPECT_GE(DownloadSweep::run(), 3);
    for (const auto& c : cases) {
        EXPECT_EQ(c.stays, fs::exists(fullFilePath(c.name))) << c.name;
        // The form with an error code does not throw, so the loop goes on to check and remove the
        // remaining files.
        std::error_code ignored;
        fs::remove(fullFilePath(c.name), ignored);
    }
    EXPECT_TRUE(engine::LogBuffer::contains("swept"));
}
