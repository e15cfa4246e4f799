/*
 * Takes a card number from the phone's NFC or a connected reader to one audio played for that
 * card. Host and network callbacks pass their work through handToMainThread, so the maps and ids
 * below need no locks. scanCard finds the card's audio list in the cache, in the tables while they
 * are fresh, or by asking the service, whose answer comes back through onAnswer into scanCard. One
 * audio is then drawn and played from the device or downloaded first. sm_lastDownload decides
 * whether a finished download may still play.
 */
#include "cardgame/ScanFlow.h"

#include <sys/time.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>

#include "app/AppRoutes.h"
#include "app/Helpers.h"
#include "bridge/BlueDeviceListener.h"
#include "bridge/HostCalls.h"
#include "bridge/NFCDeviceListener.h"
#include "bridge/NetWorkStateListener.h"
#include "bridge/PlayAudio.h"
#include "bridge/PlayManager.h"
#include "cardgame/WumbleCardAudioAnswer.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "net/Http.h"
#include "store/DataCardBatchInfo.h"
#include "store/DataCardInfo.h"
#include "store/DataKeyValueInfo.h"
#include "store/DataTableCard.h"
#include "store/DataTableCardAudio.h"
#include "store/DataTableFile.h"
#include "store/DataTableKeyValue.h"

// Card numbers seen since the reader's last clear frame; a marked number is not reported again.
std::map<int, bool> ScanFlow::sm_readerCardMarks;
double ScanFlow::sm_lastReaderScanTime = 0;
// By card id. An entry with an empty list means the card is known to have nothing to play, while a
// missing entry makes scanCard look the card up.
std::map<std::string, std::vector<DataCardAudioInfo>> ScanFlow::sm_cardAudioCache;
DataCardAudioInfo ScanFlow::sm_currentMainAudio;
int ScanFlow::sm_currentMainAudioId = -1;
std::map<std::uint64_t, DataCardAudioInfo> ScanFlow::sm_pendingAudioDownloads;
// Number of the download that may play when it finishes. Zero means none, which no download
// matches because numbering starts at 1.
std::uint64_t ScanFlow::sm_lastDownload = 0;
std::uint64_t ScanFlow::sm_downloadCount = 0;
bool ScanFlow::sm_blueState = false;
NFCDeviceListener* ScanFlow::sm_nfcDeviceScanCardListener = nullptr;
BlueDeviceListener* ScanFlow::sm_blueDeviceScanCardListener = nullptr;
// Atomic because entries are counted on whichever thread hands them over and counted off on the
// main thread.
std::atomic<std::size_t> ScanFlow::sm_pendingEntries{0};

namespace {

constexpr auto kError = engine::LogPriority::Error;
constexpr const char* kTag = "main";

constexpr unsigned char kReaderMarker = 0xAB;
constexpr unsigned char kCardOnReader = 3;
constexpr unsigned char kClearMarks = 4;
constexpr double kReaderSpacingSeconds = 1.0;

// set and read on the main thread only
std::function<long()> g_random;
// read on host threads too: a reader frame is stamped where it arrives
std::mutex g_clockMutex;
// Shared so that now() can take a reference under the lock and call the clock outside it: a
// replacement meanwhile does not destroy the function being called, and a clock that calls
// setClock does not deadlock.
std::shared_ptr<const std::function<double()>> g_clock;

double systemClock() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) / 1000000.0;
}

bool networkUsable() {
    const auto state = getNetWorkState();
    return state == NetWorkStateListener::NetConnected ||
           state == NetWorkStateListener::NetConnectedOther;
}

bool phoneIdle() {
    return getPhoneState() == PhoneStateListener::PhoneIdle;
}

std::string freshnessKey(const std::string& cardId) {
    return ScanFlow::sm_checkoutCardAudioUpdateKey + cardId;
}

void manage(int audioId) {
    // An id of -1 means nothing was played. The empty callback is enough here, because managing
    // merely puts the audio within reach of StopAll.
    if (audioId != -1) {
        PlayManager::Manage(audioId, nullptr);
    }
}

