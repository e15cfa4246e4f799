#include "desktop/GStreamerAudioBackend.h"

#include <gst/gst.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>

#include "base/Guarded.h"
#include "engine/core/Log.h"
#include "host/HostThread.h"

namespace desktop {

namespace {

bool initialiseGStreamer() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        GError* error = nullptr;
        ready = gst_init_check(nullptr, nullptr, &error);
        if (!ready) {
            engine::log(engine::LogPriority::Error, "GStreamer",
                        error ? error->message : "cannot initialise");
        }
        if (error) {
            g_error_free(error);
        }
    });
    return ready;
}

// Taken briefly where a handler's hold is made, read and freed (see HandlerHold);
// constant-initialised, so set up before any thread starts.
std::mutex handlerMutex;

std::string chooseSink(const std::string& asked) {
    if (!asked.empty()) {
        return asked;
    }
    const char* fromEnvironment = std::getenv("WUMBLE_AUDIO_SINK");
    return fromEnvironment && *fromEnvironment ? fromEnvironment : "autoaudiosink";
}

}  // namespace

struct GStreamerAudioBackend::Impl {
    struct Playback {
        int audioId = 0;
        GstElement* pipeline = nullptr;
        bool loop = false;
        EndHandler ended;
        Impl* owner = nullptr;
        std::atomic<bool> live{false};      // playing: its end is reported
        std::atomic<bool> finished{false};  // ended or stopped: reported at most once
        std::atomic<bool> sounded{false};   // its first sound has been reported
    };
    using PlaybackPtr = std::shared_ptr<Playback>;

    // What a bus or rendering handler holds of its playback. GStreamer calls a handler only
    // after it is set and frees the hold only after the last call, but it orders them with
    // GLib's own locks, which the thread checker cannot see: handlerMutex says so.
    struct HandlerHold {
        explicit HandlerHold(PlaybackPtr held) : playback(std::move(held)) {
            std::lock_guard<std::mutex> published(handlerMutex);
        }
        // A handler's own hold on the playback, taken when it is called.
        static PlaybackPtr playbackOf(gpointer data) {
            std::lock_guard<std::mutex> calling(handlerMutex);
            return static_cast<HandlerHold*>(data)->playback;
        }
        static void release(gpointer data) {
            { std::lock_guard<std::mutex> lastCallOver(handlerMutex); }
            delete static_cast<HandlerHold*>(data);
        }
        PlaybackPtr playback;
    };

    Options options;
    std::string sink;
    base::Guarded<std::map<int, PlaybackPtr>> playbacks;
    host::HostThread worker;  // last: drained and joined before the rest goes

    static GstBusSyncReply onMessage(GstBus*, GstMessage* message, gpointer data) {
        const PlaybackPtr playback = HandlerHold::playbackOf(data);
        switch (GST_MESSAGE_TYPE(message)) {
            case GST_MESSAGE_EOS:
                if (playback->loop && playback->live && !playback->finished) {
                    PlaybackPtr again = playback;
                    playback->owner->worker.post([again] {
                        gst_element_seek_simple(
                            again->pipeline, GST_FORMAT_TIME,
                            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT),
                            0);
                    });
                } else {
                    playback->owner->finish(playback, true);
                }
                break;
            case GST_MESSAGE_ERROR:
                playback->owner->finish(playback, false);
                break;
            default:
                break;
        }
        gst_message_unref(message);
        return GST_BUS_DROP;
    }

    // On a streaming thread: the end is reported here, the teardown runs on the worker. The
    // teardown is queued first: it cannot finish before this handler has returned, so anyone
    // who waits for the worker also waits for the report to be over.
    void finish(const PlaybackPtr& playback, bool completed) {
        if (!playback->live || playback->finished.exchange(true)) {
            return;  // still starting (start sees the failure itself), or already over
        }
        tearDownLater(playback);
        playbacks.with([&](auto& all) {
            auto found = all.find(playback->audioId);
            if (found != all.end() && found->second == playback) {
                all.erase(found);
            }
        });
        if (playback->ended) {
            playback->ended(completed);
        }
    }

    // fakesink's handoff: the buffer is being rendered, in time with the clock.
    static void onRendered(GstElement*, GstBuffer* buffer, GstPad*, gpointer data) {
        const PlaybackPtr playback = HandlerHold::playbackOf(data);
        if (playback->sounded || !holdsSound(buffer)) {
            return;
        }
        if (!playback->sounded.exchange(true)) {
            playback->owner->options.firstSound(playback->audioId);
        }
    }

    // Silence is all zero bytes in the signed and float formats that decoders give.
    static bool holdsSound(GstBuffer* buffer) {
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            return false;
        }
        bool sound = false;
        for (gsize i = 0; i < map.size && !sound; ++i) {
            sound = map.data[i] != 0;
        }
        gst_buffer_unmap(buffer, &map);
        return sound;
    }

    void watchRendering(GstElement* sinkBin, const PlaybackPtr& playback) {
        GstIterator* elements = gst_bin_iterate_recurse(GST_BIN(sinkBin));
        GValue item = G_VALUE_INIT;
        while (gst_iterator_next(elements, &item) == GST_ITERATOR_OK) {
            auto* element = GST_ELEMENT(g_value_get_object(&item));
            if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "signal-handoffs")) {
                g_object_set(element, "signal-handoffs", TRUE, nullptr);
                g_signal_connect_data(
                    element, "handoff", G_CALLBACK(&Impl::onRendered), new HandlerHold(playback),
                    [](gpointer data, GClosure*) { HandlerHold::release(data); },
                    static_cast<GConnectFlags>(0));
            }
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(elements);
    }

    void tearDownLater(const PlaybackPtr& playback) {
        PlaybackPtr doomed = playback;
        worker.post([doomed] { tearDown(*doomed); });
    }

    static void tearDown(Playback& playback) {
        if (!playback.pipeline) {
            return;
        }
        gst_element_set_state(playback.pipeline, GST_STATE_NULL);
        gst_object_unref(playback.pipeline);  // the bus goes with it, and the handler's hold
        playback.pipeline = nullptr;
    }

    PlaybackPtr take(int audioId) {
        return playbacks.with([&](auto& all) {
            PlaybackPtr taken;
            auto found = all.find(audioId);
            if (found != all.end()) {
                taken = std::move(found->second);
                all.erase(found);
            }
            return taken;
        });
    }

    PlaybackPtr find(int audioId) {
        return playbacks.with([&](auto& all) {
            auto found = all.find(audioId);
            return found == all.end() ? PlaybackPtr() : found->second;
        });
    }

    void setStateLater(int audioId, GstState state) {
        if (PlaybackPtr playback = find(audioId)) {
            worker.post([playback, state] {
                if (playback->pipeline && !playback->finished) {
                    gst_element_set_state(playback->pipeline, state);
                }
            });
        }
    }
};

