// Main thread only.
// draw_frame_1080p_ms: median milliseconds for the cairo renderer to draw one frame of a
// 1920 x 1080 scene of 200 sprites (a full-screen background among them), 20 labels (five
// outlined) and 2 nine-slice panels; draw_frame_1080p_p99_ms its p99. With WUMBLE_BENCH_DIR
// set, the frame is also written there as draw_frame_1080p.png.
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Percentile.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/GLView.h"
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

}  // namespace

int main() {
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

    engine::CairoRenderer renderer;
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
    director->end();
    std::filesystem::remove_all(dir);
    return 0;
}