// A recorded file whose digest is not the one the service names (one cut short, say)
// is not the audio: it is fetched again.
bool onDevice(const DataFileInfo& file, const std::string& expectedMd5) {
    return !file.fileId.empty() && !file.fileName.empty() &&
           engine::FileUtils::getInstance()->isFileExist(fullFilePath(file.fileName)) &&
           Http::md5Matches(file.fileMd5, expectedMd5);
}

}  // namespace

void ScanFlow::setClock(std::function<double()> clock) {
    auto shared =
        clock ? std::make_shared<const std::function<double()>>(std::move(clock)) : nullptr;
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_clock = std::move(shared);
}

void ScanFlow::setRandomSource(std::function<long()> random) {
    g_random = std::move(random);
}

double ScanFlow::now() {
    std::shared_ptr<const std::function<double()>> clock;
    {
        std::lock_guard<std::mutex> lock(g_clockMutex);
        clock = g_clock;
    }
    return clock ? (*clock)() : systemClock();
}

void ScanFlow::handToMainThread(std::function<void()> entry) {
    // Counted before the entry is queued and counted off after it has run, so a count of zero
    // means that no handed-over entry is waiting or running.
    ++sm_pendingEntries;
    engine::Director::getInstance()->getScheduler()->performFunctionInMainThread(
        [entry = std::move(entry)] {
            entry();
            --sm_pendingEntries;
        });
}

void ScanFlow::registerScanListeners() {
    // Checked separately from the reader, so a later call can still add the NFC listener if the
    // phone did not report support the first time. The reader and phone listeners are set up
    // together, once.
    if (sm_nfcDeviceScanCardListener == nullptr && whetherSupportNFC()) {
        sm_nfcDeviceScanCardListener = new NFCDeviceListener(nullptr, [](int cardNumber) {
            handToMainThread([cardNumber] { scanCard(cardNumber); });
        });
    }
    if (sm_blueDeviceScanCardListener != nullptr) {
        return;
    }
    sm_blueDeviceScanCardListener = new BlueDeviceListener(
        [](bool connected) {
            // On the main thread the change applies before the callback returns; from another
            // thread it waits its turn in the queue.
            if (engine::Director::getInstance()->isMainThread()) {
                onReaderConnection(connected);
            } else {
                handToMainThread([connected] { onReaderConnection(connected); });
            }
        },
        [](const std::vector<unsigned char>& frame) {
            // spaced by when each frame arrived, however late the main thread handles it
            const double arrivedAt = now();
            handToMainThread([frame, arrivedAt] { onReaderData(frame, arrivedAt); });
        },
        nullptr);
    bindPhoneStateListener([](PhoneStateListener::PhoneState state) {
        handToMainThread([state] { onPhoneState(state); });
    });
}

void ScanFlow::onReaderData(const std::vector<unsigned char>& frame, double arrivedAt) {
    // The length is tested first, since bytes 0 to 3 are read below. Frames of other kinds are
    // dropped.
    if (frame.size() < 4 || frame[0] != kReaderMarker ||
        (frame[1] != kCardOnReader && frame[1] != kClearMarks)) {
        return;
    }
    if (frame[1] == kClearMarks) {
        sm_readerCardMarks.clear();
        return;
    }
    // High byte first: bytes 1 and 44 give 1 * 256 + 44 = 300.
    const int cardNumber = frame[2] * 256 + frame[3];
    // A number not seen before gets a false mark here, so its first frame passes the test and sets
    // it.
    bool& mark = sm_readerCardMarks[cardNumber];
    if (mark) {
        return;  // the card still lies on the reader
    }
    mark = true;
    const double time = arrivedAt;
    const double space = time - sm_lastReaderScanTime;
    // With the last accepted card at 10.0, one arriving at 10.6 is dropped and another at 11.2 is
    // taken. The dropped card does not move the time, so the space is measured from 10.0 in both
    // cases.
    if (space < kReaderSpacingSeconds) {
        return;  // stays marked: not reported again before the next clear
    }
    engine::logf(kError, kTag, "-----------> scan card time space: %f \n", space);
    sm_lastReaderScanTime = time;
    PlayAudio::play(kScanSound);
    scanCard(cardNumber);
}

