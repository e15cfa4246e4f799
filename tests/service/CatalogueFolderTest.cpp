/*
 * Checks the loading of a card catalogue from a folder that holds catalogue.json, covers and
 * sounds. The first tests write small temporary folders, load them, break one thing at a time and
 * compare the error text, and they also check what the service does with a good and with a faulty
 * folder. The later ones take the sample folder, compare it with the catalogue built in code, and
 * look for pictures or sounds used twice. The last test decodes the sounds and compares their
 * length with newly made speech, so it needs the lame command and the speech synthesizer on the
 * machine.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "SpeechSynth.h"
#include "assetgen/AssetPaths.h"
#include "service/CatalogueFolder.h"
#include "service/CatalogueManifest.h"
#include "service/FileFolder.h"
#include "service/LocalService.h"
#include "service/SampleData.h"
#include "support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

// Opened as binary so that digests and sizes match the bytes on disk. A file that cannot be opened
// gives an empty string and no error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The folders are made first because ofstream does not create them. The stream is a temporary, so
// the file is closed and complete when the statement ends.
void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Real files are needed, because the loader looks at the contents: it refuses a cover that is no
// PNG or JPEG and a sound that is no MP3.
const std::string kPng = readFile(std::string(assetgen::kServiceFilesDir) + "covers/animal-01.png");
const std::string kMp3 =
    readFile(std::string(assetgen::kServiceFilesDir) + "audio/animal-01-desc1.mp3");

// A folder holding `manifest` and two cards' good files.
std::string folderWith(const std::string& manifest) {
    const std::string folder = testsupport::makeTempDir("catalogue");
    writeFile(fs::path(folder) / "catalogue.json", manifest);
    writeFile(fs::path(folder) / "covers/a.png", kPng);
    // The added byte gives the second card's files another digest, while they still pass as a
    // picture and a sound. The service test uses it to tell which file was served.
    writeFile(fs::path(folder) / "covers/b.png", kPng + "b");
    writeFile(fs::path(folder) / "audio/a.mp3", kMp3);
    writeFile(fs::path(folder) / "audio/b.mp3", kMp3 + "b");
    return folder;
}

// Two good cards whose parts the cases replace.
std::string manifestOf(const std::string& groups, const std::string& firstCard,
                       const std::string& secondCard, const std::string& extra = "") {
    return "{\"groups\": " + groups + ", \"cards\": [" + firstCard + ", " + secondCard + "]" +
           extra + "}";
}
const std::string kGroups = R"([{"id": "animal", "description": "动物"}, {"id": "ABC"}])";
// The first card gives the optional fields of an audio and the second leaves them out. The fault
// cases search these texts for exact pieces, spaces included, so a change here has to be made
// there as well.
const std::string kCardA =
    R"({"id": "a", "group": "animal", "name": "猫", "rfid": 41, "cover": "covers/a.png",
        "audios": [{"file": "audio/a.mp3", "kind": "desc", "text": "猫。", "language": "zh"}]})";
const std::string kCardB =
    R"({"id": "b", "group": "ABC", "name": "B", "rfid": 104, "cover": "covers/b.png",
        "audios": [{"file": "audio/b.mp3"}]})";

TEST(CatalogueFolder, ReadsAManifestWithItsFilesDigests) {
    const std::string folder = folderWith(manifestOf(kGroups, kCardA, kCardB));
    std::string error;
    std::optional<service::Catalogue> catalogue = service::CatalogueFolder::load(folder, &error);
    ASSERT_TRUE(catalogue) << error;
    ASSERT_EQ(2u, catalogue->cards().size());
    const service::Card* a = catalogue->findByRfid(41);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ("猫", a->name);
    // The manifest holds no digests. They are worked out from the files while loading, so the test
    // computes them again from the same bytes.
    EXPECT_EQ(service::md5Hex(kPng), a->cover->md5);
    // The kind "desc" puts this sound among the descriptions. The second card's audio names no
    // kind and lands in audios.
    ASSERT_EQ(1u, a->descAudios.size());
    EXPECT_EQ(service::md5Hex(kMp3), a->descAudios[0].md5);
    EXPECT_EQ(kMp3.size(), a->descAudios[0].size);
    EXPECT_EQ("猫。", a->descAudios[0].text);
    const service::Card* b = catalogue->findByRfid(104);
    ASSERT_NE(nullptr, b);
    ASSERT_EQ(1u, b->audios.size());
    // no batches: one usable batch holds every card
    ASSERT_EQ(1u, catalogue->batches().size());
    EXPECT_TRUE(catalogue->batches()[0].usable);
    EXPECT_EQ(catalogue->batches()[0].batchId, b->batchId);
}

// Every fault names the manifest, the field and what is wrong with it.
TEST(CatalogueFolder, EachFaultOfTheManifestOrItsFilesNamesTheFieldAndLoadsNothing) {
    struct Case {
        std::string name;
        std::string manifest;  // empty: no manifest at all
        std::string said;      // after "<folder>/catalogue.json: "
        // Damages the folder after its good files are written. It stays null where the manifest
        // text alone is at fault.
        std::function<void(const fs::path&)> spoil = nullptr;
    };
    // Changes the first occurrence and leaves the caller's text alone. The searched text must be
    // there: otherwise find gives npos and replace throws, and the test ends before a case has
    // run.
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // The text that the first test loads without an error, so a failure below comes from the one
    // thing its case changes.
    const std::string good = manifestOf(kGroups, kCardA, kCardB);
    // Indexes in the messages count from 0, so cards[1] is the card "b". Giving it the tag 41, for
    // example, clashes with cards[0], and the message names both. The forty nested arrays are well
    // formed, yet they are refused as "not JSON" for their depth. The last case appends kMaxBytes
    // spaces, which JSON ignores, so that the size alone is at fault.
    const Case cases[] = {
        {"no manifest", "", "there is no such file"},
        {"not JSON", "{\"groups\": [", "not JSON"},
        {"not an object", "[]", "not a JSON object"},
        {"too deep", std::string(40, '[') + std::string(40, ']'), "not JSON"},
        {"no groups", "{\"cards\": []}", "groups: missing"},
        {"unknown group", manifestOf(R"([{"id": "dinosaurs"}])", kCardA, kCardB),
         "groups[0].id: \"dinosaurs\" is not a group the app knows"},
        {"group twice", manifestOf(R"([{"id": "animal"}, {"id": "animal"}])", kCardA, kCardB),
         "groups[1].id: \"animal\" is listed twice"},
        {"card of a group not listed", manifestOf(R"([{"id": "animal"}])", kCardA, kCardB),
         "cards[1].group: \"ABC\" is not in \"groups\""},
        {"a misspelt field", replaced(good, "\"rfid\": 104", "\"rifd\": 104"),
         "cards[1].rifd: not a field here"},
        {"no name", replaced(good, "\"name\": \"B\", ", ""), "cards[1].name: missing"},
        {"name not a text", replaced(good, "\"name\": \"B\"", "\"name\": 2"),
         "cards[1].name: not a text"},
        {"no tag number", replaced(good, "\"rfid\": 104, ", ""), "cards[1].rfid: missing"},
        {"tag number a text", replaced(good, "\"rfid\": 104", "\"rfid\": \"104\""),
         "cards[1].rfid: not a whole number from 1 to 65535"},
        {"tag number too large", replaced(good, "\"rfid\": 104", "\"rfid\": 70000"),
         "cards[1].rfid: not a whole number from 1 to 65535"},
        {"duplicate tag number", replaced(good, "\"rfid\": 104", "\"rfid\": 41"),
         "cards[1].rfid: 41 is already the tag number of cards[0] (\"a\")"},
        {"duplicate id", replaced(good, "\"id\": \"b\"", "\"id\": \"a\""),
         "cards[1].id: \"a\" is already the id of cards[0]"},
        {"id with a slash", replaced(good, "\"id\": \"b\"", "\"id\": \"b/c\""),
         "cards[1].id: \"b/c\" holds more than letters"},
        {"cover outside the folder", replaced(good, "covers/b.png", "../b.png"),
         "cards[1].cover: \"../b.png\" is not a path inside the folder"},
        {"cover not a picture's name", replaced(good, "covers/b.png", "covers/b.gif"),
         "cards[1].cover: \"covers/b.gif\" does not end in .png or .jpg or .jpeg"},
        {"missing cover", good, "cards[1].cover: \"covers/b.png\": there is no such file",
         [](const fs::path& folder) { fs::remove(folder / "covers/b.png"); }},
        {"unreadable cover (a folder)", good, "cards[1].cover: \"covers/b.png\": it is not a file",
         [](const fs::path& folder) {
             // The file has to go before a folder can take its name. The path then exists, so the
             // message is "it is not a file" and not "there is no such file".
             fs::remove(folder / "covers/b.png");
             fs::create_directories(folder / "covers/b.png");
         }},
        {"cover not a picture", good, "cards[0].cover: \"covers/a.png\": it is not a PNG or JPEG",
         [](const fs::path& folder) { writeFile(folder / "covers/a.png", "GIF89a"); }},
        {"missing sound", good, "cards[1].audios[0].file: \"audio/b.mp3\": there is no such file",
         [](const fs::path& folder) { fs::remove(folder / "audio/b.mp3"); }},
        {"sound not an MP3", good, "cards[0].audios[0].file: \"audio/a.mp3\": it is not an MP3",
         [](const fs::path& folder) { writeFile(folder / "audio/a.mp3", "RIFF....WAVE"); }},
        {"no audios", replaced(good, "\"audios\": [{\"file\": \"audio/b.mp3\"}]", "\"audios\": []"),
         "cards[1].audios: empty"},
        {"a sound of another card", replaced(good, "audio/b.mp3", "audio/a.mp3"),
         "cards[1].audios[0].file: \"audio/a.mp3\" is already named by cards[0].audios[0].file"},
        {"a cover of another card", replaced(good, "covers/b.png", "covers/a.png"),
         "cards[1].cover: \"covers/a.png\" is already named by cards[0].cover"},
        {"unknown kind", replaced(good, "\"kind\": \"desc\"", "\"kind\": \"song\""),
         "cards[0].audios[0].kind: \"song\" is none of"},
        {"a first group's kind elsewhere",
         replaced(good, "{\"file\": \"audio/b.mp3\"}",
                  "{\"file\": \"audio/b.mp3\", \"kind\": \"pron\"}"),
         "cards[1].audios[0].kind: only the animal group's cards"},
        {"two pronunciations",
         replaced(replaced(good, "\"kind\": \"desc\"", "\"kind\": \"pron\""),
                  "\"text\": \"猫。\", \"language\": \"zh\"}",
                  "\"text\": \"猫。\", \"language\": \"zh\"}, {\"file\": \"audio/c.mp3\", "
                  "\"kind\": \"pron\"}"),
         "cards[0].audios[1].kind: a card has one \"pron\" audio at most"},
        {"unknown language", replaced(good, "\"language\": \"zh\"", "\"language\": \"fr\""),
         "cards[0].audios[0].language: \"fr\" is neither"},
        {"a batch not listed",
         replaced(good, "\"rfid\": 104,", "\"rfid\": 104, \"batch\": \"spring\","),
         "cards[1].batch: \"spring\" is not in \"batches\""},
        {"manifest too large", good + std::string(service::CatalogueManifest::kMaxBytes, ' '),
         "it is larger than 1 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = folderWith(c.manifest);
        // folderWith writes a file even for an empty text, and an empty manifest would be another
        // fault than a missing one.
        if (c.manifest.empty()) {
            fs::remove(fs::path(folder) / "catalogue.json");
        }
        if (c.spoil) {
            c.spoil(folder);
        }
        std::string error;
        EXPECT_FALSE(service::CatalogueFolder::load(folder, &error));
        const std::string manifest = service::CatalogueFolder::manifestPath(folder);
        // Position 0 means that the message begins with the manifest's path, even where the fault
        // lies in a cover or a sound.
        EXPECT_EQ(0u, error.find(manifest + ": ")) << error;
        // said may be just a part of the message, so a case need not repeat the whole wording.
        EXPECT_NE(std::string::npos, error.find(c.said)) << error;

        // the service serves nothing of it
        service::LocalService::Options options;
        options.filesDir = assetgen::kServiceFilesDir;
        options.catalogueDir = folder;
        options.samplePassword = "sample-pass-7";
        options.accounts.hashIterations = 1000;
        service::LocalService local(std::move(options));
        // The error is there before start is called, so building the service has already read the
        // folder. It must be the same text that load gave, path included.
        EXPECT_EQ(error, local.catalogueError());
        // A faulty catalogue keeps the whole service from starting; it does not run with an empty
        // or partial one.
        EXPECT_FALSE(local.start());
        EXPECT_FALSE(local.running());
    }
}

TEST(CatalogueFolder, TheServiceServesTheFolderAndItsFiles) {
    const std::string folder = folderWith(manifestOf(kGroups, kCardA, kCardB));
    service::LocalService::Options options;
    options.filesDir = assetgen::kServiceFilesDir;
    options.catalogueDir = folder;
    // Lets the card below be asked for without a token.
    options.catalogueNeedsSignIn = false;
    options.samplePassword = "sample-pass-7";
    options.accounts.hashIterations = 1000;
    service::LocalService local(std::move(options));
    ASSERT_TRUE(local.start()) << local.catalogueError();
    EXPECT_EQ(2u, local.catalogue()->cards().size());
    httplib::Client client("127.0.0.1", local.port());
    auto cover = client.Get("/files/covers/b.png");
    ASSERT_TRUE(cover);
    EXPECT_EQ(200, cover->status);
    // The last byte is the one folderWith added, so the body must be that folder's own file,
    // unchanged.
    EXPECT_EQ(kPng + "b", cover->body);
    // the sample accounts' head pictures still come from the file folder
    auto head = client.Get("/files/heads/demo.png");
    ASSERT_TRUE(head);
    EXPECT_EQ(200, head->status);
    // 104 is the tag of the card "b". It belongs to the group ABC, so it is asked for at the app
    // endpoint and not at the res one.
    auto card =
        client.Post("/api/card/app/get.do", "RFID=104", "application/x-www-form-urlencoded");
    ASSERT_TRUE(card);
    EXPECT_NE(std::string::npos, card->body.find("files/audio/b.mp3")) << card->body;
    // The digest covers the added byte too, so it differs from that of the first card's sound.
    EXPECT_NE(std::string::npos, card->body.find(service::md5Hex(kMp3 + "b"))) << card->body;
}

TEST(CatalogueFolder, TheManifestOfACatalogueReadsBackAsThatCatalogue) {
    const service::Catalogue sample = service::sampleCatalogue(std::string());
    std::string error;
    // Writes the catalogue as text and parses that text again without going through a folder. A
    // field that one side knows and the other drops shows up in the comparisons below.
    std::optional<service::Catalogue> back =
        service::CatalogueManifest::parse(service::CatalogueManifest::write(sample), &error);
    ASSERT_TRUE(back) << error;
    // The sizes are asserted first, because the loops use one index for both catalogues. This also
    // means that the order has to survive the round trip.
    ASSERT_EQ(sample.cards().size(), back->cards().size());
    ASSERT_EQ(sample.groups().size(), back->groups().size());
    ASSERT_EQ(sample.batches().size(), back->batches().size());
    // Joins what the manifest says about a sound into one text, so that whole lists can be
    // compared at once. Digests and sizes are left out, as they come from the files and not from
    // the manifest.
    auto paths = [](const std::vector<service::FileRef>& files) {
        std::vector<std::string> out;
        for (const service::FileRef& file : files) {
            out.push_back(file.path + "|" + file.text + "|" + file.language);
        }
        return out;
    };
    for (std::size_t i = 0; i < sample.cards().size(); ++i) {
        const service::Card& a = sample.cards()[i];
        const service::Card& b = back->cards()[i];
        SCOPED_TRACE(a.id);
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.nameEn, b.nameEn);
        EXPECT_EQ(a.group, b.group);
        EXPECT_EQ(a.rfid, b.rfid);
        EXPECT_EQ(a.batchId, b.batchId);
        EXPECT_EQ(a.cover->path, b.cover->path);
        EXPECT_EQ(paths(a.audios), paths(b.audios));
        EXPECT_EQ(paths(a.descAudios), paths(b.descAudios));
        EXPECT_EQ(a.pronAudio.has_value(), b.pronAudio.has_value());
    }
    for (std::size_t i = 0; i < sample.batches().size(); ++i) {
        // Batches are compared by position, like the cards. The batch ids are covered by the
        // cards' batchId above.
        EXPECT_EQ(sample.batches()[i].usable, back->batches()[i].usable);
        EXPECT_EQ(sample.batches()[i].batchDesc, back->batches()[i].batchDesc);
    }
}

// The sample catalogue is a catalogue folder whose manifest says what every sound says.
class SampleCatalogueFolder : public testing::Test {
protected:
    // Gathers the sounds from the three places a card keeps them. The pointers lead into the card,
    // so they are good as long as its catalogue lives and is not changed.
    static std::vector<const service::FileRef*> audiosOf(const service::Card& card) {
        std::vector<const service::FileRef*> out;
        for (const auto& audio : card.audios) {
            out.push_back(&audio);
        }
        for (const auto& audio : card.descAudios) {
            out.push_back(&audio);
        }
        if (card.pronAudio) {
            // The star reaches the value inside the optional and the ampersand takes its address,
            // so nothing is copied. The check above it is needed because an empty optional has no
            // such value.
            out.push_back(&*card.pronAudio);
        }
        return out;
    }
};

TEST_F(SampleCatalogueFolder, IsTheSampleCatalogueWithEachCardsOwnPictureAndSounds) {
    std::string error;
    // This catalogue is read through the manifest, while sample below is built in code. The test
    // holds the two against each other.
    std::optional<service::Catalogue> folder =
        service::CatalogueFolder::load(assetgen::kServiceFilesDir, &error);
    ASSERT_TRUE(folder) << error;
    const service::Catalogue sample = service::sampleCatalogue(assetgen::kServiceFilesDir);
    ASSERT_EQ(sample.cards().size(), folder->cards().size());
    std::map<std::string, std::string> pictures;  // md5 -> card
    std::map<std::string, std::string> sounds;
    for (const service::Card& card : folder->cards()) {
        SCOPED_TRACE(card.id);
        // Matched by tag number and not by position, so the two may list their cards in a
        // different order.
        const service::Card* same = sample.findByRfid(card.rfid);
        ASSERT_NE(nullptr, same);
        EXPECT_EQ(same->id, card.id);
        EXPECT_FALSE(card.name.empty());
        EXPECT_EQ(same->cover->md5, card.cover->md5);
        // On a repeated digest emplace keeps the earlier entry and returns it, so the message can
        // name the card that had the picture first.
        auto [picture, newPicture] = pictures.emplace(card.cover->md5, card.id);
        EXPECT_TRUE(newPicture) << "the same picture as " << picture->second;
        for (const service::FileRef* audio : audiosOf(card)) {
            // The language decides which name to look for: an "en" audio must contain the English
            // name, and one in another language the card's main name.
            EXPECT_NE(std::string::npos,
                      audio->text.find(audio->language == "en" ? card.nameEn : card.name))
                << audio->text << ": an audio says its card's name";
            // One map serves the whole catalogue, so two files with the same bytes are noticed
            // even when they belong to different cards.
            auto [sound, newSound] = sounds.emplace(audio->md5, card.id + " " + audio->path);
            EXPECT_TRUE(newSound) << audio->path << " sounds as " << sound->second;
        }
    }
}

// What a cover shows is told apart from every other card's, within a group and across them.
TEST_F(SampleCatalogueFolder, EachCardShowsAThingOfItsOwn) {
    const service::Catalogue sample = service::sampleCatalogue(assetgen::kServiceFilesDir);
    std::map<std::string, std::string> shown;  // picture -> card
    for (const service::Card& card : sample.cards()) {
        const std::string picture = service::samplePictureOf(card.id);
        EXPECT_FALSE(picture.empty()) << card.id;
        // Compares what the pictures show and not their bytes: two different drawings of the same
        // thing would pass the digest check above but fail here.
        auto [other, fresh] = shown.emplace(picture, card.id);
        EXPECT_TRUE(fresh) << card.id << " shows what " << other->second << " shows";
        // These two groups are taught in English. Their sounds must be "en" and those of the other
        // groups "zh".
        const bool english = card.group == "astrEnglish" || card.group == "animalEn";
        // Reads as "if the group is English, the card has an English name"; for other groups it
        // holds without looking at the name.
        EXPECT_TRUE(!english || !card.nameEn.empty()) << card.id << " has no English name";
        for (const service::FileRef* audio : audiosOf(card)) {
            EXPECT_EQ(english ? "en" : "zh", audio->language) << audio->path;
        }
    }
}

// Decodes an MP3 with lame into 16-bit PCM; the number of samples and the rate, or -1.
std::pair<long, int> decodedLength(const std::string& mp3, const std::string& wav) {
    // The quotes keep a path with spaces together as one argument for the shell.
    std::string command = "lame --quiet --decode '" + mp3 + "' '" + wav + "'";
    int status = std::system(command.c_str());
    // std::system returns a wait status and not the exit code itself, so the macros take it apart.
    // A missing lame ends up here as well, because the shell then exits with a code other than 0.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // The rate is 0 here, so a caller has to check the samples before dividing by it.
        return {-1, 0};
    }
    const std::string bytes = readFile(wav);
    // RIFF header, then chunks; find "fmt " and "data"
    int rate = 0;
    long samples = -1;
    // The header is 12 bytes long, and the first chunk follows it.
    std::size_t at = 12;
    // Builds a number from n bytes with the lowest byte first, starting at the highest: 44 AC 00
    // 00 in hexadecimal gives 0xAC44, which is 44100. The cast keeps bytes above 127 from turning
    // negative and spoiling the result.
    auto little = [&](std::size_t i, int n) {
        unsigned long v = 0;
        for (int k = n - 1; k >= 0; --k) {
            v = v << 8 | static_cast<unsigned char>(bytes[i + k]);
        }
        return v;
    };
    // Goes on while there is room for the 8 bytes of a chunk's name and size. If no "data" chunk
    // turns up, samples stays at -1.
    while (at + 8 <= bytes.size()) {
        std::string id = bytes.substr(at, 4);
        unsigned long size = little(at + 4, 4);
        if (id == "fmt ") {
            // The rate stands 4 bytes into the chunk's contents, after the format and the channel
            // count; with the 8 bytes of name and size that makes 12.
            rate = static_cast<int>(little(at + 12, 4));
        } else if (id == "data") {
            // The stated size may be larger than what the file holds, so the smaller of the two
            // counts. A sample takes two bytes: 88200 bytes are 44100 samples.
            samples = static_cast<long>(std::min<unsigned long>(size, bytes.size() - at - 8) / 2);
            break;
        }
        // The size does not include the 8 bytes of the chunk's own name and size, so both are
        // added to reach the next chunk.
        at += 8 + size;
    }
    return {samples, rate};
}

TEST_F(SampleCatalogueFolder, EverySoundDecodesAndLastsAsLongAsSayingItsText) {
    std::string error;
    std::optional<service::Catalogue> folder =
        service::CatalogueFolder::load(assetgen::kServiceFilesDir, &error);
    ASSERT_TRUE(folder) << error;
    std::unique_ptr<assetgen::SpeechSynth> speech = assetgen::SpeechSynth::open(&error);
    ASSERT_TRUE(speech) << error;
    // One file in a new folder, written anew for each sound that is decoded.
    const std::string wav = testsupport::makeTempDir("decoded") + "/sound.wav";
    std::size_t checked = 0;
    for (const service::Card& card : folder->cards()) {
        for (const service::FileRef* audio : audiosOf(card)) {
            SCOPED_TRACE(audio->path);
            // A sound without a text could not be compared, since the text is what gets spoken
            // again below.
            ASSERT_FALSE(audio->text.empty());
            auto [samples, rate] =
                decodedLength(std::string(assetgen::kServiceFilesDir) + audio->path, wav);
            // Asserted together with the rate before the division: a failed decode gives -1
            // samples at a rate of 0.
            ASSERT_GT(samples, 0) << "does not decode";
            ASSERT_EQ(speech->sampleRate(), rate);
            const double heard = static_cast<double>(samples) / rate;
            // The text is spoken again by the synthesizer to learn how long it should last. A
            // cut-off recording, or one of a text of another length, then stands out.
            const std::vector<std::int16_t> said =
                speech->say(audio->text, audio->language, &error);
            ASSERT_FALSE(said.empty()) << error;
            // The padding is counted twice on top of the bare speech, and the division turns
            // samples into seconds. The cast comes first, as dividing whole numbers would drop the
            // fraction. At a rate of 22050, for instance, the 0.08 seconds allowed below are 1764
            // samples.
            const double saying =
                static_cast<double>(said.size() + 2 * assetgen::SpeechSynth::kPaddingSamples) /
                speech->sampleRate();
            // the encoder adds at most a frame or two of its own
            EXPECT_NEAR(saying, heard, 0.08) << audio->text;
            // Two lengths near zero would also agree with each other, so the speech has to last a
            // while for the comparison to mean something.
            EXPECT_GT(saying, 0.5) << audio->text;
            ++checked;
        }
    }
    // Keeps the test from passing on a folder with few sounds or none, where the loops would check
    // next to nothing.
    EXPECT_GT(checked, 100u);
}

}  // namespace
