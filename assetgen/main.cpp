// Makes the app's generated assets and the local web service's files.
//   wumble_assetgen --lame <lame> --font <file> --app-assets <dir> --service-files <dir>
//                   --stamp <file>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AppImages.h"
#include "Font.h"
#include "Mp3Encoder.h"
#include "PictureMaker.h"
#include "PngEncoder.h"
#include "ToneSynth.h"
#include "UiSheets.h"
#include "service/SampleData.h"

namespace fs = std::filesystem;
using assetgen::Note;

namespace {

std::uint32_t seedOf(const std::string& text) {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (unsigned char c : text) {
        hash = (hash ^ c) * 16777619u;
    }
    return hash;
}

bool writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A card's sound: one or two notes whose pitches come from the file's name.
std::vector<Note> cardNotes(std::uint32_t seed) {
    double base = 220.0 + (seed % 40) * 11.0;
    double seconds = 0.35 + (seed / 40 % 5) * 0.1;
    std::vector<Note> notes{{base, base * (1.0 + (seed / 200 % 3) * 0.1), seconds}};
    if (seed % 2 == 0) {
        notes.push_back({base * 1.5, base * 1.5, seconds * 0.6});
    }
    return notes;
}

struct Arguments {
    std::string lame;
    fs::path font;
    fs::path appAssets;
    fs::path serviceFiles;
    fs::path stamp;
};

bool parse(int argc, char** argv, Arguments& args) {
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        std::string value = argv[i + 1];
        if (name == "--lame") {
            args.lame = value;
        } else if (name == "--font") {
            args.font = value;
        } else if (name == "--app-assets") {
            args.appAssets = value;
        } else if (name == "--service-files") {
            args.serviceFiles = value;
        } else if (name == "--stamp") {
            args.stamp = value;
        } else {
            return false;
        }
    }
    return !args.lame.empty() && !args.font.empty() && !args.appAssets.empty() &&
           !args.serviceFiles.empty();
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (!parse(argc, argv, args)) {
        std::fprintf(
            stderr,
            "usage: %s --lame <lame> --font <file> --app-assets <dir> --service-files <dir> "
            "[--stamp <file>]\n",
            argv[0]);
        return 2;
    }
    std::string error;
    {
        std::unique_ptr<assetgen::Font> font = assetgen::Font::open(args.font.string(), &error);
        if (!font || !assetgen::UiSheets::make(args.appAssets, *font, &error) ||
            !assetgen::AppImages::make(args.appAssets, *font, args.font, &error)) {
            std::fprintf(stderr, "wumble_assetgen: %s\n", error.c_str());
            return 1;
        }
    }

    fs::path work = args.serviceFiles.parent_path() / "assetgen-wav";
    std::error_code ignored;
    fs::remove_all(work, ignored);
    for (const char* folder : {"covers", "audio", "heads"}) {
        fs::remove_all(args.serviceFiles / folder, ignored);
    }
    fs::create_directories(work);

    std::vector<assetgen::Mp3Encoder::Job> jobs;
    auto addSound = [&](const fs::path& mp3, const std::vector<Note>& notes) {
        fs::path wav = work / (std::to_string(jobs.size()) + ".wav");
        if (!writeFile(wav, assetgen::ToneSynth::wav(assetgen::ToneSynth::render(notes, 0.04)))) {
            return false;
        }
        fs::create_directories(mp3.parent_path());
        jobs.push_back({wav.string(), mp3.string()});
        return true;
    };

    bool ok = true;
    // the scan sound rises quickly; the offline tips fall in three steps
    ok &= addSound(args.appAssets / "audio" / "scan.mp3", {{900, 1800, 0.18}});
    ok &= addSound(args.appAssets / "audio" / "offlineTips.mp3",
                   {{660, 660, 0.3}, {523, 523, 0.3}, {392, 392, 0.5}});

    for (const std::string& path : service::sampleFilePaths()) {
        fs::path target = args.serviceFiles / path;
        std::uint32_t seed = seedOf(path);
        if (path.rfind("audio/", 0) == 0) {
            ok &= addSound(target, cardNotes(seed));
        } else if (path.rfind("heads/", 0) == 0) {
            ok &= writeFile(target, assetgen::PngEncoder::encode(
                                        96, 96, assetgen::PictureMaker::head(seed, 96)));
        } else {
            ok &= writeFile(target, assetgen::PngEncoder::encode(
                                        120, 160, assetgen::PictureMaker::cover(seed, 120, 160)));
        }
    }
    if (!ok) {
        std::fprintf(stderr, "wumble_assetgen: cannot write the files\n");
        return 1;
    }
    if (!assetgen::Mp3Encoder(args.lame).encode(jobs, &error)) {
        std::fprintf(stderr, "wumble_assetgen: %s\n", error.c_str());
        return 1;
    }
    fs::remove_all(work, ignored);
    if (!args.stamp.empty() && !writeFile(args.stamp, std::to_string(jobs.size()) + " sounds\n")) {
        return 1;
    }
    return 0;
}