void ScanFlow::onReaderConnection(bool connected) {
    engine::logf(kError, kTag, "--------> connected: %s \n", connected ? "true" : "false");
    sm_blueState = connected;
    // Losing the reader stops the managed audios. Those played without being managed, such as the
    // scan sound, run on.
    if (!connected) {
        PlayManager::StopAll();
    }
}

void ScanFlow::onPhoneState(PhoneStateListener::PhoneState state) {
    if (state != PhoneStateListener::PhoneIdle) {
        // Reaches every playback in the engine, managed or not, and the return to idle resumes
        // them the same way.
        PlayAudio::pauseAll();
    } else {
        PlayAudio::resumeAll();
    }
}

// Entered twice for a card that needs the service: first by the scan, which ends after sending the
// request, then by onAnswer, which by that time has left a cache entry or a fresh mark. The
// phone's state is tested on both passes, as a call may have begun in between.
void ScanFlow::scanCard(int cardNumber) {
    engine::logf(kError, kTag, "-------> scan: %d \n", cardNumber);
    if (!phoneIdle()) {
        engine::log(kError, kTag, "-------> Phone State Is Not IDLE \n");
        return;
    }
    const DataCardInfo card = DataTableCard::instance()->find(cardNumber);
    if (card.id.empty()) {
        engine::log(kError, kTag, "-------> CardId Is Empty \n");
        return;
    }
    if (sm_cardAudioCache.find(card.id) == sm_cardAudioCache.end()) {
        const DataKeyValueInfo freshness =
            DataTableKeyValue::instance()->get(freshnessKey(card.id));
        const long seconds = static_cast<long>(std::floor(now()));
        // The tables are used only while the mark is true and younger than the limit; an age equal
        // to the limit asks the service again. The list read is cached even when empty, so later
        // scans skip this branch.
        if (!freshness.key.empty() && freshness.getBooleanValue() &&
            seconds - freshness.date < sm_checkoutCardAudioUpdateOverTime) {
            auto& entry = sm_cardAudioCache[card.id];
            entry = DataTableCardAudio::instance()->list(card.id);
            engine::logf(kError, kTag, "------------ %s: %d \n", card.id.c_str(),
                         static_cast<int>(entry.size()));
        } else if (!networkUsable()) {
            PlayManager::StopAll();
            // Managed, so the next StopAll cuts the tip off.
            playOfflineTips(true);
            return;
        } else {
            requestCardAudios(cardNumber, card.id, card.batchId);
            return;  // the answer enters the flow again
        }
    }
    playCachedList(card.id);
}

void ScanFlow::requestCardAudios(int cardNumber, const std::string& cardId,
                                 const std::string& batchId) {
    // Cleared before asking: if the request fails or its answer is not successful, the mark stays
    // false and the next scan asks again instead of relying on the older list.
    DataTableKeyValue::instance()->set(DataKeyValueInfo(freshnessKey(cardId), false, 0));
    const Http::Parameters parameters{{"RFID", std::to_string(cardNumber)}};
    // The first group has its own address and answer format. The kind travels with the request so
    // that onAnswer picks the matching parser.
    const bool firstGroup = batchId == DataCardBatchInfo::s_batchIdList.front();
    const AnswerKind kind = firstGroup ? AnswerKind::Resource : AnswerKind::Card;
    const std::string url =
        Http::serviceBaseUrl() + (firstGroup ? sm_cardAudioInfoApiAnimal : sm_cardAudioInfoApi);
    Http::Post(
        url, &parameters,
        [kind, cardNumber, cardId](Http*, std::string body) {
            handToMainThread([kind, cardNumber, cardId, body = std::move(body)] {
                onAnswer(kind, cardNumber, cardId, body);
            });
        },
        [](Http*, std::string error) {
            handToMainThread([error = std::move(error)] {
                engine::logf(kError, kTag, "---------> request card info fial %s \n",
                             error.c_str());
            });
        },
        true);
}

