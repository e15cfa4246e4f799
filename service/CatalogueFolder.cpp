/*
 * Loads a catalogue folder in three steps: the manifest is read and parsed, each file it names is
 * read, checked by its first bytes and hashed, and the parsed cards are copied into a new
 * catalogue with the MD5 and size filled in. The first problem ends the load with an error text
 * and no catalogue. File contents are dropped after hashing, so one file at a time is in memory.
 */
#include "service/CatalogueFolder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "service/CatalogueManifest.h"
#include "service/FileFolder.h"

namespace service {

namespace {

namespace fs = std::filesystem;

// The bytes of a regular file of at most `limit` bytes; nothing with `problem` set otherwise.
std::optional<std::string> readLimited(const fs::path& path, std::uint64_t limit,
                                       std::string& problem) {
    std::error_code error;
    fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status)) {
        problem = "there is no such file";
        return std::nullopt;
    }
    if (!fs::is_regular_file(status)) {
        problem = "it is not a file";
        return std::nullopt;
    }
    std::uint64_t size = fs::file_size(path, error);
    if (error) {
        problem = "cannot be read (" + error.message() + ")";
        return std::nullopt;
    }
    if (size > limit) {
        // The shift turns bytes into MiB: a limit of 32 << 20 is reported as 32.
        problem = "it is larger than " + std::to_string(limit >> 20) + " MiB";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problem = std::string("cannot be read (") + std::strerror(errno) + ")";
        return std::nullopt;
    }
    std::string bytes;
    bytes.resize(size);
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    // A file that shrank since its size was taken gives too few bytes, and one that grew still has
    // a byte to get. An empty file passes with an empty result.
    if (static_cast<std::uint64_t>(in.gcount()) != size || in.get() != EOF) {
        problem = "cannot be read (it changed while being read)";
        return std::nullopt;
    }
    return bytes;
}

bool isPicture(const std::string& bytes) {
    // compare stops at the end of the text, so a file shorter than the signature is simply
    // unequal.
    return bytes.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) == 0 ||
           bytes.compare(0, 3, std::string("\xff\xd8\xff", 3)) == 0;
}

bool isMp3(const std::string& bytes) {
    if (bytes.compare(0, 3, "ID3") == 0) {
        return true;
    }
    // Without an ID3 tag, a sound starts with a frame header, whose first eleven bits are set.
    // 0xff 0xfb passes, since 0xfb & 0xe0 is 0xe0; a JPEG's 0xff 0xd8 gives 0xc0 and does not.
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xff &&
           (static_cast<unsigned char>(bytes[1]) & 0xe0) == 0xe0;
}

}  // namespace

std::string CatalogueFolder::manifestPath(const std::string& folder) {
    return (fs::path(folder) / CatalogueManifest::kFileName).string();
}

std::optional<Catalogue> CatalogueFolder::load(const std::string& folder, std::string* error) {
    std::string ignored;
    if (error == nullptr) {
        error = &ignored;
    }
    const std::string manifest = manifestPath(folder);
    std::string problem;
    std::optional<std::string> text = readLimited(manifest, CatalogueManifest::kMaxBytes, problem);
    if (!text) {
        *error = manifest + ": " + problem;
        return std::nullopt;
    }
    std::vector<CatalogueManifest::NamedFile> files;
    std::optional<Catalogue> parsed = CatalogueManifest::parse(*text, &problem, &files);
    if (!parsed) {
        *error = manifest + ": " + problem;
        return std::nullopt;
    }
    std::unordered_map<std::string, FileRef> digests;
    for (const CatalogueManifest::NamedFile& file : files) {
        std::optional<std::string> bytes =
            readLimited(fs::path(folder) / file.path, kMaxFileBytes, problem);
        // A file of the wrong kind is reset to nothing, so it leaves by the same error exit as an
        // unreadable one.
        if (bytes && (file.picture ? !isPicture(*bytes) : !isMp3(*bytes))) {
            problem = file.picture ? "it is not a PNG or JPEG picture" : "it is not an MP3 sound";
            bytes.reset();
        }
        if (!bytes) {
            *error = manifest + ": " + file.field + ": \"" + file.path + "\": " + problem;
            return std::nullopt;
        }
        FileRef& ref = digests[file.path];
        ref.md5 = md5Hex(*bytes);
        ref.size = bytes->size();
    }
    // The parsed catalogue hands out its cards as const, so changed copies go into a new one.
    Catalogue catalogue;
    for (const CardGroup& group : parsed->groups()) {
        catalogue.addGroup(group);
    }
    for (const ProductionBatch& batch : parsed->batches()) {
        catalogue.addBatch(batch);
    }
    auto fill = [&](FileRef& ref) {
        // at() relies on parse having listed each path its cards use; a path left out there would
        // throw here.
        const FileRef& read = digests.at(ref.path);
        ref.md5 = read.md5;
        ref.size = read.size;
    };
    for (Card card : parsed->cards()) {
        // Dereferenced without a test because parse gives every card a cover.
        fill(*card.cover);
        for (FileRef& audio : card.audios) {
            fill(audio);
        }
        for (FileRef& audio : card.descAudios) {
            fill(audio);
        }
        if (card.pronAudio) {
            fill(*card.pronAudio);
        }
        catalogue.addCard(std::move(card));
    }
    return catalogue;
}

}  // namespace service
