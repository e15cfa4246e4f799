/*
 * Prepares the process once for fuzzing the card-scan flow, then brings it back to one starting
 * point before each input. setUp stores two cards, registers the listeners and reports network and
 * phone state; beginInput serves the audio files, resets the scan state and empties four tables;
 * endInput settles and silences playback. setUp must come first, as beginInput neither inserts
 * cards nor registers listeners.
 */
#include "ScanFlowSetup.h"

#include <string>

#include "FuzzHarness.h"
#include "bridge/PhoneStateListener.h"
#include "bridge/PlayManager.h"
#include "cardgame/WumbleMainScene.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "host/NativeMethods.h"
#include "host/TestHost.h"
#include "store/DataBase.h"
#include "store/DataCardBatchInfo.h"
#include "store/DataCardInfo.h"
#include "store/DataTableCard.h"

void ScanFlowSetup::setUp() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    FuzzHarness::setUpApp();
    // Needs at least two batch ids: at(1) throws when there is only one.
    const std::string firstGroup = DataCardBatchInfo::s_batchIdList.front();
    const std::string otherGroup = DataCardBatchInfo::s_batchIdList.at(1);
    DataTableCard::instance()->insert(
        DataCardInfo("card-first", firstGroup, kFirstGroupCard, "", ""));
    DataTableCard::instance()->insert(
        DataCardInfo("card-other", otherGroup, kOtherGroupCard, "", ""));

    host::TestHost& testHost = FuzzHarness::beginInput();
    WumbleMainScene::registerScanListeners();
    testHost.fireAndWait(host::natives::kNetStateChange, {1});
    testHost.fireAndWait(host::natives::kPhoneStateChange, {0});
    FuzzHarness::settle();
}

void ScanFlowSetup::beginInput() {
    host::TestHost& testHost = FuzzHarness::beginInput();
    // the files the seed answers name; any other download fails
    for (const char* name : {"a", "b", "s", "d", "p"}) {
        testHost.serveFile(std::string(kBase) + "/files/audio/" + name + ".mp3",
                           std::string("audio ") + name);
    }
    WumbleMainScene::resetScanState();
    WumbleMainScene::setRandomSource([] { return 0L; });
    // each look at the clock is later: reader reports a second apart pass, closer ones not
    static double clock = 0;
    // Set again for each input because a static's initialiser runs only once. The first look thus
    // reads 1,700,000,000.75 and the second 1,700,000,001.5 every time, so a replay sees the same
    // times.
    clock = 1'700'000'000.0;
    WumbleMainScene::setClock([] { return clock += 0.75; });
    const DataBase* base = DataBase::instance();
    base->exec("DELETE FROM table_card_audio");
    base->exec("DELETE FROM table_file");
    base->exec("DELETE FROM table_key_value");
    base->exec("DELETE FROM table_web_service_data_cache");
}

void ScanFlowSetup::endInput() {
    FuzzHarness::settle();
    engine::AudioEngine::stopAll();
    PlayManager::StopAll();
    engine::Director::getInstance()->runFrames(2);
}
