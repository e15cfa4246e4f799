// Main thread only; the reports come from a host thread of the program's own.
// The card loop as on a phone: the engine runs frames at 60 fps in real time on the main
// thread while a host thread reports NFC cards, one at a time at a random moment of the frame.
// report_to_play_20k_us: p50 microseconds from the host's scanCard report to the audio
// backend's start call, for cached cards whose file is on the device, with 20,000 cards in the
// catalogue; report_to_play_20k_p99_us its p99.
// report_to_sound_ms: p50 milliseconds from the report to the first buffer holding a sound
// (a sample that is not silence) rendered by the real GStreamer backend into
// "fakesink sync=true", the card's file a generated MP3 tone. gst_first_buffer_ms: in the same
// run, what a fresh playbin alone needs from its creation to that buffer for the same file.
#include <gst/gst.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BenchCatalogue.h"
#include "Percentile.h"
#include "assetgen/AssetPaths.h"
#include "bridge/HostCallbacks.h"
#include "bridge/PlayManager.h"
#include "cardgame/WumbleMainScene.h"
#include "desktop/GStreamerAudioBackend.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "host/NativeMethods.h"
#include "host/NativeRegistry.h"
#include "host/TestHost.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kCards = 20000;
constexpr int kLaidCards = 500;
constexpr int kReportsToPlay = 2000;
constexpr int kReportsToSound = 80;
// a generated tone, the app's scan sound: the local service's card sounds are speech, which
// opens with a moment of silence that would be timed as latency
constexpr const char* kSoundFile = "audio/scan.mp3";

// Moments noted on whatever thread, waited for on another.
class Moments {
public:
    void note() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_times.push_back(Clock::now());
        }
        m_changed.notify_all();
    }
    // The moment of the `index`th note (from 0); nothing when it does not come in time.
    bool waitFor(std::size_t index, Clock::time_point& moment) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_changed.wait_for(lock, std::chrono::seconds(5),
                                [&] { return m_times.size() > index; })) {
            return false;
        }
        moment = m_times[index];
        return true;
    }
    std::size_t count() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_times.size();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Clock::time_point> m_times;
};

// Plays nothing; notes when the engine asked it to start.
class StartNoter : public engine::AudioBackend {
public:
    explicit StartNoter(Moments& starts) : m_starts(starts) {}
    bool start(int, const std::string&, bool, float, EndHandler) override {
        m_starts.note();
        return true;
    }
    void pause(int) override {}
    void resume(int) override {}
    void stop(int) override {}

private:
    Moments& m_starts;
};

double microsecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

// Runs the engine in real time on this thread while `reports` runs on a host thread; answers
// whether every report was answered.
bool runWithReports(const std::function<bool()>& reports) {
    bool answered = false;
    bool done = false;
    std::mutex mutex;
    std::thread host([&] {
        const bool all = reports();
        std::lock_guard<std::mutex> lock(mutex);
        answered = all;
        done = true;
    });
    engine::Director::getInstance()->runUntil(Clock::now() + std::chrono::minutes(5), [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return done;
    });
    host.join();
    return answered;
}

// Lays `count` cards from `laid` one after another, each at a random moment, and notes how
// long each took from the report to the `moments` note it caused.
bool layCards(const std::vector<int>& laid, int count, Moments& moments, int gapMicroseconds,
              std::vector<double>& samples, const std::function<void()>& between = nullptr) {
    std::mt19937 random(11);
    const std::size_t first = moments.count();
    for (int i = 0; i < count; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(
            gapMicroseconds / 2 +
            static_cast<int>(random() % static_cast<unsigned>(gapMicroseconds))));
        const int number = laid[static_cast<std::size_t>(i) % laid.size()];
        const Clock::time_point reported = Clock::now();
        host::callNative(host::natives::kScanCard, {number});
        Clock::time_point answered;
        if (!moments.waitFor(first + static_cast<std::size_t>(i), answered)) {
            std::fprintf(stderr, "report_bench: card %d was not answered\n", number);
            return false;
        }
        samples.push_back(microsecondsBetween(reported, answered));
        if (between) {
            between();
        }
    }
    return true;
}

// The same gaps and hand-over with nothing behind it: the function handed to the main thread
// notes the moment it runs.
bool handOver(int count, Moments& moments, int gapMicroseconds, std::vector<double>& samples) {
    std::mt19937 random(11);
    const std::size_t first = moments.count();
    auto* scheduler = engine::Director::getInstance()->getScheduler();
    for (int i = 0; i < count; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(
            gapMicroseconds / 2 +
            static_cast<int>(random() % static_cast<unsigned>(gapMicroseconds))));
        const Clock::time_point handed = Clock::now();
        scheduler->performFunctionInMainThread([&moments] { moments.note(); });
        Clock::time_point ran;
        if (!moments.waitFor(first + static_cast<std::size_t>(i), ran)) {
            std::fprintf(stderr, "report_bench: a hand-over did not run\n");
            return false;
        }
        samples.push_back(microsecondsBetween(handed, ran));
    }
    return true;
}

