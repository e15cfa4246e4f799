// Main thread only.
// draw_frame_1080p_ms: median milliseconds for the cairo renderer to draw one frame of a
// 1920 x 1080 scene of 200 sprites (a full-screen background among them), 20 labels (five
// outlined) and 2 nine-slice panels, drawn whole every frame; draw_frame_1080p_p99_ms its p99.
// card_area_frame_1080p_ms: the same drawn whole with a full-screen nine-slice card area
// over it. memcpy_frame_1080p_ms: copying one 1920 x 1080 frame, the floor of a full frame.
// idle_frame_us: a director's frame (scheduler, actions, drawing) in which nothing changed.
// partial_frame_ms: a frame in which three clouds drift and a ring grows, drawn again only
// where they are; partial_frame_vs_full: that over the same frames drawn whole.
// idle_window_cpu_percent: the simulator's window loop (GTK pumped every frame, frames drawn
// 30 times a second and shown when they changed) on an unchanged scene for 10 s, as a share
// of one core; idle_window_cpu_percent_shown_always: the same showing every frame drawn, as
// the window did before. The window runs under xvfb-run when there is no display.
// With WUMBLE_BENCH_DIR set, the frames are also written there as draw_frame_1080p.png and
// partial_frame_1080p.png.
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FrameCopy.h"
#include "Percentile.h"
#include "desktop/PhoneWindow.h"
#include "desktop/WebKitWebViewBackend.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/GLView.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Scene.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/CairoRenderer.h"