void ScanFlow::onAnswer(AnswerKind kind, int cardNumber, const std::string& scannedCardId,
                        const std::string& body) {
    const std::string base = Http::serviceBaseUrl();
    WumbleCardAudioAnswer answer;
    if (kind == AnswerKind::Resource) {
        engine::logf(kError, kTag, "-----------> %s \n", body.c_str());
        answer = WumbleCardAudioAnswer::fromResourceAnswer(body, base);
    } else {
        answer = WumbleCardAudioAnswer::fromCardAnswer(body, base);
    }
    if (!answer.successful) {
        engine::log(
            kError, kTag,
            kind == AnswerKind::Card ? "------------> 服务器错误\n" : "------------> 检查更新失败");
        return;
    }
    if (kind == AnswerKind::Card) {
        sm_cardAudioCache[answer.cardId];  // made even when the answer lists nothing
    }
    if (!answer.hasAudioList) {
        return;  // the empty entry stays: the card plays nothing in this process
    }
    const std::vector<DataCardAudioInfo> stored = answer.store();
    if (!stored.empty()) {
        // a resource answer without audios leaves no entry: the next scan reads the store
        auto& entry = sm_cardAudioCache[answer.cardId];
        entry.insert(entry.end(), stored.begin(), stored.end());
    }
    if (!DataTableKeyValue::instance()->set(
            DataKeyValueInfo(freshnessKey(answer.cardId), true, 0))) {
        // unstamped, the next lookup would ask again and be answered the same, forever
        sm_cardAudioCache[answer.cardId];
    }
    if (answer.cardId != scannedCardId) {
        // scanning again would find no entry for the scanned card and ask once more, forever
        engine::logf(kError, kTag, "-------> Answer CardId %s Is Not Scanned CardId %s \n",
                     answer.cardId.c_str(), scannedCardId.c_str());
        return;
    }
    // Runs the scan again from the top, now without a request: it finds the cache entry made above
    // or, after a resource answer that stored nothing, the fresh mark that leads to the tables.
    scanCard(cardNumber);
}

void ScanFlow::playCachedList(const std::string& cardId) {
    const std::vector<DataCardAudioInfo> audios = sm_cardAudioCache[cardId];
    // Also keeps a count of zero away from drawAudioIndex, whose loop could not end with it.
    if (audios.empty()) {
        engine::logf(kError, kTag, "---------> Audio Size Is %d \n", 0);
        return;
    }
    playAudio(audios[drawAudioIndex(audios.size())]);
}

// Scales a number from 0 up to 2^31 to an index: 1073741824 is half the range, so with 3 audios it
// gives 1.5 and index 1. The top value 2147483647 becomes 2147483648 as a float and gives 3, one
// past the end, which drawAudioIndex rejects.
std::size_t ScanFlow::audioIndexFor(long random, std::size_t count) {
    // in single precision: a number close to 2^31 rounds up to it and gives `count`
    const float scaled =
        static_cast<float>(random) * (1.0f / 2147483648.0f) * static_cast<float>(count);
    return static_cast<std::size_t>(std::floor(scaled));
}

std::size_t ScanFlow::drawAudioIndex(std::size_t count) {
    // Starting at `count` makes the loop draw at least once, and it draws again whenever rounding
    // yields `count` itself.
    std::size_t index = count;
    while (index >= count) {
        index = audioIndexFor(g_random ? g_random() : lrand48(), count);
    }
    return index;
}

// Three ways on: play the recorded file, play the offline tip, or download. A file whose digest
// does not match counts as absent, so without a network it leads to the tip.
void ScanFlow::playAudio(const DataCardAudioInfo& audio) {
    if (!phoneIdle()) {
        return;
    }
    const DataFileInfo file = DataTableFile::instance()->findBySourceUrl(audio.fileUrl);
    if (onDevice(file, audio.fileMd5)) {
        sm_lastDownload = 0;  // a download still running must not cut this play off
        playRecordedFile(audio, file);
    } else if (!networkUsable()) {
        PlayManager::StopAll();
        playOfflineTips(false);
    } else {
        downloadAudio(audio);
    }
}

