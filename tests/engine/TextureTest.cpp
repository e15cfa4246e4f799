/*
 * Follows pictures from file to node: decoding PNG and JPEG, the texture cache with its immediate
 * and background loads, sprite sheets, sprites, nine-slices and shader programs. The fixture
 * writes small known pictures into a temporary directory on the search paths, and empties the
 * shared texture and frame caches after a test so that nothing carries over. A background load
 * takes two steps in order: wait for the decoding, then run a frame, in which the callbacks arrive
 * on the main thread. Expected colours are written as straight RGBA, red in the top byte.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "TestImages.h"
#include "engine/core/FileUtils.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"
#include "engine/shaders/ProgramState.h"
#include "engine/shaders/ShaderProgram.h"
#include "engine/shaders/ShaderProgramCache.h"
#include "engine/textures/Image.h"
#include "engine/textures/SpriteFrame.h"
#include "engine/textures/SpriteFrameCache.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureCache.h"
#include "support/TestEnvironment.h"

namespace {

using enginetest::Rgba;

// 220 is 0xDC, 30 is 0x1E and 255 is 0xFF.
constexpr uint32_t kRed = 0xDC1E1EFF;  // straight RGBA of Rgba{220, 30, 30, 255}

class Textures : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Taken before the directory is added, because FileUtils is shared and TearDown has to
        // restore the earlier list.
        m_searchPaths = m_files->getSearchPaths();
        m_dir = testsupport::makeTempDir("textures");
        m_files->addSearchPath(m_dir, true);
        enginetest::writeSolidPng(m_dir + "red.png", 40, 20, {220, 30, 30, 255});
        enginetest::writeSolidJpeg(m_dir + "blue.jpg", 16, 24, {20, 40, 230, 255});
        // left half opaque green, right half half-transparent white
        enginetest::writePng(m_dir + "halves.png", 10, 4, [](int x, int) {
            return x < 5 ? Rgba{0, 255, 0, 255} : Rgba{255, 255, 255, 128};
        });
        // The signature is a real PNG one and the rest is plain text, so the failure comes only
        // after the file has been recognised.
        std::ofstream(m_dir + "broken.png") << "\x89PNG\r\n\x1a\nnot really";
    }
    void TearDown() override {
        // The caches are singletons and outlive the fixture; without this a later test could be
        // handed a texture from a directory it does not know.
        m_cache->removeAllTextures();
        m_frames->removeSpriteFrames();
        m_files->setSearchPaths(m_searchPaths);
        EngineTest::TearDown();
    }

    void writeSheet(const std::string& name, const std::string& texture) {
        // A sheet with a single frame, left.png, covering the 20 x 20 square at the origin. The
        // texture name goes into the metadata, where a load without an explicit texture looks for
        // it.
        std::ofstream(m_dir + name)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<plist version=\"1.0\"><dict><key>frames</key><dict>"
               "<key>left.png</key><dict><key>frame</key><string>{{0,0},{20,20}}</string>"
               "<key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
               "<key>sourceSize</key><string>{20,20}</string></dict>"
               "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
               "<key>textureFileName</key><string>"
            << texture << "</string></dict></dict></plist>\n";
    }

    engine::FileUtils* m_files = engine::FileUtils::getInstance();
    engine::TextureCache* m_cache = engine::TextureCache::getInstance();
    engine::SpriteFrameCache* m_frames = engine::SpriteFrameCache::getInstance();
    std::vector<std::string> m_searchPaths;
    std::string m_dir;
};

TEST_F(Textures, PngAndJpegFilesAreDecodedToTheirPixels) {
    std::optional<engine::Image> red = engine::Image::decodeFile(m_dir + "red.png");
    ASSERT_TRUE(red.has_value());
    EXPECT_EQ(40, red->width);
    EXPECT_EQ(20, red->height);
    // The far corner of the 40 x 20 picture, where a wrong row length or an early stop would show.
    EXPECT_EQ(kRed, red->straightRgbaAt(39, 19));

    std::optional<engine::Image> halves = engine::Image::decodeFile(m_dir + "halves.png");
    ASSERT_TRUE(halves.has_value());
    EXPECT_EQ(0x00FF00FFu, halves->straightRgbaAt(0, 0));
    // kept premultiplied: half-transparent white is stored as half grey
    EXPECT_EQ(0x80808080u, halves->pixels[9]);

    std::optional<engine::Image> blue = engine::Image::decodeFile(m_dir + "blue.jpg");
    ASSERT_TRUE(blue.has_value());
    EXPECT_EQ(16, blue->width);
    EXPECT_EQ(24, blue->height);
    const uint32_t pixel = blue->straightRgbaAt(8, 12);
    // JPEG is lossy, so a channel may be off by up to 4.
    EXPECT_NEAR(20, int(pixel >> 24), 4);
    EXPECT_NEAR(40, int((pixel >> 16) & 0xFF), 4);
    EXPECT_NEAR(230, int((pixel >> 8) & 0xFF), 4);

    EXPECT_FALSE(engine::Image::decodeFile(m_dir + "broken.png").has_value());
    EXPECT_FALSE(engine::Image::decodeFile(m_dir + "missing.png").has_value());
}

// A PNG whose header claims the given size and whose pixels never come.
std::string pngHeaderOnly(uint32_t width, uint32_t height) {
    // A chunk's CRC covers its type and data but not its length, so the string starts at the type
    // and the length is added later.
    std::string chunk = "IHDR";
    for (uint32_t value : {width, height}) {
        // PNG numbers are big-endian: 60000 is 0xEA60 and goes out as 00 00 EA 60.
        for (int shift = 24; shift >= 0; shift -= 8) {
            chunk += static_cast<char>(value >> shift);
        }
    }
    // The count is given because the literal holds zero bytes, at which a plain C string would
    // end.
    chunk += std::string("\x08\x06\x00\x00\x00", 5);
    const uLong crc =
        crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size()));
    // The eight signature bytes, then the length of the header data: two sizes of 4 bytes and the
    // 5 bytes above make 13, or 0x0d.
    std::string bytes("\x89PNG\r\n\x1a\n\x00\x00\x00\x0d", 12);
    bytes += chunk;
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes += static_cast<char>(crc >> shift);
    }
    return bytes;
}

TEST_F(Textures, APictureClaimingAHugeSizeIsRefusedBeforeItsPixelsAreRead) {
    // within the limits the header alone decodes to nothing (no pixels), and past them it is
    // refused at once rather than allocated
    EXPECT_FALSE(engine::Image::decodePng(pngHeaderOnly(64, 64)).has_value());
    // At four bytes a pixel this would take 14.4 GB.
    EXPECT_FALSE(engine::Image::decodePng(pngHeaderOnly(60000, 60000)).has_value());
    // Few pixels but a very long side, which a limit on the area alone would let through.
    EXPECT_FALSE(engine::Image::decodePng(pngHeaderOnly(8193, 1)).has_value());
    // It starts as a JPEG does and then breaks off; the decoder's error has to come back as an
    // empty result and not end the process.
    EXPECT_FALSE(engine::Image::decodeJpeg("\xFF\xD8\xFF\xE0 not a jpeg").has_value());
    // Binary mode keeps the newline bytes in the signature as they are on platforms that translate
    // them in text files.
    std::ofstream(m_dir + "huge.png", std::ios::binary) << pngHeaderOnly(60000, 60000);
    EXPECT_EQ(nullptr, m_cache->addImage("huge.png"));
}

TEST_F(Textures, TheCacheKeepsOneTexturePerFileUntilRemoved) {
    engine::Texture2D* texture = m_cache->addImage("red.png");
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(engine::Size(40, 20), texture->getContentSize());
    EXPECT_EQ(m_dir + "red.png", texture->getPath());
    // The bare name and the full path lead to the same entry, for loading, for lookup and, below,
    // for removal.
    EXPECT_EQ(texture, m_cache->addImage(m_dir + "red.png"));
    EXPECT_EQ(texture, m_cache->getTextureForKey("red.png"));
    EXPECT_EQ(nullptr, m_cache->addImage("missing.png"));
    EXPECT_EQ(nullptr, m_cache->addImage("broken.png"));

    m_cache->removeTextureForKey("red.png");
    EXPECT_EQ(nullptr, m_cache->getTextureForKey(m_dir + "red.png"));
    EXPECT_NE(nullptr, m_cache->addImage("red.png"));
}

TEST_F(Textures, AnAsyncLoadCallsBackAtOnceWhenCachedOrMissingAndLaterOnTheMainThreadOtherwise) {
    engine::Texture2D* cached = m_cache->addImage("red.png");
    std::vector<engine::Texture2D*> delivered;
    auto record = [&](engine::Texture2D* texture) {
        EXPECT_TRUE(m_director->isMainThread());
        delivered.push_back(texture);
    };

    m_cache->addImageAsync("red.png", record);
    // The callback has run before addImageAsync returned, with no frame in between.
    ASSERT_EQ(1u, delivered.size());
    EXPECT_EQ(cached, delivered[0]);

    m_cache->addImageAsync("missing.png", record);
    ASSERT_EQ(2u, delivered.size());
    EXPECT_EQ(nullptr, delivered[1]);

    // None of these is cached and the files exist, so their callbacks have to wait, the one for
    // the undecodable file included.
    m_cache->addImageAsync("blue.jpg", record);
    m_cache->addImageAsync("blue.jpg", record);
    m_cache->addImageAsync("broken.png", record);
    EXPECT_EQ(2u, delivered.size());
    m_cache->waitForAsyncDecodes();
    EXPECT_EQ(2u, delivered.size());  // decoded, but handed over only in a frame
    m_director->runFrames(1);
    // Two immediate deliveries and three from this frame, in the order asked for. The assertion
    // stops the test before the indexes below could run past the end.
    ASSERT_EQ(5u, delivered.size());
    engine::Texture2D* blue = m_cache->getTextureForKey("blue.jpg");
    ASSERT_NE(nullptr, blue);
    EXPECT_EQ(blue, delivered[2]);
    EXPECT_EQ(blue, delivered[3]);  // the second load found the first one's texture
    EXPECT_EQ(nullptr, delivered[4]);
    EXPECT_EQ(engine::Size(16, 24), blue->getContentSize());
}

TEST_F(Textures, AFileOnItsWayIsDecodedOnceAndEachOfItsCallbacksRunsInTurn) {
    std::vector<std::string> delivered;
    // Builds a callback that knows which request it belongs to: the name is copied, the list is
    // shared by reference.
    auto record = [&](const char* name) {
        return [&delivered, name](engine::Texture2D* texture) {
            delivered.push_back(std::string(name) + (texture != nullptr ? "" : " null"));
        };
    };
    m_cache->addImageAsync("blue.jpg", record("first"));
    m_cache->addImageAsync("red.png", record("red"));
    m_cache->addImageAsync(m_dir + "blue.jpg", record("second"));  // the same file by its path
    m_cache->addImageAsync("broken.png", record("broken"));
    m_cache->addImageAsync("broken.png", record("broken again"));
    m_cache->waitForAsyncDecodes();
    // one decode, and one hand-over, a file
    EXPECT_EQ(3u, m_director->getScheduler()->pendingMainThreadFunctions());
    m_director->runFrames(1);
    // Callbacks are grouped by file, files in the order first asked for: "second" was requested
    // after "red" but runs right behind "first", because both wait for blue.jpg. A failed decode
    // still calls back each of its two requests, with null.
    EXPECT_EQ(delivered, (std::vector<std::string>{"first", "second", "red", "broken null",
                                                   "broken again null"}));

    // once handed over, a file is asked for again as any other
    m_cache->addImageAsync("broken.png", record("broken later"));
    m_cache->waitForAsyncDecodes();
    m_director->runFrames(1);
    // The failure leaves nothing behind that would swallow a new request for the same file.
    EXPECT_EQ(delivered.back(), "broken later null");
}

TEST_F(Textures, ASheetTakesAnExplicitTextureAndItsFramesGoWithTheFile) {
    // No file elsewhere.png is written, so the load below succeeds only if the texture passed in
    // is used in place of the sheet's own name.
    writeSheet("sheet.plist", "elsewhere.png");
    engine::Texture2D* red = m_cache->addImage("red.png");
    ASSERT_TRUE(m_frames->addSpriteFramesWithFile("sheet.plist", red));
    engine::SpriteFrame* frame = m_frames->getSpriteFrameByName("left.png");
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(red, frame->getTexture());
    // A null texture is an error; it does not fall back to the name in the sheet.
    EXPECT_FALSE(m_frames->addSpriteFramesWithFile("sheet.plist", nullptr));

    ASSERT_TRUE(m_frames->addSpriteFramesWithFile("sheet.plist", "blue.jpg"));
    // The sheet was loaded a second time with another texture, and the frame of the same name now
    // shows the new one.
    engine::SpriteFrame* byName = m_frames->getSpriteFrameByName("left.png");
    ASSERT_NE(nullptr, byName);
    ASSERT_NE(nullptr, byName->getTexture());
    EXPECT_EQ(m_dir + "blue.jpg", byName->getTexture()->getPath());

    m_frames->removeSpriteFramesFromFile("sheet.plist");
    EXPECT_EQ(nullptr, m_frames->getSpriteFrameByName("left.png"));
}

TEST_F(Textures, ASpriteShowsATextureAndTakesTheSizeOfANewOne) {
    engine::Sprite* sprite = engine::Sprite::create("red.png");
    ASSERT_NE(nullptr, sprite);
    // The sprite loads through the cache, so both hold the same object and not two copies of the
    // picture.
    EXPECT_EQ(m_cache->getTextureForKey("red.png"), sprite->getTexture());
    EXPECT_EQ(engine::Size(40, 20), sprite->getContentSize());

    EXPECT_TRUE(sprite->setTexture("blue.jpg"));
    EXPECT_EQ(engine::Size(16, 24), sprite->getContentSize());
    // A failed change reports false and leaves the sprite at the size of the texture it had.
    EXPECT_FALSE(sprite->setTexture("missing.png"));
    EXPECT_EQ(engine::Size(16, 24), sprite->getContentSize());

    engine::Sprite* fromTexture = engine::Sprite::createWithTexture(m_cache->addImage("red.png"));
    ASSERT_NE(nullptr, fromTexture);
    EXPECT_EQ(engine::Size(40, 20), fromTexture->getContentSize());
    EXPECT_EQ(nullptr, engine::Sprite::createWithTexture(nullptr));

    sprite->setOpacity(100);
    sprite->setColor({10, 20, 30});
    EXPECT_EQ(100, sprite->getOpacity());
    EXPECT_EQ((engine::Color3B{10, 20, 30}), sprite->getColor());
}

TEST_F(Textures, ANineSliceKeepsTheSizeItIsGiven) {
    engine::Scale9Sprite* slice = engine::Scale9Sprite::create("red.png");
    ASSERT_NE(nullptr, slice);
    EXPECT_EQ(engine::Size(40, 20), slice->getContentSize());
    // Without insets of its own, a slice takes the middle third of its texture each way: 40 / 3 by
    // 20 / 3, starting at the same distances.
    EXPECT_EQ(engine::Rect(40.0f / 3, 20.0f / 3, 40.0f / 3, 20.0f / 3), slice->getCapInsets());
    slice->setContentSize({300, 90});
    // A plain sprite would now become 16 x 24; the slice stays at the size set above.
    slice->setTexture(m_cache->addImage("blue.jpg"));
    EXPECT_EQ(engine::Size(300, 90), slice->getContentSize());
    slice->setCapInsets({2, 2, 4, 4});
    EXPECT_EQ(engine::Rect(2, 2, 4, 4), slice->getCapInsets());
    EXPECT_EQ(nullptr, engine::Scale9Sprite::create("missing.png"));
}

TEST_F(Textures, ProgramsAreBuiltFromTheirSourcesAndCachedByKey) {
    std::ofstream(m_dir + "UserHead.vert") << "attribute vec4 a_position;";
    std::ofstream(m_dir + "UserHead.frag") << "void main() {}";
    std::ofstream(m_dir + "Plain.frag") << "void main() {}";
    auto* cache = engine::ShaderProgramCache::getInstance();
    // The fixture does not empty the program cache, so this relies on the key being removed again
    // at the end of the test.
    EXPECT_EQ(nullptr, cache->getProgram("UserHead"));

    engine::ShaderProgram* head =
        engine::ShaderProgram::createWithFilenames("UserHead.vert", "UserHead.frag");
    ASSERT_NE(nullptr, head);
    EXPECT_EQ("void main() {}", head->getFragmentSource());
    // The effect follows the fragment file's name and not its text: Plain.frag holds the same
    // source as UserHead.frag and shares its vertex file, yet yields None. Renaming a shader file
    // therefore changes what is drawn.
    EXPECT_EQ(engine::ShaderEffect::RoundMask, head->getEffect());
    engine::ShaderProgram* plain =
        engine::ShaderProgram::createWithFilenames("UserHead.vert", "Plain.frag");
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(engine::ShaderEffect::None, plain->getEffect());
    // a missing source fails the build
    EXPECT_EQ(nullptr, engine::ShaderProgram::createWithFilenames("UserHead.vert", "No.frag"));

    cache->addProgram(head, "UserHead");
    m_director->runFrames(1);  // the program now lives by the cache alone
    EXPECT_EQ(head, cache->getProgram("UserHead"));

    engine::Sprite* sprite = engine::Sprite::create("red.png");
    sprite->setProgramState(engine::ProgramState::create(cache->getProgram("UserHead")));
    ASSERT_NE(nullptr, sprite->getProgramState());
    EXPECT_EQ(engine::ShaderEffect::RoundMask, sprite->getProgramState()->getEffect());
    // The sprite's program state was made from this program, so taking it out of the cache is the
    // point at which only that state still needs it.
    cache->removeProgram("UserHead");
    EXPECT_EQ(nullptr, cache->getProgram("UserHead"));
    // the sprite's state keeps its program
    EXPECT_EQ(head, sprite->getProgramState()->getProgram());
}

// Rows of 16-bit samples, big-endian as PNG keeps them.
std::vector<uint8_t> samples16(std::initializer_list<uint16_t> values) {
    std::vector<uint8_t> row;
    for (uint16_t value : values) {
        // High byte first: 0x4080 becomes 0x40, 0x80.
        row.push_back(static_cast<uint8_t>(value >> 8));
        row.push_back(static_cast<uint8_t>(value & 0xFF));
    }
    return row;
}

struct PngCase {
    const char* name;
    enginetest::PngFixture fixture;
    // straight RGBA of the first pixels of the first row, as another decoder gives them
    std::vector<uint32_t> expected;
};

std::vector<PngCase> pngCases() {
    using enginetest::PngFixture;
    std::vector<PngCase> cases;
    auto add = [&](const char* name, PngFixture fixture, std::vector<uint32_t> expected) {
        // The height always comes from the rows, so a case sets just its width and the two cannot
        // disagree. The fixture is passed by value, which lets the caller change f and add it
        // again.
        fixture.height = static_cast<int>(fixture.rows.size());
        cases.push_back({name, std::move(fixture), std::move(expected)});
    };
    // One fixture is reused for the cases. It has to be reset before each new picture, or a
    // palette, colour key or gamma from the case before would leak into the next.
    PngFixture f;
    // 16-bit samples are what they say (0x8080 is 128 of 255), gamma chunk or none
    f = {};
    f.width = 2;
    f.colourType = PNG_COLOR_TYPE_RGB;
    f.bitDepth = 16;
    f.rows = {samples16({0x8080, 0x4040, 0xFFFF, 0x0000, 0x2020, 0xC0C0})};
    add("rgb16", f, {0x8040FFFF, 0x0020C0FF});
    // Left without a reset on purpose: the same picture with just a gamma chunk added must decode
    // to the same values.
    f.gamma = 1 / 2.2;
    add("rgb16 with gAMA", f, {0x8040FFFF, 0x0020C0FF});
    f = {};
    f.width = 2;
    f.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    f.bitDepth = 16;
    // Three colour samples and an alpha for each pixel; the second pixel is pure red at alpha
    // 0x8080, which comes out as 0x80.
    f.rows = {samples16({0x8080, 0x4040, 0xFFFF, 0xFFFF, 0xFFFF, 0x0000, 0x0000, 0x8080})};
    add("rgba16", f, {0x8040FFFF, 0xFF000080});
    f = {};
    f.width = 2;
    f.colourType = PNG_COLOR_TYPE_GRAY;
    f.bitDepth = 16;
    f.rows = {samples16({0x8080, 0xFFFF})};
    add("grey16", f, {0x808080FF, 0xFFFFFFFF});
    f = {};
    f.width = 2;
    f.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
    f.bitDepth = 16;
    f.rows = {samples16({0x4040, 0xFFFF, 0xFFFF, 0x8080})};
    add("grey-alpha16", f, {0x404040FF, 0xFFFFFF80});
    f = {};
    f.width = 2;
    f.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
    f.bitDepth = 8;
    // 100 is 0x64 and 200 is 0xC8; the second pixel has alpha 128, or 0x80.
    f.rows = {{100, 255, 200, 128}};
    add("grey-alpha8", f, {0x646464FF, 0xC8C8C880});
    f = {};
    f.width = 8;
    f.colourType = PNG_COLOR_TYPE_GRAY;
    f.bitDepth = 1;
    // One bit a pixel, highest first: 0xA0 is 1010 0000, so white and black take turns over the
    // four pixels checked.
    f.rows = {{0xA0}};
    add("grey1", f, {0xFFFFFFFF, 0x000000FF, 0xFFFFFFFF, 0x000000FF});
    f = {};
    f.width = 2;
    f.colourType = PNG_COLOR_TYPE_GRAY;
    f.bitDepth = 4;
    // Two pixels in a byte, the high half first: 8 and 15. Four bits are stretched to eight by 17,
    // so 8 becomes 136, or 0x88, and 15 becomes 255.
    f.rows = {{0x8F}};
    add("grey4", f, {0x888888FF, 0xFFFFFFFF});
    f = {};
    f.width = 3;
    f.colourType = PNG_COLOR_TYPE_GRAY;
    f.bitDepth = 8;
    f.colourKey = true;
    // The pixel equal to the key becomes fully transparent, and its grey is lost with it because
    // colours are kept premultiplied. Its neighbour 8 stays opaque.
    f.key.gray = 7;
    f.rows = {{7, 8, 255}};
    add("grey8 with a transparent grey", f, {0x00000000, 0x080808FF, 0xFFFFFFFF});
    f = {};
    f.width = 2;
    f.colourType = PNG_COLOR_TYPE_RGB;
    f.bitDepth = 8;
    f.colourKey = true;
    f.key.red = 1;
    f.key.green = 2;
    f.key.blue = 3;
    // A pixel has to match the key in the three channels: 1, 2, 3 vanishes, while 1, 2, 4 differs
    // in blue alone and stays.
    f.rows = {{1, 2, 3, 1, 2, 4}};
    add("rgb8 with a transparent colour", f, {0x00000000, 0x010204FF});
    f = {};
    f.width = 3;
    f.colourType = PNG_COLOR_TYPE_PALETTE;
    f.bitDepth = 8;
    f.palette = {{10, 20, 30}, {200, 100, 50}, {0, 0, 255}};
    // One alpha for each palette entry: entry 1 is fully transparent and loses its colour, entry 2
    // is at 128.
    f.paletteAlpha = {255, 0, 128};
    f.rows = {{0, 1, 2}};
    add("palette8 with alpha", f, {0x0A141EFF, 0x00000000, 0x0000FF80});
    f = {};
    f.width = 4;
    f.colourType = PNG_COLOR_TYPE_PALETTE;
    f.bitDepth = 2;
    // No paletteAlpha is given, so the four entries decode as opaque.
    f.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
    f.rows = {{0x1B}};  // 0, 1, 2, 3
    add("palette2", f, {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0x090909FF});
    // interlaced: every pass lands where it belongs
    f = {};
    f.width = 9;
    f.colourType = PNG_COLOR_TYPE_RGB;
    f.bitDepth = 8;
    f.interlaced = true;
    // Each pixel tells its place: red is x * 20, green is y * 20, and blue is full on the
    // diagonal. The largest value, 8 * 20 = 160, still fits a byte, and a side of 9 reaches past
    // the 8 x 8 pattern in which interlacing repeats.
    for (int y = 0; y < 9; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < 9; ++x) {
            row.insert(row.end(), {uint8_t(x * 20), uint8_t(y * 20), uint8_t(x == y ? 255 : 0)});
        }
        f.rows.push_back(row);
    }
    // This case has to stay last, because the decoding test fetches it again with back().
    add("rgb8 interlaced", f, {0x0000FFFF, 0x140000FF, 0x280000FF});
    return cases;
}

TEST_F(Textures, EveryPngColourTypeAndDepthDecodesToTheValuesItHolds) {
    for (const PngCase& c : pngCases()) {
        SCOPED_TRACE(c.name);
        // The cases overwrite one file in turn, which works because decodeFile reads it afresh and
        // does not go through the texture cache.
        const std::string path = m_dir + "case.png";
        ASSERT_TRUE(enginetest::writePngFixture(path, c.fixture));
        std::optional<engine::Image> image = engine::Image::decodeFile(path);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(c.fixture.width, image->width);
        EXPECT_EQ(c.fixture.height, image->height);
        // Only the listed pixels are compared, all in row 0: grey1 is 8 wide but names 4.
        for (size_t x = 0; x < c.expected.size(); ++x) {
            const uint32_t got = image->straightRgbaAt(static_cast<int>(x), 0);
            // a half-transparent pixel is kept premultiplied: its colour is exact to a step
            const bool partial = (c.expected[x] & 0xFF) != 0xFF && (c.expected[x] & 0xFF) != 0;
            // Red to alpha. A grey of 200 at alpha 128 is stored as 100 and comes back as 199,
            // hence a tolerance of 2 for partial pixels and none for the others.
            for (int shift : {24, 16, 8, 0}) {
                EXPECT_NEAR(int((c.expected[x] >> shift) & 0xFF), int((got >> shift) & 0xFF),
                            partial ? 2 : 0)
                    << "pixel " << x << " byte " << shift / 8;
            }
        }
    }
    // the interlaced picture, further in
    const PngCase interlaced = pngCases().back();
    ASSERT_TRUE(enginetest::writePngFixture(m_dir + "case.png", interlaced.fixture));
    std::optional<engine::Image> image = engine::Image::decodeFile(m_dir + "case.png");
    ASSERT_TRUE(image.has_value());
    // Row 8 and column 5 give green 160, or 0xA0, and red 100, or 0x64. Pixel (8, 8) below lies on
    // the diagonal and so has full blue as well.
    EXPECT_EQ(0x64A000FFu, image->straightRgbaAt(5, 8));
    EXPECT_EQ(0xA0A0FFFFu, image->straightRgbaAt(8, 8));
    EXPECT_EQ(0x78A000FFu, image->straightRgbaAt(6, 8));
}

TEST_F(Textures, CmykAndYcckJpegsDecodeAsOtherDecodersShowThem) {
    // cyan 0, magenta 128, yellow 255, black 64: what is left of white paper
    const uint8_t ink[4] = {0, 128, 255, 64};
    // Each ink leaves 255 less its own amount, and black scales what remains by 191 / 255. Cyan 0
    // gives red 191, magenta 128 gives 127 * 191 / 255 = 95, and full yellow leaves no blue.
    const int red = 255 * 191 / 255;
    const int green = 127 * 191 / 255;
    const int blue = 0;
    for (enginetest::InkJpeg kind : {enginetest::InkJpeg::PlainCmyk, enginetest::InkJpeg::AdobeCmyk,
                                     enginetest::InkJpeg::AdobeYcck}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const std::string path = m_dir + "ink.jpg";
        // The three kinds store the same ink mix in different ways, so one expected colour serves
        // them; a decoder that missed the inversion would fail on the Adobe kinds.
        ASSERT_TRUE(enginetest::writeInkJpeg(path, 16, 8, kind, ink));
        std::optional<engine::Image> image = engine::Image::decodeFile(path);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(16, image->width);
        EXPECT_EQ(8, image->height);
        const uint32_t pixel = image->straightRgbaAt(8, 4);
        EXPECT_NEAR(red, int(pixel >> 24), 4);
        EXPECT_NEAR(green, int((pixel >> 16) & 0xFF), 4);
        EXPECT_NEAR(blue, int((pixel >> 8) & 0xFF), 4);
        // An ink JPEG carries no alpha, so the pixel has to be exactly opaque despite the lossy
        // colours.
        EXPECT_EQ(0xFFu, pixel & 0xFF);
    }
}

// A picture of one colour, written a row at a time: large ones cost little to make.
bool writeLargePng(const std::string& path, int width, int height) {
    enginetest::PngFixture fixture;
    fixture.width = width;
    fixture.height = height;
    // One byte a pixel in the file's rows, against four once decoded: 4096 x 2048 takes 8 MB here
    // and 32 MB as an image.
    fixture.colourType = PNG_COLOR_TYPE_GRAY;
    fixture.rows.assign(static_cast<size_t>(height), std::vector<uint8_t>(width, 90));
    return enginetest::writePngFixture(path, fixture);
}

TEST_F(Textures, APictureLargerThanAPhoneTakesIsRefusedAndOneAtTheLimitDecodes) {
    // 2896 squared is 8,386,816 pixels, just under the 8,388,608 of 4096 x 2048, and 2897 squared
    // is 8,392,609, just over. The 4097 cases hold very few pixels and fail on their side alone,
    // 4096 x 2049 on its area alone.
    struct Case {
        int width;
        int height;
        bool decodes;
    };
    // 4096 on a side, 32 MB of pixels: 4096 x 2048 is the largest of its shape
    for (const Case& c : {Case{4096, 2048, true}, Case{2048, 4096, true}, Case{2896, 2896, true},
                          Case{4096, 2049, false}, Case{4097, 1, false}, Case{1, 4097, false},
                          Case{2897, 2897, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ASSERT_TRUE(writeLargePng(m_dir + "large.png", c.width, c.height));
        std::optional<engine::Image> image = engine::Image::decodeFile(m_dir + "large.png");
        EXPECT_EQ(c.decodes, image.has_value());
    }
    // the cover from the service that declared 8192 x 4096 comes to nothing, in the cache too
    const std::string fetched = m_files->getWritablePath();
    ASSERT_TRUE(writeLargePng(fetched + "cover.png", 8192, 4096));
    EXPECT_EQ(nullptr, m_cache->addImage(fetched + "cover.png"));
    // The result starts as null and is expected to stay null, so this flag is what tells a
    // callback with null from no callback.
    bool called = false;
    engine::Texture2D* loaded = nullptr;
    m_cache->addImageAsync(fetched + "cover.png", [&](engine::Texture2D* texture) {
        called = true;
        loaded = texture;
    });
    m_cache->waitForAsyncDecodes();
    m_director->runFrames(1);
    EXPECT_TRUE(called);
    EXPECT_EQ(nullptr, loaded);
}

TEST_F(Textures, APictureTheAppFetchedHasTighterLimitsThanOneItShips) {
    // 2048 on a side and 16 MB for what lies in the writable folder; the same picture shipped
    // with the app decodes
    const std::string fetched = m_files->getWritablePath();
    // 2048 x 2048 at four bytes a pixel is exactly 16 MB, the edge of both limits. The two cases
    // with 2049 have little area and test one side each, and 120 x 160 is a plain small picture.
    struct Case {
        int width;
        int height;
        bool decodes;
    };
    for (const Case& c : {Case{2048, 2048, true}, Case{2049, 16, false}, Case{16, 2049, false},
                          Case{120, 160, true}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // The size is part of the name, so each case has its own cache entry; under a shared name
        // the first texture would answer for the later ones.
        const std::string name =
            "fetched" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".png";
        ASSERT_TRUE(writeLargePng(fetched + name, c.width, c.height));
        ASSERT_TRUE(writeLargePng(m_dir + name, c.width, c.height));
        EXPECT_EQ(c.decodes, m_cache->addImage(fetched + name) != nullptr);
        // The copy outside the writable folder loads in each case, those with a side of 2049
        // included, so it is the folder that decides in the cache.
        EXPECT_NE(nullptr, m_cache->addImage(m_dir + name));
        // decodeFile is told which limits to apply, where the cache picks them by the file's
        // place.
        EXPECT_EQ(c.decodes,
                  engine::Image::decodeFile(fetched + name, engine::Image::kFetched).has_value());
    }
    std::vector<engine::Texture2D*> loaded;
    for (const char* name : {"fetched2049x16.png", "fetched120x160.png"}) {
        // The loop above left the small picture in the cache; without the removal its callback
        // would come at once, with no decoding.
        m_cache->removeTextureForKey(fetched + name);
        m_cache->addImageAsync(fetched + name,
                               [&](engine::Texture2D* texture) { loaded.push_back(texture); });
    }
    m_cache->waitForAsyncDecodes();
    m_director->runFrames(1);
    ASSERT_EQ(2u, loaded.size());
    // Callbacks come in the order of the requests, so the refused picture is first, delivered as
    // null, and does not hold up the second.
    EXPECT_EQ(nullptr, loaded[0]);
    ASSERT_NE(nullptr, loaded[1]);
    EXPECT_EQ(engine::Size(120, 160), loaded[1]->getContentSize());
}

TEST_F(Textures, SheetFramesOfImpossibleNumbersAreRefusedWhenTheSheetIsRead) {
    struct Case {
        const char* frame;
        const char* rotated;
        const char* sourceSize;
        bool kept;
    };
    // The frame at x 4000 is kept although red.png is just 40 x 20: the numbers are held against
    // fixed limits, not against the real texture. 4090 + 20 = 4110 is past the 4096 a picture may
    // have on a side. nan needs a check of its own, since it is neither below nor above a bound.
    const Case cases[] = {
        {"{{0,0},{20,20}}", "false", "{20,20}", true},
        {"{{4000,0},{20,96}}", "true", "{96,20}", true},
        {"{{nan,0},{20,20}}", "false", "{20,20}", false},
        {"{{0,0},{inf,20}}", "false", "{20,20}", false},
        {"{{0,0},{20,20}}", "false", "{20,-inf}", false},
        {"{{0,0},{1e9,20}}", "true", "{20,20}", false},
        {"{{0,0},{30000,30000}}", "true", "{30000,30000}", false},
        {"{{0,0},{-5,20}}", "false", "{20,20}", false},
        {"{{4090,0},{20,20}}", "false", "{20,20}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        // The file is written anew for each case, and the temporary stream closes at the end of
        // the statement, so the sheet is complete before it is read.
        std::ofstream(m_dir + "odd.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<plist version=\"1.0\"><dict><key>frames</key><dict>"
               "<key>odd.png</key><dict><key>frame</key><string>"
            << c.frame << "</string><key>offset</key><string>{0,0}</string><key>rotated</key><"
            << c.rotated << "/><key>sourceSize</key><string>" << c.sourceSize
            << "</string></dict></dict><key>metadata</key><dict><key>format</key>"
               "<integer>2</integer><key>textureFileName</key><string>red.png</string>"
               "</dict></dict></plist>\n";
        // A refused frame does not fail the sheet: the load succeeds even when its single frame is
        // left out.
        ASSERT_TRUE(m_frames->addSpriteFramesWithFile("odd.plist"));
        EXPECT_EQ(c.kept, m_frames->getSpriteFrameByName("odd.png") != nullptr);
        // Without this a frame kept in one case would still be found in the next and hide a
        // refusal.
        m_frames->removeSpriteFramesFromFile("odd.plist");
    }
}

}  // namespace