namespace {

constexpr int kFrames = 300;
constexpr const char* kFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// A picture from a function of (x, y) giving straight RGBA.
template <typename ColourAt>
bool writePng(const std::string& path, int width, int height, ColourAt colourAt) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colourAt(x, y);
            uint8_t* p = pixels.data() + (static_cast<size_t>(y) * width + x) * 4;
            p[0] = static_cast<uint8_t>(c >> 24);
            p[1] = static_cast<uint8_t>(c >> 16);
            p[2] = static_cast<uint8_t>(c >> 8);
            p[3] = static_cast<uint8_t>(c);
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

bool writePictures(const std::string& dir) {
    const bool background = writePng(dir + "background.png", 1920, 1080, [](int x, int y) {
        const auto r = static_cast<uint32_t>(120 + 100 * x / 1920);
        const auto g = static_cast<uint32_t>(200 - 60 * y / 1080);
        return (r << 24) | (g << 16) | (240u << 8) | 255u;
    });
    // round icons with soft edges
    const bool icon = writePng(dir + "icon.png", 96, 96, [](int x, int y) {
        const double d = std::hypot(x - 47.5, y - 47.5);
        const double alpha = std::clamp(46.0 - d, 0.0, 1.0);
        const uint32_t r = x < 48 ? 250 : 60;
        return (r << 24) | (180u << 16) | (70u << 8) | static_cast<uint32_t>(alpha * 255);
    });
    const bool panel = writePng(dir + "panel.png", 60, 60, [](int x, int y) {
        const bool border = x < 12 || y < 12 || x >= 48 || y >= 48;
        return border ? 0xC6720CFFu : 0xFFF3D6F0u;
    });
    return background && icon && panel;
}

engine::Scene* buildScene() {
    engine::Scene* scene = engine::Scene::create();
    engine::Sprite* background = engine::Sprite::create("background.png");
    background->setPosition(960, 540);
    scene->addChild(background, 0);

    std::mt19937 random(7);
    auto uniform = [&random](float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(random);
    };
    for (int i = 0; i < 199; ++i) {
        engine::Sprite* icon = engine::Sprite::create("icon.png");
        icon->setPosition(uniform(0, 1920), uniform(0, 1080));
        icon->setScale(uniform(0.6f, 1.4f));
        if (i % 5 == 0) {
            icon->setOpacity(static_cast<uint8_t>(uniform(80, 255)));
        }
        scene->addChild(icon, 1 + i % 3);
    }
    for (int i = 0; i < 2; ++i) {
        engine::Scale9Sprite* panel = engine::Scale9Sprite::create("panel.png");
        panel->setContentSize({640, 420});
        panel->setPosition(520 + 880 * i, 540);
        scene->addChild(panel, 5);
    }
    const char* texts[] = {"正在检查更新...", "Wumble 卡片", "确保硬件处于开机状态", "个人中心",
                           "设置 Settings"};
    for (int i = 0; i < 20; ++i) {
        engine::Label* label = engine::Label::createWithTTF(texts[i % 5], kFont, 24 + 4 * (i % 4));
        label->setPosition(200 + 380 * (i % 5), 120 + 220 * (i / 5));
        label->setTextColor({255, 255, 255, 255});
        if (i % 4 == 0) {
            label->enableOutline({198, 114, 12, 255}, 2);
        }
        scene->addChild(label, 6);
    }
    return scene;
}

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Median milliseconds of one whole frame.
double wholeFrameMs(engine::Node& scene, const engine::GLView& view) {
    engine::CairoRenderer renderer;
    renderer.setRedrawEverything(true);
    renderer.drawFrame(scene, view);
    std::vector<double> samples;
    for (int i = 0; i < kFrames / 3; ++i) {
        const auto start = Clock::now();
        renderer.drawFrame(scene, view);
        samples.push_back(msSince(start));
    }
    return bench::median(samples);
}

// Three clouds drift a pixel a frame and a ring grows; the medians of drawing those frames
// again where they changed and whole.
void partialFrames(engine::Scene* scene, const engine::GLView& view, double& partialMs,
                   double& wholeMs) {
    std::vector<engine::Sprite*> clouds;
    for (int i = 0; i < 3; ++i) {
        engine::Sprite* cloud = engine::Sprite::create("icon.png");
        cloud->setPosition(300 + 500 * i, 900 - 60 * i);
        scene->addChild(cloud, 7);
        clouds.push_back(cloud);
    }
    engine::DrawNode* ring = engine::DrawNode::create(4);
    ring->setPosition(1500, 300);
    scene->addChild(ring, 7);
    engine::CairoRenderer partial;
    engine::CairoRenderer whole;
    whole.setRedrawEverything(true);
    partial.drawFrame(*scene, view);
    whole.drawFrame(*scene, view);
    std::vector<double> partialSamples;
    std::vector<double> wholeSamples;
    for (int i = 0; i < kFrames; ++i) {
        for (engine::Sprite* cloud : clouds) {
            cloud->setPosition(cloud->getPositionX() + 1, cloud->getPositionY());
        }
        ring->clear();
        ring->drawRect({-10.0f - i % 60, -10.0f - i % 60}, {10.0f + i % 60, 10.0f + i % 60},
                       {1, 0.8f, 0.2f, 1});
        auto start = Clock::now();
        partial.drawFrame(*scene, view);
        partialSamples.push_back(msSince(start));
        start = Clock::now();
        whole.drawFrame(*scene, view);
        wholeSamples.push_back(msSince(start));
    }
    if (const char* out = std::getenv("WUMBLE_BENCH_DIR")) {
        partial.writeFramePng(std::string(out) + "/partial_frame_1080p.png");
    }
    partialMs = bench::median(partialSamples);
    wholeMs = bench::median(wholeSamples);
    for (engine::Sprite* cloud : clouds) {
        cloud->removeFromParent();
    }
    ring->removeFromParent();
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The window's loop on the unchanged scene for `seconds`: the share of a core it took.
double idleWindowCpuPercent(engine::Scene* scene, engine::GLView* view, bool showAlways,
                            double seconds) {
    desktop::PhoneWindow::Callbacks callbacks;
    std::unique_ptr<desktop::PhoneWindow> window =
        desktop::PhoneWindow::create("bench", view->getFrameSize(), nullptr, callbacks);
    if (!window) {
        return -1;
    }
    engine::Director* director = engine::Director::getInstance();
    engine::CairoRenderer renderer;
    renderer.drawFrame(*scene, *view);
    window->showFrame(renderer.frameSurface());
    // the window settles on the screen before the count starts
    const auto settle = Clock::now() + std::chrono::milliseconds(500);
    while (Clock::now() < settle) {
        desktop::WebKitWebViewBackend::runPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double cpuStart = cpuSeconds();
    const auto start = Clock::now();
    auto lastDrawn = Clock::time_point();
    director->runUntil(
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)),
        [&] {
            desktop::WebKitWebViewBackend::runPendingEvents();
            const auto now = Clock::now();
            if (now - lastDrawn >= std::chrono::milliseconds(33)) {
                lastDrawn = now;
                renderer.drawFrame(*scene, *view);
                if (showAlways || renderer.lastFrameChanged()) {
                    window->showFrame(renderer.frameSurface());
                }
            }
            return false;
        });
    const double wall = msSince(start) / 1000;
    const double cpu = cpuSeconds() - cpuStart;
    window.reset();
    desktop::WebKitWebViewBackend::runPendingEvents();
    return wall > 0 ? 100 * cpu / wall : -1;
}

}  // namespace

