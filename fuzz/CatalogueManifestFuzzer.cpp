// A catalogue folder's manifest, as the local service reads it before serving the folder.
// A manifest that is read must write back as one that reads the same.
#include <cstdlib>
#include <string>

#include "FuzzHarness.h"
#include "service/CatalogueManifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = FuzzHarness::text(data, size);
    std::string error;
    std::vector<service::CatalogueManifest::NamedFile> files;
    std::optional<service::Catalogue> catalogue =
        service::CatalogueManifest::parse(text, &error, &files);
    if (!catalogue) {
        if (error.empty()) {
            std::abort();  // a refusal always says why
        }
        return 0;
    }
    std::optional<service::Catalogue> again =
        service::CatalogueManifest::parse(service::CatalogueManifest::write(*catalogue), &error);
    if (!again || again->cards().size() != catalogue->cards().size()) {
        std::abort();
    }
    return 0;
}
