#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/BaseScene.h"
#include "app/Helpers.h"
#include "bridge/HostCalls.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "net/Http.h"
#include "net/KeyedMutex.h"
#include "net/Md5.h"
#include "net/PendingDownloads.h"
#include "net/WorkerThreads.h"
#include "store/DataTableFile.h"

std::mutex& Http::sm_downloadMutex = *new std::mutex;
std::map<std::string, Http*>& Http::sm_downloadTaskList = *new std::map<std::string, Http*>;

namespace {

// stale records are removed one by one; a table that will not let go stops the loop
constexpr int kMostStaleRecords = 16;

bool fileOnDisk(const std::string& path) {
    return engine::FileUtils::getInstance()->isFileExist(path);
}

std::string downloadSuffix(const std::string& url, const std::string& defaultSuffix) {
    std::vector<std::string> pieces = split(split(url, "/").back(), ".");
    return pieces.size() >= 2 ? pieces.back() : defaultSuffix;
}

// the look-up of a URL's record and the insert of a new one must not interleave for one URL
net::KeyedMutex& sourceUrlLocks() {
    static auto* locks = new net::KeyedMutex;
    return *locks;
}

std::string lowered(std::string text) {
    for (char& c : text) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string fileDigest(const std::string& path) {
    WS_TOOLS::md5 digest;
    std::ifstream in(path, std::ios::binary);
    digest.update(in);
    digest.final();
    return digest.toString();
}

// the app's files are its own, as in a phone's private storage
void makePrivate(const std::string& path) {
    std::error_code ignored;
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        std::filesystem::perm_options::replace, ignored);
}

void removeFile(const std::string& path) {
    if (fileOnDisk(path)) {
        engine::FileUtils::getInstance()->removeFile(path);
    }
}

DataFileInfo downloadRecord(const std::string& taskId, const std::string& url,
                            const std::string& localPath) {
    DataFileInfo record;
    record.fileId = taskId;
    record.sourceUrl = url;
    record.fileName = split(localPath, "/").back();
    return record;
}

}  // namespace

bool Http::md5Matches(const std::string& digest, const std::string& expectedMd5) {
    // a text that is no MD5 digest tells nothing about the file
    if (expectedMd5.size() != 32) {
        return true;
    }
    for (char c : expectedMd5) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return true;
        }
    }
    return lowered(digest) == lowered(expectedMd5);
}

void Http::trackDownload(const std::string& taskId, Http* download) {
    std::lock_guard<std::mutex> lock(sm_downloadMutex);
    sm_downloadTaskList[taskId] = download;
}

void Http::untrackDownload(const std::string& taskId) {
    std::lock_guard<std::mutex> lock(sm_downloadMutex);
    sm_downloadTaskList.erase(taskId);
}

size_t Http::runningDownloads() {
    std::lock_guard<std::mutex> lock(sm_downloadMutex);
    return sm_downloadTaskList.size();
}

