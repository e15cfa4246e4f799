// A sprite sheet (".plist", XML or binary) as the engine loads it from a file: its frames
// added to the frame cache, looked up, shown by a sprite, drawn over a texture of the sheet's
// own, and removed again.
#include <fstream>
#include <memory>
#include <string>

#include "FuzzHarness.h"
#include "PictureCheck.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"
#include "engine/textures/Image.h"
#include "engine/textures/SpriteFrameCache.h"
#include "engine/textures/Texture2D.h"

namespace {

constexpr const char* kSheet = "fuzz-sheet.plist";

const std::string& sheetDir() {
    static const std::string* dir = [] {
        FuzzHarness::setUp();
        auto* made = new std::string(FuzzHarness::dataDir() + "sheets/");
        engine::FileUtils::getInstance()->createDirectory(*made);
        engine::FileUtils::getInstance()->setSearchPaths({*made});
        return made;
    }();
    return *dir;
}

constexpr const char* kFrameNames[] = {"Frame_1.png", "a.png", "icon.png"};

// 64 x 64 pixels of colour, kept for the process.
engine::Texture2D* sheetTexture() {
    static engine::Texture2D* texture = [] {
        auto image = std::make_shared<engine::Image>();
        image->width = 64;
        image->height = 64;
        image->pixels.assign(64 * 64, 0xFF3080C0u);
        engine::Texture2D* made = engine::Texture2D::create(std::move(image));
        made->retain();
        return made;
    }();
    return texture;
}

// Every frame the sheet gave, as a sprite and as a nine-slice, with something drawn after.
void drawFrames(engine::SpriteFrameCache* cache) {
    PictureCheck check;
    for (const char* name : kFrameNames) {
        if (cache->getSpriteFrameByName(name) == nullptr) {
            continue;
        }
        engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName(name);
        sprite->setPosition(120, 160);
        check.scene().addChild(sprite);
        engine::Scale9Sprite* slice = engine::Scale9Sprite::createWithSpriteFrameName(name);
        if (slice != nullptr) {
            slice->setContentSize({90, 40});
            slice->setPosition(300, 160);
            check.scene().addChild(slice);
        }
    }
    check.drawAndCheck();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = sheetDir() + kSheet;
    engine::LogBuffer::clear();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    engine::SpriteFrameCache* cache = engine::SpriteFrameCache::getInstance();
    if (cache->addSpriteFramesWithFile(kSheet)) {
        for (const char* name : kFrameNames) {
            if (cache->getSpriteFrameByName(name) != nullptr) {
                engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName(name);
                (void)sprite;
            }
        }
        // loading the same sheet again replaces its frames
        cache->addSpriteFramesWithFile(kSheet);
        cache->removeSpriteFramesFromFile(kSheet);
    }
    if (cache->addSpriteFramesWithFile(kSheet, sheetTexture())) {
        drawFrames(cache);
    }
    cache->removeSpriteFrames();
    engine::Director::getInstance()->runFrames(1);  // lets the frames and sprites go
    return 0;
}
