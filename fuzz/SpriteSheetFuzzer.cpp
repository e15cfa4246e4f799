// A sprite sheet (".plist", XML or binary) as the engine loads it from a file: its frames
// added to the frame cache, looked up, shown by a sprite, and removed again.
#include <fstream>
#include <string>

#include "FuzzHarness.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/nodes/Sprite.h"
#include "engine/textures/SpriteFrameCache.h"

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
        for (const char* name : {"Frame_1.png", "a.png", "icon.png"}) {
            if (cache->getSpriteFrameByName(name) != nullptr) {
                engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName(name);
                (void)sprite;
            }
        }
        // loading the same sheet again replaces its frames
        cache->addSpriteFramesWithFile(kSheet);
        cache->removeSpriteFramesFromFile(kSheet);
    }
    cache->removeSpriteFrames();
    engine::Director::getInstance()->runFrames(1);  // lets the frames and sprites go
    return 0;
}
