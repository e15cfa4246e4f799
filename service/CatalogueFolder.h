// Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "service/Catalogue.h"

namespace service {

// A folder that is a catalogue: its manifest (CatalogueManifest::kFileName) beside the
// pictures and sounds the manifest names, by paths inside the folder.
class CatalogueFolder {
public:
    static constexpr std::uint64_t kMaxFileBytes = 32u << 20;

    // The whole catalogue with every file's MD5 and size, or nothing with `error` naming the
    // manifest, the field and what is wrong ("F/catalogue.json: cards[1].cover: ...").
    // Every file is read before the catalogue is answered: a fault anywhere answers nothing.
    static std::optional<Catalogue> load(const std::string& folder, std::string* error);

    // The manifest's path in `folder`.
    static std::string manifestPath(const std::string& folder);
};

}  // namespace service
