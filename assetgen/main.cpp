// Makes the app's generated assets, the local web service's files (the sample catalogue's
// folder: its manifest, covers and spoken audio) and the example catalogue folder's files.
//   wumble_assetgen --lame <lame> --font <file> --emoji-font <file> --app-assets <dir>
//                   --service-files <dir> [--example <dir> --example-out <dir>] --stamp <file>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "AppImages.h"
#include "CardPictures.h"
#include "EmojiFont.h"
#include "Font.h"
#include "Mp3Encoder.h"
#include "PictureMaker.h"
#include "PngEncoder.h"
#include "SpeechSynth.h"
#include "ToneSynth.h"
#include "UiSheets.h"
#include "service/CatalogueManifest.h"
#include "service/SampleData.h"

namespace fs = std::filesystem;
using assetgen::Note;

namespace {

// The same text gives the same number on every run, so a picture made from it does not change
// between runs. Reading the bytes as unsigned keeps those above 127 from being sign-extended, and
// the product wraps at 32 bits as the hash expects.
std::uint32_t seedOf(const std::string& text) {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (unsigned char c : text) {
        hash = (hash ^ c) * 16777619u;
    }
    return hash;
}

// Replaces an existing file. A failed open or write comes back as false, but this form of
// create_directories throws when the folder cannot be made.
bool writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The values of the command line; an empty one was not given.
struct Arguments {
    std::string lame;
    fs::path font;
    fs::path emojiFont;
    fs::path appAssets;
    fs::path serviceFiles;
    fs::path exampleSource;  // a catalogue folder whose manifest names files to make
    fs::path exampleOut;
    fs::path stamp;
};

bool parse(int argc, char** argv, Arguments& args) {
    // Takes names and values in pairs; the bound keeps argv[i + 1] within the arguments given. If
    // a name comes twice, the later value wins.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        std::string value = argv[i + 1];
        if (name == "--lame") {
            args.lame = value;
        } else if (name == "--font") {
            args.font = value;
        } else if (name == "--emoji-font") {
            args.emojiFont = value;
        } else if (name == "--app-assets") {
            args.appAssets = value;
        } else if (name == "--service-files") {
            args.serviceFiles = value;
        } else if (name == "--example") {
            args.exampleSource = value;
        } else if (name == "--example-out") {
            args.exampleOut = value;
        } else if (name == "--stamp") {
            args.stamp = value;
        } else {
            return false;
        }
    }
    // The stamp may be left out, and the two example folders must be given together or not at all.
    return !args.lame.empty() && !args.font.empty() && !args.emojiFont.empty() &&
           !args.appAssets.empty() && !args.serviceFiles.empty() &&
           args.exampleSource.empty() == args.exampleOut.empty();
}

// Makes the pictures and sounds a catalogue names: each cover shows the card, each audio
// says its text (the card's name when it has none) through the synthesizer.
class CatalogueMaker {
public:
    // Keeps references to the pictures, the synthesizer and the job list, so all three must
    // outlive the maker; only the work folder's path is copied.
    CatalogueMaker(const assetgen::CardPictures& pictures, assetgen::SpeechSynth& speech,
                   const fs::path& work, std::vector<assetgen::Mp3Encoder::Job>& jobs)
        : m_pictures(pictures), m_speech(speech), m_work(work), m_jobs(jobs) {}

    bool make(const service::Catalogue& catalogue, const fs::path& folder,
              const std::function<std::string(const service::Card&)>& pictureOf,
              std::string* error) {
        for (const service::Card& card : catalogue.cards()) {
            // Brings the three places where a card can hold audio into one list, so that they are
            // spoken alike. The pointers refer to the card itself, which stays unchanged during
            // the loop.
            std::vector<const service::FileRef*> audios;
            for (const service::FileRef& audio : card.audios) {
                audios.push_back(&audio);
            }
            for (const service::FileRef& audio : card.descAudios) {
                audios.push_back(&audio);
            }
            if (card.pronAudio) {
                audios.push_back(&*card.pronAudio);
            }
            bool english = false;
            for (const service::FileRef* audio : audios) {
                // One English audio is enough to set this for the card. It is complete only after
                // the loop, so the cover has to be drawn after the audios.
                english |= audio->language == "en";
                std::string text = audio->text.empty() ? card.name : audio->text;
                if (!addSpeech(folder / audio->path, text, audio->language, error)) {
                    return false;
                }
            }
            if (card.cover) {
                assetgen::CardFace face{card.group, card.name, card.nameEn, english,
                                        pictureOf(card)};
                std::vector<std::uint8_t> rgb = m_pictures.cover(face, error);
                // No pixels means that the cover failed; the card's id is put before the message
                // to show which one.
                if (rgb.empty()) {
                    *error = card.id + ": " + *error;
                    return false;
                }
                if (!writeFile(
                        folder / card.cover->path,
                        assetgen::PngEncoder::encode(assetgen::CardPictures::kWidth,
                                                     assetgen::CardPictures::kHeight, rgb, true))) {
                    *error = "cannot write " + (folder / card.cover->path).string();
                    return false;
                }
            }
        }
        return true;
    }