Http* Http::DownloadFile(const std::string& sourceUrl, const std::string& defaultSuffix,
                         DownloadSuccessCallBack success, DownloadFinalCallBack final,
                         DownloadProgressCallBack progress, const std::string& expectedMd5) {
    ensureHostCallbacks();
    const DataTableFile* files = DataTableFile::instance();
    for (int attempt = 0; attempt < kMostStaleRecords; ++attempt) {
        DataFileInfo recorded = files->findBySourceUrl(sourceUrl);
        if (recorded.fileId.empty()) {
            break;
        }
        if (!recorded.fileName.empty() && fileOnDisk(fullFilePath(recorded.fileName)) &&
            md5Matches(recorded.fileMd5, expectedMd5)) {
            if (success) {
                success(nullptr, recorded);
            }
            return nullptr;
        }
        // the file has gone, or is not the one the service names: its record would keep
        // shadowing the new download
        if (!files->remove(recorded)) {
            break;
        }
    }

    std::shared_ptr<Http> object(new Http);
    Http* answer = object.get();
    object->m_downloadSuccessCallBack = std::move(success);
    object->m_downloadFinalCallBack = std::move(final);
    object->m_downloadProgressCallBack = std::move(progress);

    const std::string taskId = createUUID();
    const std::string localPath =
        fullFilePath(taskId + "." + downloadSuffix(sourceUrl, defaultSuffix));

    net::PendingDownloads::Entry entry;
    entry.end = [object, sourceUrl, localPath, expectedMd5](const std::string& id) {
        DataFileInfo record = downloadRecord(id, sourceUrl, localPath);
        if (fileOnDisk(localPath)) {
            makePrivate(localPath);
            record.fileMd5 = fileDigest(localPath);
        }
        // a file cut short (a connection closed early without a length) or not the one the
        // service names is no download: nothing is recorded, and the next ask fetches again
        if (!md5Matches(record.fileMd5, expectedMd5)) {
            engine::logf(engine::LogPriority::Error, "main",
                         "---------> download md5 differs: %s %s \n", id.c_str(),
                         record.fileMd5.c_str());
            removeFile(localPath);
            DataFileInfo failed = downloadRecord(id, sourceUrl, localPath);
            if (object->m_downloadFinalCallBack) {
                object->m_downloadFinalCallBack(object.get(), failed);
            }
            untrackDownload(id);
            return;
        }
        bool recorded = false;
        {
            auto held = sourceUrlLocks().lock(sourceUrl);
            const DataTableFile* table = DataTableFile::instance();
            const DataFileInfo earlier = table->findBySourceUrl(sourceUrl);
            if (!earlier.fileId.empty() && earlier.fileName != record.fileName &&
                !earlier.fileName.empty() && fileOnDisk(fullFilePath(earlier.fileName)) &&
                md5Matches(earlier.fileMd5, expectedMd5)) {
                // another download of the URL finished first: one URL, one record
                removeFile(localPath);
                record = earlier;
                recorded = true;
            } else {
                if (!earlier.fileId.empty()) {
                    table->remove(earlier);
                }
                recorded = table->insert(record);
            }
        }
        if (recorded) {
            if (object->m_downloadSuccessCallBack) {
                object->m_downloadSuccessCallBack(object.get(), record);
            }
        } else if (object->m_downloadFinalCallBack) {
            object->m_downloadFinalCallBack(object.get(), record);
        }
        BaseScene::refreshActivityScene(record);
        untrackDownload(id);
    };
    entry.final = [object, sourceUrl, localPath](const std::string& id,
                                                 const std::string& message) {
        engine::logf(engine::LogPriority::Error, "main", "---------> download final: %s %s \n",
                     id.c_str(), message.c_str());
        // whatever a failed transfer left behind is no file of ours
        removeFile(localPath);
        DataFileInfo record = downloadRecord(id, sourceUrl, localPath);
        if (object->m_downloadFinalCallBack) {
            object->m_downloadFinalCallBack(object.get(), record);
        }
        untrackDownload(id);
    };

    trackDownload(taskId, answer);
    net::PendingDownloads::add(taskId, std::move(entry));
    object.reset();  // the registry holds it from here
    if (!hostHttpDownload(taskId, sourceUrl, localPath)) {
        // no host will report on this one: it ends as a failed download
        HttpDownloadFinal(taskId, "the host did not take the download");
    }
    return answer;
}

// Start and progress reports change nothing: a download's progress callback stays
// stored and is never called, so a report needs no worker of its own either.
void Http::HttpDownloadStart(const std::string&, int) {}

void Http::HttpDownloadRate(const std::string&, float) {}

void Http::HttpDownloadEnd(const std::string& id) {
    std::optional<net::PendingDownloads::Entry> entry = net::PendingDownloads::take(id);
    if (!entry) {
        return;
    }
    net::WorkerThreads::start([end = std::move(entry->end), id] { end(id); });
}

void Http::HttpDownloadFinal(const std::string& id, const std::string& message) {
    std::optional<net::PendingDownloads::Entry> entry = net::PendingDownloads::take(id);
    if (!entry) {
        return;
    }
    net::WorkerThreads::start(
        [final = std::move(entry->final), id, message] { final(id, message); });
}