GStreamerAudioBackend::GStreamerAudioBackend() : GStreamerAudioBackend(Options{}) {}

GStreamerAudioBackend::GStreamerAudioBackend(Options options) : m_impl(std::make_unique<Impl>()) {
    m_impl->options = std::move(options);
    m_impl->sink = chooseSink(m_impl->options.sink);
}

GStreamerAudioBackend::~GStreamerAudioBackend() {
    std::map<int, Impl::PlaybackPtr> all =
        m_impl->playbacks.with([](auto& playbacks) { return std::exchange(playbacks, {}); });
    for (auto& [id, playback] : all) {
        playback->finished = true;
        m_impl->tearDownLater(playback);
    }
    m_impl->worker.waitIdle();
}

bool GStreamerAudioBackend::start(int audioId, const std::string& path, bool loop, float volume,
                                  EndHandler ended) {
    if (!initialiseGStreamer()) {
        return false;
    }
    auto playback = std::make_shared<Impl::Playback>();
    playback->audioId = audioId;
    playback->loop = loop;
    playback->ended = std::move(ended);
    playback->owner = m_impl.get();

    GError* error = nullptr;
    gchar* uri = gst_filename_to_uri(path.c_str(), &error);
    if (!uri) {
        g_clear_error(&error);
        return false;
    }
    GstElement* sink = gst_parse_bin_from_description(m_impl->sink.c_str(), TRUE, &error);
    if (!sink) {
        engine::log(engine::LogPriority::Error, "GStreamer",
                    "no audio sink " + m_impl->sink + ": " + (error ? error->message : ""));
        g_clear_error(&error);
        g_free(uri);
        return false;
    }
    g_clear_error(&error);  // a description may parse with a warning
    if (m_impl->options.firstSound) {
        m_impl->watchRendering(sink, playback);
    }
    playback->pipeline = gst_element_factory_make("playbin", nullptr);
    if (!playback->pipeline) {
        gst_object_unref(gst_object_ref_sink(sink));
        g_free(uri);
        return false;
    }
    g_object_set(playback->pipeline, "uri", uri, "audio-sink", sink, "volume",
                 static_cast<gdouble>(volume), nullptr);
    gst_util_set_object_arg(G_OBJECT(playback->pipeline), "flags", "audio");
    g_free(uri);

    GstBus* bus = gst_element_get_bus(playback->pipeline);
    gst_bus_set_sync_handler(bus, &Impl::onMessage, new Impl::HandlerHold(playback),
                             &Impl::HandlerHold::release);
    gst_object_unref(bus);

    // Prerolled, the file has been found, typed and decoded: only then is it playable.
    GstStateChangeReturn result = gst_element_set_state(playback->pipeline, GST_STATE_PAUSED);
    if (result != GST_STATE_CHANGE_FAILURE) {
        const auto timeout =
            static_cast<GstClockTime>(m_impl->options.prerollTimeoutSeconds * GST_SECOND);
        result = gst_element_get_state(playback->pipeline, nullptr, nullptr, timeout);
    }
    if (result != GST_STATE_CHANGE_SUCCESS && result != GST_STATE_CHANGE_NO_PREROLL) {
        playback->finished = true;
        Impl::tearDown(*playback);
        return false;
    }
    playback->live = true;
    m_impl->playbacks.with([&](auto& all) { all[audioId] = playback; });
    m_impl->worker.post([playback] {
        if (playback->pipeline && !playback->finished) {
            gst_element_set_state(playback->pipeline, GST_STATE_PLAYING);
        }
    });
    return true;
}

void GStreamerAudioBackend::pause(int audioId) {
    m_impl->setStateLater(audioId, GST_STATE_PAUSED);
}

void GStreamerAudioBackend::resume(int audioId) {
    m_impl->setStateLater(audioId, GST_STATE_PLAYING);
}

void GStreamerAudioBackend::stop(int audioId) {
    if (Impl::PlaybackPtr playback = m_impl->take(audioId)) {
        playback->finished = true;
        m_impl->tearDownLater(playback);
    }
}

void GStreamerAudioBackend::waitIdle() {
    m_impl->worker.waitIdle();
}

const std::string& GStreamerAudioBackend::sinkDescription() const {
    return m_impl->sink;
}

}  // namespace desktop