int main(int argc, char** argv) {
    // the window needs a display: without one the program runs again under a virtual one
    const bool windowOnly = argc > 1 && std::string(argv[1]) == "--window";
    const char* display = std::getenv("DISPLAY");
    const bool haveDisplay = display != nullptr && *display != '\0';
    pid_t child = -1;
    if (!windowOnly && !haveDisplay) {
        std::fflush(stdout);
        child = fork();
        if (child == 0) {
            execlp("xvfb-run", "xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", argv[0],
                   "--window", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    engine::Director* director = engine::Director::getInstance();
    const std::string dir =
        (std::filesystem::temp_directory_path() / "wumble-draw-bench").string() + "/";
    std::filesystem::create_directories(dir);
    if (!writePictures(dir)) {
        std::fprintf(stderr, "draw_bench: cannot write the pictures\n");
        return 1;
    }
    engine::FileUtils::getInstance()->addSearchPath(dir, true);
    engine::GLView* view = engine::GLView::createWithFrameSize("bench", {1920, 1080});
    view->setDesignResolutionSize(1920, 1080, engine::ResolutionPolicy::NoBorder);
    director->setOpenGLView(view);
    engine::Scene* scene = buildScene();
    director->runWithScene(scene);

    if (windowOnly || haveDisplay) {
        if (!desktop::WebKitWebViewBackend::startGtk()) {
            std::fprintf(stderr, "draw_bench: GTK does not start\n");
            return 1;
        }
    }
    if (windowOnly) {
        std::printf("idle_window_cpu_percent: %.2f\n",
                    idleWindowCpuPercent(scene, view, false, 10));
        std::printf("idle_window_cpu_percent_shown_always: %.2f\n",
                    idleWindowCpuPercent(scene, view, true, 10));
        director->end();
        return 0;
    }

    engine::CairoRenderer renderer;
    renderer.setRedrawEverything(true);
    renderer.drawFrame(*scene, *view);  // the first frame decodes and caches
    std::vector<double> samples;
    for (int i = 0; i < kFrames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        renderer.drawFrame(*scene, *view);
        const auto end = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    if (const char* out = std::getenv("WUMBLE_BENCH_DIR")) {
        renderer.writeFramePng(std::string(out) + "/draw_frame_1080p.png");
    }
    std::printf("draw_frame_1080p_ms: %.2f\n", bench::median(samples));
    std::printf("draw_frame_1080p_p99_ms: %.2f\n", bench::percentile(samples, 0.99));
    std::printf("memcpy_frame_1080p_ms: %.3f\n", bench::memcpyFrameMs(kFrames));

    {
        // the card list's card area: one nine-slice over all the screen
        engine::Scale9Sprite* area = engine::Scale9Sprite::create("panel.png");
        area->setContentSize({1860, 1020});
        area->setPosition(960, 540);
        scene->addChild(area, 4);
        std::printf("card_area_frame_1080p_ms: %.2f\n", wholeFrameMs(*scene, *view));
        area->removeFromParent();
    }

    {
        director->setRenderer(std::make_unique<engine::CairoRenderer>());
        director->mainLoop();
        director->mainLoop();
        std::vector<double> idle;
        for (int i = 0; i < kFrames; ++i) {
            const auto start = Clock::now();
            director->mainLoop();
            idle.push_back(msSince(start) * 1000);
        }
        std::printf("idle_frame_us: %.2f\n", bench::median(idle));
        std::printf("idle_frame_changed: %d\n", director->lastFrameChanged() ? 1 : 0);
        director->setRenderer(nullptr);
    }

    double partialMs = 0;
    double wholeMs = 0;
    partialFrames(scene, *view, partialMs, wholeMs);
    std::printf("partial_frame_ms: %.3f\n", partialMs);
    std::printf("partial_frame_vs_full: %.3f\n", wholeMs > 0 ? partialMs / wholeMs : -1);

    if (haveDisplay) {
        std::printf("idle_window_cpu_percent: %.2f\n",
                    idleWindowCpuPercent(scene, view, false, 10));
        std::printf("idle_window_cpu_percent_shown_always: %.2f\n",
                    idleWindowCpuPercent(scene, view, true, 10));
    }
    director->end();
    std::filesystem::remove_all(dir);
    std::fflush(stdout);
    if (child > 0) {
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "draw_bench: the window's run failed\n");
            return 1;
        }
    }
    return 0;
}