// A fresh playbin of the file into "fakesink sync=true", as the backend builds one, started
// at once: microseconds from its creation to its first rendered sound; negative on failure.
double freshPlaybinToSound(const std::string& path) {
    struct Seen {
        std::mutex mutex;
        std::condition_variable changed;
        bool sounded = false;
        Clock::time_point at;
    } seen;
    const Clock::time_point begun = Clock::now();
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (playbin == nullptr || sink == nullptr) {
        return -1;
    }
    g_object_set(sink, "sync", TRUE, "signal-handoffs", TRUE, nullptr);
    g_signal_connect(sink, "handoff",
                     G_CALLBACK(+[](GstElement*, GstBuffer* buffer, GstPad*, gpointer data) {
                         auto* noted = static_cast<Seen*>(data);
                         GstMapInfo map;
                         bool sound = false;
                         if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                             for (gsize i = 0; i < map.size && !sound; ++i) {
                                 sound = map.data[i] != 0;
                             }
                             gst_buffer_unmap(buffer, &map);
                         }
                         if (sound) {
                             std::lock_guard<std::mutex> lock(noted->mutex);
                             if (!noted->sounded) {
                                 noted->sounded = true;
                                 noted->at = Clock::now();
                             }
                             noted->changed.notify_all();
                         }
                     }),
                     &seen);
    gchar* uri = gst_filename_to_uri(path.c_str(), nullptr);
    g_object_set(playbin, "uri", uri, "audio-sink", sink, nullptr);
    g_free(uri);
    gst_util_set_object_arg(G_OBJECT(playbin), "flags", "audio");
    gst_element_set_state(playbin, GST_STATE_PLAYING);
    double elapsed = -1;
    {
        std::unique_lock<std::mutex> lock(seen.mutex);
        if (seen.changed.wait_for(lock, std::chrono::seconds(5), [&] { return seen.sounded; })) {
            elapsed = microsecondsBetween(begun, seen.at);
        }
    }
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_object_unref(playbin);
    return elapsed;
}

}  // namespace

int main() {
    auto* director = engine::Director::getInstance();  // this thread is the main thread
    engine::LogBuffer::setEcho(false);
    gst_init(nullptr, nullptr);
    const std::string benchDir = bench::makeBenchDir("report-bench");
    if (benchDir.empty()) {
        std::fprintf(stderr, "report_bench: no folder for the database files\n");
        return 1;
    }
    auto testHost = std::make_shared<host::TestHost>();
    testHost->setBooleanAnswer(host::kAndroidClass, "whetherSupportNFC", true);
    host::installHost(testHost);
    hostcallbacks::registerAll();
    WumbleMainScene::registerScanListeners();
    testHost->fireAndWait(host::natives::kNetStateChange, {1});
    director->setAnimationInterval(1.0 / 60.0);
    director->runFrames(1);

    bench::fillCatalogue(benchDir, kCards);
    WumbleMainScene::resetScanState();
    Moments starts;
    engine::AudioEngine::setBackend(std::make_shared<StartNoter>(starts));
    std::mt19937 random(kCards);
    std::vector<int> laid;
    for (int i = 0; i < kLaidCards; ++i) {
        laid.push_back(1 + static_cast<int>(random() % static_cast<unsigned>(kCards)));
    }
    for (int number : laid) {
        WumbleMainScene::scanCard(number);  // the list is in memory from now on
    }
    engine::LogBuffer::clear();

    std::vector<double> toPlay;
    bool ok = runWithReports([&] {
        return layCards(laid, kReportsToPlay, starts, 16667, toPlay, [&, n = 0]() mutable {
            if (++n % 200 == 0) {
                engine::LogBuffer::clear();
            }
        });
    });
    PlayManager::StopAll();
    director->runFrames(1);
    Moments handed;
    std::vector<double> floor;
    ok = ok && runWithReports([&] { return handOver(kReportsToPlay, handed, 16667, floor); });

    // The same cards, their files now a real MP3, through GStreamer.
    const std::string sound = std::string(assetgen::kAppAssetsDir) + kSoundFile;
    std::error_code error;
    for (int f = 0; f < bench::kFilesOnDisk; ++f) {
        fs::copy_file(sound, benchDir + bench::benchFileName(f),
                      fs::copy_options::overwrite_existing, error);
        ok = ok && !error;
    }
    Moments sounds;
    desktop::GStreamerAudioBackend::Options options;
    options.sink = "fakesink sync=true";
    options.firstSound = [&](int) { sounds.note(); };
    auto gstreamer = std::make_shared<desktop::GStreamerAudioBackend>(options);
    engine::AudioEngine::setBackend(gstreamer);
    std::vector<double> toSound;
    std::vector<double> freshPlaybin;
    // the first playbin of a process loads the plugins: once, unmeasured, for each path
    freshPlaybinToSound(sound);
    std::vector<double> warmUp;
    ok = ok && runWithReports([&] {
             return layCards(laid, 1, sounds, 30000, warmUp) &&
                    layCards(laid, kReportsToSound, sounds, 30000, toSound, [&] {
                        const double fresh = freshPlaybinToSound(sound);
                        if (fresh >= 0) {
                            freshPlaybin.push_back(fresh);
                        }
                    });
         });
    PlayManager::StopAll();
    director->runFrames(1);
    engine::AudioEngine::setBackend(nullptr);
    gstreamer->waitIdle();
    gstreamer.reset();
    host::installHost(nullptr);

    std::printf("report_to_play_20k_us: %.1f\n", bench::percentile(toPlay, 0.5));
    std::printf("report_to_play_20k_p99_us: %.1f\n", bench::percentile(toPlay, 0.99));
    std::printf("handover_floor_us: %.1f\n", bench::percentile(floor, 0.5));
    std::printf("report_to_play_vs_handover: %.2f\n",
                bench::percentile(toPlay, 0.5) / bench::percentile(floor, 0.5));
    std::printf("report_to_sound_ms: %.2f\n", bench::percentile(toSound, 0.5) / 1000);
    std::printf("gst_first_buffer_ms: %.2f\n", bench::percentile(freshPlaybin, 0.5) / 1000);
    fs::remove_all(benchDir, error);
    return ok && !toPlay.empty() && !floor.empty() && !toSound.empty() && !freshPlaybin.empty() ? 0
                                                                                                : 1;
}