    bool addSpeech(const fs::path& mp3, const std::string& text, const std::string& language,
                   std::string* error) {
        std::vector<std::int16_t> samples = m_speech.say(text, language, error);
        if (samples.empty()) {
            return false;
        }
        // The trimmed speech gets the same silence at both ends: 1000 samples of speech become
        // 1102 + 1000 + 1102 = 3204.
        std::vector<std::int16_t> padded(assetgen::SpeechSynth::kPaddingSamples, 0);
        padded.insert(padded.end(), samples.begin(), samples.end());
        padded.insert(padded.end(), assetgen::SpeechSynth::kPaddingSamples, 0);
        return addWav(mp3, assetgen::ToneSynth::wav(padded), error);
    }

    // Only writes the WAV and notes the job; the MP3 itself is made when main() has all jobs
    // encoded at the end.
    bool addWav(const fs::path& mp3, const std::string& wav, std::string* error) {
        // The number of jobs so far serves as the name: 0.wav, 1.wav and so on. It stays unique
        // because each success adds exactly one job, and nothing may remove jobs before the
        // encoding.
        fs::path wavPath = m_work / (std::to_string(m_jobs.size()) + ".wav");
        if (!writeFile(wavPath, wav)) {
            *error = "cannot write " + wavPath.string();
            return false;
        }
        fs::create_directories(mp3.parent_path());
        m_jobs.push_back({wavPath.string(), mp3.string()});
        return true;
    }

private:
    const assetgen::CardPictures& m_pictures;
    assetgen::SpeechSynth& m_speech;
    fs::path m_work;
    std::vector<assetgen::Mp3Encoder::Job>& m_jobs;
};

// Nothing is returned when the file cannot be opened, while an empty file gives an empty string.
// Binary mode keeps the bytes unchanged, which matters because main() writes the text out again.
std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

}  // namespace