void ScanFlow::playRecordedFile(const DataCardAudioInfo& audio, const DataFileInfo& file) {
    stopWebAudio();
    if (audio.audioType == DataCardAudioInfo::AdditionalSound) {
        // An additional sound plays over its own card's main audio, but a main audio of another
        // card that is playing is stopped first. State 1 is playing.
        if (audio.cardId != sm_currentMainAudio.cardId &&
            PlayAudio::getState(sm_currentMainAudioId) == 1) {
            PlayAudio::stop(sm_currentMainAudioId);
        }
        manage(PlayAudio::play(file.fileName));
        return;
    }
    // A main audio replaces whatever is managed, additional sounds included. The stop has to come
    // before the new audio is managed, or it would stop that one too.
    PlayManager::StopAll();
    sm_currentMainAudioId = PlayAudio::play(file.fileName);
    sm_currentMainAudio = audio;
    manage(sm_currentMainAudioId);
}

void ScanFlow::downloadAudio(const DataCardAudioInfo& audio) {
    // Each download gets its own number, so two downloads of the same URL stay distinct and the
    // later one alone may play.
    const std::uint64_t download = ++sm_downloadCount;
    sm_lastDownload = download;
    // Recorded before the request starts, because the handler for a finished download finds its
    // audio here and does nothing without it.
    sm_pendingAudioDownloads[download] = audio;
    Http::DownloadFile(
        audio.fileUrl, "",
        [download](Http*, DataFileInfo file) {
            handToMainThread(
                [download, file = std::move(file)] { onAudioDownloaded(download, file); });
        },
        [download](Http*, DataFileInfo) {
            handToMainThread([download] { onAudioDownloadFailed(download); });
        },
        nullptr, audio.fileMd5);
}

void ScanFlow::onAudioDownloaded(std::uint64_t download, const DataFileInfo& file) {
    auto pending = sm_pendingAudioDownloads.find(download);
    // The entry is missing once resetScanState has cleared the map, so an answer arriving after a
    // reset plays nothing.
    if (pending == sm_pendingAudioDownloads.end()) {
        return;
    }
    const DataCardAudioInfo audio = std::move(pending->second);
    sm_pendingAudioDownloads.erase(pending);
    // a download that is no longer the latest plays nothing; its file stays recorded
    if (download == sm_lastDownload && phoneIdle()) {
        playRecordedFile(audio, file);
    }
}

void ScanFlow::onAudioDownloadFailed(std::uint64_t download) {
    sm_pendingAudioDownloads.erase(download);
    engine::log(kError, kTag, " download audio fial \n");
}

void ScanFlow::stopWebAudio() {
    // the web module sits above the card game: the app's routes reach it
    AppRoutes::current().stopWebModuleAudio();
}

void ScanFlow::playOfflineTips(bool managed) {
    // The tip takes the place of any audio still being downloaded: when that download finishes,
    // its number no longer matches and it stays silent.
    sm_lastDownload = 0;
    const int audioId = PlayAudio::play(kOfflineTips);
    if (managed) {
        manage(audioId);
    }
}

// Clears what the scans remember, but stops no audio and leaves the listeners registered.
// sm_downloadCount keeps counting, so a download from before the reset cannot share its number
// with a later one. Entries already queued for the main thread still run, which is why
// sm_pendingEntries is left alone.
void ScanFlow::resetScanState() {
    sm_readerCardMarks.clear();
    sm_lastReaderScanTime = 0;
    sm_cardAudioCache.clear();
    sm_currentMainAudio = DataCardAudioInfo();
    sm_currentMainAudioId = -1;
    sm_pendingAudioDownloads.clear();
    sm_lastDownload = 0;
    sm_blueState = false;
}
