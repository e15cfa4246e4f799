// Every entry runs on one thread at a time: the listeners hand card reports, answers and
// download completions to the main thread, so the process-wide state needs no lock. The main
// thread runs them while the app is in the background too. setClock may be called from any
// thread; pendingEntries is read from any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bridge/PhoneStateListener.h"
#include "store/DataCardAudioInfo.h"
#include "store/DataFileInfo.h"

class BlueDeviceListener;
class NFCDeviceListener;

// The scan flow: a card laid on the phone or on the reader becomes a card number, the card's
// audio list comes from memory, the local store or the web service, and one of its audios
// plays, downloaded first when it is not on the device. Its state is the process's: once
// registered, the listeners stay for the rest of the process, whatever scene shows.
class ScanFlow {
public:
    // prefix of the per-card freshness key in the key-value table
    static constexpr const char* sm_checkoutCardAudioUpdateKey = "CheckoutCardAudioUpdate";
    // a card's audio list counts as fresh for less than this many seconds (60 days)
    static constexpr long sm_checkoutCardAudioUpdateOverTime = 5184000;
    // endpoints, appended to the service base URL when a request is made: cards of every
    // group but the first, and cards of the first group
    static constexpr const char* sm_cardAudioInfoApi = "/api/card/app/get.do";
    static constexpr const char* sm_cardAudioInfoApiAnimal = "/api/card/res/get.do";

    static constexpr const char* kScanSound = "audio/scan.mp3";
    static constexpr const char* kOfflineTips = "audio/offlineTips.mp3";

    // The lookup-and-play flow for one card number (the card table's rfid).
    static void scanCard(int cardNumber);
    // Plays one audio record, downloading its file first when needed.
    static void playAudio(const DataCardAudioInfo& audio);

    // Creates the process-wide NFC and reader listeners and binds the phone state, each once
    // per process; a later call only adds the NFC listener if NFC was not supported before.
    static void registerScanListeners();

    // The flow's reactions, as the listeners call them once on the main thread. A reader
    // frame carries the time it arrived (now()'s clock), which the one-second spacing uses.
    static void onReaderData(const std::vector<unsigned char>& frame, double arrivedAt);
    static void onReaderConnection(bool connected);
    static void onPhoneState(PhoneStateListener::PhoneState state);

    // Whether the card reader is connected, as last reported.
    static bool readerConnected() { return sm_blueState; }

    // Seconds since the epoch with a microsecond fraction; the system clock unless set. Read
    // on host threads too.
    static void setClock(std::function<double()> clock);
    // Numbers in [0, 2^31) for the audio draw; lrand48 unless set.
    static void setRandomSource(std::function<long()> random);

    // The index of the audio that a draw of `random` picks from `count` records: may be
    // `count` itself, which the draw rejects.
    static std::size_t audioIndexFor(long random, std::size_t count);
    // Draws until the index is below `count` (count > 0).
    static std::size_t drawAudioIndex(std::size_t count);

    // Entries handed to the main thread that have not run yet.
    static std::size_t pendingEntries() { return sm_pendingEntries.load(); }
    // Forgets the flow's process-wide state (the listeners stay registered).
    static void resetScanState();

    ScanFlow() = delete;

private:
    enum class AnswerKind { Card, Resource };

    static void handToMainThread(std::function<void()> entry);
    static double now();  // any thread
    static void playCachedList(const std::string& cardId);
    static void requestCardAudios(int cardNumber, const std::string& cardId,
                                  const std::string& batchId);
    static void onAnswer(AnswerKind kind, int cardNumber, const std::string& scannedCardId,
                         const std::string& body);
    static void playRecordedFile(const DataCardAudioInfo& audio, const DataFileInfo& file);
    static void downloadAudio(const DataCardAudioInfo& audio);
    static void onAudioDownloaded(std::uint64_t download, const DataFileInfo& file);
    static void onAudioDownloadFailed(std::uint64_t download);
    static void stopWebAudio();
    static void playOfflineTips(bool managed);

    // the reader's card marks since the last clear, by card number
    static std::map<int, bool> sm_readerCardMarks;
    // when the reader's last report was accepted; 0 until then
    static double sm_lastReaderScanTime;
    // card id → its audio records; an entry, once made, is final for the process
    static std::map<std::string, std::vector<DataCardAudioInfo>> sm_cardAudioCache;
    static DataCardAudioInfo sm_currentMainAudio;
    static int sm_currentMainAudioId;
    // Downloads are known by a number of the flow's own: a finished download's request
    // object is reclaimed, and a new one may take its address.
    static std::map<std::uint64_t, DataCardAudioInfo> sm_pendingAudioDownloads;
    // the download whose file plays when it lands; 0 when none, or a later play started
    static std::uint64_t sm_lastDownload;
    static std::uint64_t sm_downloadCount;
    static bool sm_blueState;

    static NFCDeviceListener* sm_nfcDeviceScanCardListener;
    static BlueDeviceListener* sm_blueDeviceScanCardListener;

    static std::atomic<std::size_t> sm_pendingEntries;
};
