/*
 * Checks the sample data at three levels: the picture and sound files on disk, the catalogues
 * built over them, and a service answering from a catalogue of 20000 cards. The file checks parse
 * the PNG and MP3 bytes themselves, so a file that merely exists or has the right ending does not
 * pass. The larger and the reduced catalogues are both derived from the sample one, which is why
 * those tests build it first and compare against it.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "ServiceFixture.h"
#include "service/SampleData.h"

namespace {

using servicetest::Reply;
using servicetest::ServiceFixture;

// A file that can't be opened gives an empty string and no error, so callers must treat empty as
// failure. Binary mode keeps the bytes unchanged on platforms that translate line ends.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
    auto b = [&](std::size_t i) {
        // The cast to unsigned char comes first: where char is signed, a byte such as 0x89 would
        // otherwise widen to 0xffffff89 and spoil the other bytes. As an example, 00 00 01 02
        // reads as 258.
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i]));
    };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

// Checks the chunks' CRCs and inflates the pixels with zlib; "" when the picture is sound.
std::string pngProblem(const std::string& png) {
    if (png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) {
        return "no PNG signature";
    }
    std::size_t at = 8;
    std::uint32_t width = 0, height = 0;
    std::string compressed;
    bool ended = false;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so 12 bytes is the
    // smallest one. The loop stops at IEND and doesn't look at what follows.
    while (at + 12 <= png.size() && !ended) {
        std::uint32_t length = bigEndian(png, at);
        std::string type = png.substr(at + 4, 4);
        // Must come before the CRC is computed, since the length is taken from the file and both
        // the CRC and the data are read at offsets based on it.
        if (at + 12 + length > png.size()) {
            return "chunk runs past the end";
        }
        // The CRC covers the type and the data but not the length field, hence the start at +4 and
        // the 4 extra bytes.
        uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4);
        if (crc != bigEndian(png, at + 8 + length)) {
            return "bad CRC in " + type;
        }
        if (type == "IHDR") {
            width = bigEndian(png, at + 8);
            height = bigEndian(png, at + 12);
        } else if (type == "IDAT") {
            // The picture data may be split over several IDAT chunks that form one zlib stream, so
            // they are joined before inflating.
            compressed += png.substr(at + 8, length);
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    if (!ended || width == 0 || height == 0) {
        return "missing IHDR or IEND";
    }
    // Each row is one filter byte plus three bytes per pixel, so a 2 by 2 picture needs 2 * (1 +
    // 6) = 14 bytes. This holds for 8-bit RGB without interlacing; other kinds of PNG would be
    // reported as wrong.
    uLongf expected = static_cast<uLongf>(height) * (1 + 3 * width);
    // The spare byte lets a stream that is one byte too long inflate and then fail the size
    // comparison. A longer one doesn't fit and is reported as not inflating.
    std::string pixels(expected + 1, '\0');
    uLongf size = pixels.size();
    if (uncompress(reinterpret_cast<Bytef*>(pixels.data()), &size,
                   reinterpret_cast<const Bytef*>(compressed.data()), compressed.size()) != Z_OK) {
        return "IDAT does not inflate";
    }
    return size == expected ? "" : "wrong pixel count";
}

// Looks only at the first frame header, after skipping an ID3 tag if there is one; the sound
// itself is not decoded.
bool looksLikeMp3(const std::string& bytes) {
    std::size_t at = 0;
    if (bytes.compare(0, 3, "ID3") == 0 && bytes.size() > 10) {
        // The tag size is stored with seven bits per byte and leaves out the 10-byte header. Size
        // bytes 00 00 02 01 give 2 * 128 + 1 = 257, so the frame is expected at 267.
        at = 10 + ((bytes[6] & 0x7f) << 21 | (bytes[7] & 0x7f) << 14 | (bytes[8] & 0x7f) << 7 |
                   (bytes[9] & 0x7f));
    }
    if (bytes.size() < at + 4) {
        return false;
    }
    auto b0 = static_cast<unsigned char>(bytes[at]);
    auto b1 = static_cast<unsigned char>(bytes[at + 1]);
    // A frame starts with eleven set bits, and the two layer bits are 01 for layer III. With ff
    // fb, fb & e0 is e0 and (fb >> 1) & 3 is 1, so it passes.
    return b0 == 0xff && (b1 & 0xe0) == 0xe0 && ((b1 >> 1) & 0x3) == 0x1;  // layer III
}

TEST(GeneratedAssets, AreRealPicturesAndSounds) {
    std::vector<std::string> paths = service::sampleFilePaths();
    ASSERT_FALSE(paths.empty());
    for (const std::string& path : paths) {
        std::string bytes = readFile(std::string(assetgen::kServiceFilesDir) + path);
        ASSERT_FALSE(bytes.empty()) << path;
        // Whatever does not end in .png is taken to be a sound, so a new kind of sample file needs
        // its own branch here.
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0) {
            EXPECT_EQ("", pngProblem(bytes)) << path;
        } else {
            EXPECT_TRUE(looksLikeMp3(bytes)) << path;
        }
    }
    for (const char* sound : {"audio/scan.mp3", "audio/offlineTips.mp3"}) {
        EXPECT_TRUE(looksLikeMp3(readFile(std::string(assetgen::kAppAssetsDir) + sound))) << sound;
    }
}

TEST(SampleCatalogue, CoversTheShownGroupsWithCoversAndOneToFourAudios) {
    std::vector<std::string> missing;
    service::Catalogue catalogue = service::sampleCatalogue(assetgen::kServiceFilesDir, &missing);
    EXPECT_TRUE(missing.empty());
    ASSERT_EQ(9u, catalogue.groups().size());

    std::size_t shownCards = 0;
    // Shared by all the groups, so an audio path used twice is caught even when the two cards are
    // in different groups.
    std::set<std::string> paths;
    for (std::size_t g = 0; g < service::kShownGroupCount; ++g) {
        auto cards = catalogue.cardsOf(service::knownGroupIds()[g]);
        EXPECT_FALSE(cards.empty()) << service::knownGroupIds()[g];
        for (const service::Card* card : cards) {
            ASSERT_TRUE(card->cover.has_value()) << card->id;
            EXPECT_EQ(32u, card->cover->md5.size());
            EXPECT_GE(card->audioCount(), 1u) << card->id;
            EXPECT_LE(card->audioCount(), 4u) << card->id;
            EXPECT_GT(card->rfid, 0);
            EXPECT_LE(card->rfid, 0xffff) << "the reader sends two bytes";
            for (const auto& audio : card->audios) {
                EXPECT_TRUE(paths.insert(audio.path).second) << "each audio its own file";
            }
        }
        shownCards += cards.size();
    }
    EXPECT_GE(shownCards, 40u);
}

TEST(LargeCatalogue, HoldsTwentyThousandCardsOnTheSampleFiles) {
    service::Catalogue sample = service::sampleCatalogue(assetgen::kServiceFilesDir);
    service::Catalogue large = service::largeCatalogue(20000, sample);
    ASSERT_EQ(20000u, large.cards().size());
    std::size_t total = 0;
    for (std::size_t g = 0; g < service::kShownGroupCount; ++g) {
        // The sum must equal the whole catalogue, so without a group count no card may land in a
        // group past the shown ones.
        total += large.cardsOf(service::knownGroupIds()[g]).size();
    }
    EXPECT_EQ(20000u, total);
    // Takes the first, one inner and the last number; together with the failed lookup of 20001
    // this pins the numbering to end at the card count.
    for (int rfid : {1, 777, 20000}) {
        const service::Card* card = large.findByRfid(rfid);
        ASSERT_NE(nullptr, card) << rfid;
        EXPECT_GE(card->audioCount(), 1u);
        EXPECT_LE(card->audioCount(), 4u);
        ASSERT_TRUE(card->cover.has_value());
        EXPECT_EQ(32u, card->cover->md5.size());
    }
    EXPECT_EQ(nullptr, large.findByRfid(20001));
}

TEST(LargeCatalogue, SpreadsOverAsManyGroupsAsAsked) {
    service::Catalogue sample = service::sampleCatalogue(assetgen::kServiceFilesDir);
    const std::size_t groups = service::knownGroupIds().size();
    service::Catalogue large = service::largeCatalogue(900, sample, groups);
    for (const std::string& group : service::knownGroupIds()) {
        // The spread must be exactly even: 900 cards over nine groups make 100 each.
        EXPECT_EQ(100u, large.cardsOf(group).size()) << group;
    }
}

TEST(SampleCatalogue, ALaterRunLeavesOutOnlyTheRetiringCards) {
    service::Catalogue sample = service::sampleCatalogue(assetgen::kServiceFilesDir);
    service::Catalogue later = service::withoutRetiringCards(sample);
    ASSERT_FALSE(service::retiringCardIds().empty());
    // The subtraction holds only if every retiring id names a card of the sample, with no id
    // listed twice.
    EXPECT_EQ(sample.cards().size() - service::retiringCardIds().size(), later.cards().size());
    for (const service::Card& card : sample.cards()) {
        const bool retiring =
            std::find(service::retiringCardIds().begin(), service::retiringCardIds().end(),
                      card.id) != service::retiringCardIds().end();
        // Comparing the two truths checks both directions: a retiring card must be gone and any
        // other must still be found. The lookup goes by rfid, so it relies on no two cards sharing
        // one.
        EXPECT_EQ(retiring, later.findByRfid(card.rfid) == nullptr) << card.id;
    }
    // Groups and batches must stay even if their cards retire.
    EXPECT_EQ(sample.groups().size(), later.groups().size());
    EXPECT_EQ(sample.batches().size(), later.batches().size());
}

using LargeCatalogueService = ServiceFixture;

TEST_F(LargeCatalogueService, ServesEveryCardOnceSet) {
    // Replaces the catalogue of a service that is already running, building the new one from the
    // one it holds.
    service().setCatalogue(service::largeCatalogue(20000, *service().catalogue()));
    std::string token = signIn();
    std::size_t listed = post("/api/card/res/list.do", {}, token).data().Size();
    for (std::size_t g = 1; g < service::kShownGroupCount; ++g) {
        listed += post("/api/card/app/list.do", {{"cardType", service::knownGroupIds()[g]}}, token)
                      .data()
                      .Size();
    }
    // The requests ask for no page, so each answer has to carry its whole group for the sum to
    // come out.
    EXPECT_EQ(20000u, listed);
    Reply card = post("/api/card/app/get.do", {{"RFID", "19998"}}, token);
    ASSERT_TRUE(card.success()) << card.body;
    // Following the address shows that a card made up for the large catalogue still points to a
    // file that can be fetched.
    std::string url = card.data()["audios"][0]["attUrl"].GetString();
    EXPECT_EQ(200, client().Get(url.c_str())->status);
}

}  // namespace
