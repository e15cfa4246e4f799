// Any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/Catalogue.h"

namespace service {

// A catalogue folder's manifest: a JSON file beside the pictures and sounds it names.
//
//   {"groups": [{"id": "animal", "description": "动物卡片"}],
//    "batches": [{"id": "spring", "description": "春季", "usable": true}],      (optional)
//    "cards": [{"id": "cat", "group": "animal", "name": "小猫", "nameEn": "cat",
//               "rfid": 41, "batch": "spring", "cover": "covers/cat.png",
//               "audios": [{"file": "audio/cat.mp3", "kind": "desc",
//                           "text": "小猫。小猫喵喵叫。", "language": "zh"}]}]}
//
// A group is one the app knows. Without batches every card is in one usable batch; a card
// without "batch" is in the first one. "kind" is the first group's list an audio belongs to
// ("desc", the default, "pron" once at most, or "sound"); other groups' cards have one list.
// "text" and "language" ("zh" or "en") say what the audio speaks; "nameEn" and "text" may be
// left out. Every other member is a mistake.
class CatalogueManifest {
public:
    static constexpr const char* kFileName = "catalogue.json";
    static constexpr std::size_t kMaxBytes = 1 << 20;
    static constexpr std::size_t kMaxCards = 5000;
    static constexpr std::size_t kMaxAudiosPerCard = 16;
    static constexpr int kMaxRfid = 0xffff;  // the reader sends two bytes
    // the batch of a manifest that names none
    static constexpr const char* kDefaultBatch = "local";

    // The catalogue the text describes, its files' digests and sizes not yet read. Nothing,
    // with `error` set to the field and what is wrong with it ("cards[2].rfid: ..."), when
    // the text is not such a manifest.
    // `files`, when given, gets every file the manifest names, in its order, with the field
    // that names it ("cards[0].audios[1].file") and whether it is a picture.
    struct NamedFile {
        std::string path;
        std::string field;
        bool picture = false;
    };
    static std::optional<Catalogue> parse(std::string_view text, std::string* error,
                                          std::vector<NamedFile>* files = nullptr);

    // The manifest of `catalogue`, indented for people to read.
    static std::string write(const Catalogue& catalogue);
};

}  // namespace service