// Works in a fixed order: the app's images, then the WAV files for tones and speech together with
// covers, heads and manifests, then one encoding run for all sounds, and the stamp at the end. The
// exit code is 2 for a wrong command line, 1 for any failure reported later and 0 when all is
// done.
int main(int argc, char** argv) {
    Arguments args;
    if (!parse(argc, argv, args)) {
        std::fprintf(stderr,
                     "usage: %s --lame <lame> --font <file> --emoji-font <file> --app-assets <dir> "
                     "--service-files <dir> [--example <dir> --example-out <dir>] "
                     "[--stamp <file>]\n",
                     argv[0]);
        return 2;
    }
    // Prints the message and gives back the exit code, so a caller can write return fail(...).
    auto fail = [](const std::string& error) {
        std::fprintf(stderr, "wumble_assetgen: %s\n", error.c_str());
        return 1;
    };
    std::string error;
    std::unique_ptr<assetgen::Font> font = assetgen::Font::open(args.font.string(), &error);
    // The tests run from left to right and stop at the first failure, so `error` holds the message
    // of the step that failed.
    if (!font || !assetgen::UiSheets::make(args.appAssets, *font, &error) ||
        !assetgen::AppImages::make(args.appAssets, *font, args.font, &error)) {
        return fail(error);
    }
    // made after `font`, so gone before it: the Font empties cairo's caches last
    std::unique_ptr<assetgen::EmojiFont> emoji =
        assetgen::EmojiFont::open(args.emojiFont.string(), &error);
    std::unique_ptr<assetgen::SpeechSynth> speech = assetgen::SpeechSynth::open(&error);
    if (!emoji || !speech) {
        return fail(error);
    }
    // ToneSynth::wav() writes its own rate into every header; speech at another rate would play
    // too fast or too slow, and the padding would no longer last 50 ms.
    if (speech->sampleRate() != assetgen::ToneSynth::kSampleRate) {
        return fail("the synthesizer speaks at " + std::to_string(speech->sampleRate()) + " Hz");
    }

    // Beside the service folder and not inside it: "out/service" gives "out/assetgen-wav".
    fs::path work = args.serviceFiles.parent_path() / "assetgen-wav";
    std::error_code ignored;
    fs::remove_all(work, ignored);
    // Removes files of earlier runs that the catalogue may no longer name. Only these three
    // folders are cleared; whatever else lies in the service folder stays.
    for (const char* folder : {"covers", "audio", "heads"}) {
        fs::remove_all(args.serviceFiles / folder, ignored);
    }
    fs::create_directories(work);

    // Declared before the maker, which keeps a reference to it and appends to it from the tones
    // and from both catalogues.
    std::vector<assetgen::Mp3Encoder::Job> jobs;
    assetgen::CardPictures pictures(*font, *emoji);
    CatalogueMaker maker(pictures, *speech, work, jobs);
    // Tones take the same way as speech, through addWav(), but without the padding; the 0.04
    // seconds of silence follow each note.
    auto tone = [&](const fs::path& mp3, const std::vector<Note>& notes) {
        return maker.addWav(mp3, assetgen::ToneSynth::wav(assetgen::ToneSynth::render(notes, 0.04)),
                            &error);
    };
    // the scan sound rises quickly; the offline tips fall in three steps
    if (!tone(args.appAssets / "audio" / "scan.mp3", {{900, 1800, 0.18}}) ||
        !tone(args.appAssets / "audio" / "offlineTips.mp3",
              {{660, 660, 0.3}, {523, 523, 0.3}, {392, 392, 0.5}})) {
        return fail(error);
    }

    // the sample catalogue is a catalogue folder: its manifest beside its files
    std::vector<std::string> notRead;
    const service::Catalogue sample = service::sampleCatalogue(std::string(), &notRead);
    auto samplePicture = [](const service::Card& card) {
        return service::samplePictureOf(card.id);
    };
    if (!maker.make(sample, args.serviceFiles, samplePicture, &error)) {
        return fail(error);
    }
    if (!writeFile(args.serviceFiles / service::CatalogueManifest::kFileName,
                   service::CatalogueManifest::write(sample))) {
        return fail("cannot write the sample catalogue's manifest");
    }
    for (const std::string& path : service::sampleFilePaths()) {
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the path begins with "heads/". Other paths in the list are passed over here. The seed
        // comes from the path, so each head looks the same on every run.
        if (path.rfind("heads/", 0) == 0 &&
            !writeFile(args.serviceFiles / path,
                       assetgen::PngEncoder::encode(
                           96, 96, assetgen::PictureMaker::head(seedOf(path), 96)))) {
            return fail("cannot write " + path);
        }
    }

    // the example folder: its manifest is written by hand, its files are made here
    if (!args.exampleSource.empty()) {
        fs::path manifest = args.exampleSource / service::CatalogueManifest::kFileName;
        std::optional<std::string> text = readFile(manifest);
        // The manifest is parsed only if it was read. Either failure leaves `example` empty, with
        // the reason in `error`: set just below for a file that cannot be read, or by parse() for
        // bad text.
        std::optional<service::Catalogue> example =
            text ? service::CatalogueManifest::parse(*text, &error) : std::nullopt;
        if (!text) {
            error = "cannot be read";
        }
        if (!example) {
            return fail(manifest.string() + ": " + error);
        }
        // Emptied only after the manifest was parsed, so a bad manifest leaves the earlier output
        // alone. The whole folder goes, so it must not be the source folder.
        fs::remove_all(args.exampleOut, ignored);
        // Cards of the example have no picture named for them, so their covers get an empty one.
        auto noPicture = [](const service::Card&) { return std::string(); };
        // The manifest is copied as the very text that was read, not written anew from the parsed
        // catalogue, and only after its files were made.
        if (!maker.make(*example, args.exampleOut, noPicture, &error) ||
            !writeFile(args.exampleOut / service::CatalogueManifest::kFileName, *text)) {
            // writeFile() sets no message, so an empty `error` means that copying the manifest
            // failed.
            return fail(error.empty() ? "cannot write the example folder" : error);
        }
    }

    // Must come after the last addWav(), since jobs added later would not be encoded.
    if (!assetgen::Mp3Encoder(args.lame).encode(jobs, &error)) {
        return fail(error);
    }
    // The WAV files are needed until the encoding is over. After a failure they stay in the folder
    // until the next run clears it.
    fs::remove_all(work, ignored);
    // Written last, so a new stamp appears only after a complete run; with 42 jobs it reads "42
    // sounds".
    if (!args.stamp.empty() && !writeFile(args.stamp, std::to_string(jobs.size()) + " sounds\n")) {
        return 1;
    }
    return 0;
}
