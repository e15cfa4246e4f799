/*
 * Gives a fuzz process one engine, one temporary folder and a new test host for each input.
 * setUp() makes the first two once and ends by installing a host through beginInput(); setUpApp()
 * adds the app's store and requests on top. A target feeds its input to the installed host and
 * calls settle() to let the work finish, because beginInput() drops the last host and expects it
 * to owe nothing. settle() turns the main loop itself, so it belongs on the thread that called
 * setUp().
 */
#include "FuzzHarness.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/AppRoutes.h"
#include "bridge/HostCallbacks.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "host/Host.h"
#include "host/TestHost.h"
#include "kits/KeyStore.h"
#include "net/Http.h"
#include "net/WorkerThreads.h"
#include "store/DataBase.h"
#include "store/DataTableCard.h"
#include "store/DataTableCardAudio.h"
#include "store/DataTableCardBatch.h"
#include "store/DataTableFile.h"
#include "store/DataTableKeyValue.h"
#include "store/DataTableUser.h"
#include "store/DataTableWebServiceDataCache.h"

namespace {

// mkdtemp fills in the six X's in place and creates the folder, so pattern holds the real name
// afterwards, such as /tmp/wumble-fuzz-a1B2c3.
std::string makeDataDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wumble-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return pattern + "/";
}

void removeDataDir() {
    // With an error_code a failed removal is reported, not thrown; an exception leaving an atexit
    // handler would end the process in std::terminate.
    std::error_code error;
    std::filesystem::remove_all(FuzzHarness::dataDir(), error);
}

}  // namespace

const std::string& FuzzHarness::dataDir() {
    // Made on the first call and never freed, so removeDataDir() can still read it during exit.
    static const std::string* dir = new std::string(makeDataDir());
    return *dir;
}

void FuzzHarness::setUp() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    engine::Director::getInstance();  // the feeding thread is the main thread
    engine::LogBuffer::setEcho(std::getenv("WUMBLE_FUZZ_LOG") != nullptr);
    auto* files = engine::FileUtils::getInstance();
    const std::string writable = dataDir() + "writable/";
    const std::string keys = dataDir() + "keystore/";
    std::filesystem::create_directories(writable);
    std::filesystem::create_directories(keys);
    files->setWritablePath(writable);
    // downloaded audio is played by its name, as the app's start-up makes possible
    files->setSearchPaths({writable});
    kits::KeyStore::getInstance()->setDirectory(keys);
    std::atexit(removeDataDir);
    beginInput();
}

namespace {

// never destroyed: a detached worker may still reach the host at exit
std::shared_ptr<host::TestHost>& installedHost() {
    static auto* installed = new std::shared_ptr<host::TestHost>;
    return *installed;
}

}  // namespace

host::TestHost& FuzzHarness::beginInput() {
    engine::LogBuffer::clear();
    std::shared_ptr<host::TestHost>& installed = installedHost();
    // The old host stays alive through installed until the new one is in place.
    auto made = std::make_shared<host::TestHost>();
    host::installHost(made);
    installed = made;  // the last host's thread ends here, with nothing left to deliver
    static bool registered = false;
    if (!registered) {
        registered = true;
        hostcallbacks::registerAll();
        Http::registerHostCallbacks();
    }
    return *installed;
}

host::TestHost& FuzzHarness::testHost() {
    if (!installedHost()) {
        return beginInput();
    }
    return *installedHost();
}

void FuzzHarness::settle() {
    host::TestHost& testHost = FuzzHarness::testHost();
    engine::Director* director = engine::Director::getInstance();
    // a worker that ends just as we look may have left the host a reply: two quiet
    // rounds in a row
    int quietRounds = 0;
    for (int round = 0; round < 200; ++round) {
        // Workers and the main loop can both call the host, so it is waited for again after each
        // of them.
        testHost.waitIdle();
        net::WorkerThreads::waitUntilIdle();
        testHost.waitIdle();
        director->mainLoop();
        testHost.waitIdle();
        const bool quiet = director->getScheduler()->pendingMainThreadFunctions() == 0 &&
                           net::WorkerThreads::running() == 0;
        // A busy round starts the count again: quiet, busy, quiet, quiet returns in the fourth
        // round.
        quietRounds = quiet ? quietRounds + 1 : 0;
        if (quietRounds == 2) {
            return;
        }
    }
    std::fputs("the input's work kept handing itself more\n", stderr);
    std::abort();
}

void FuzzHarness::setUpApp() {
    setUp();
    DataBase::instance()->init();
    DataTableCard::instance()->init();
    DataTableCardBatch::instance()->init();
    DataTableCardAudio::instance()->init();
    DataTableFile::instance()->init();
    DataTableKeyValue::instance()->init();
    DataTableUser::instance()->init();
    DataTableWebServiceDataCache::instance()->init();
    Http::setServiceBaseUrl(kServiceBase);
    // A fixed clock keeps values taken from it the same on every run, so a finding can be
    // repeated.
    Http::setClock([] { return 1'700'000'000L; });
    AppRoutes::install(nullptr);
}
