// Main thread only.
#pragma once

#include <functional>
#include <string>

namespace engine {
class Director;
}  // namespace engine

// Draws the running scene, and then each scene of the card game in turn, into PNG pictures:
// the update scene while it checks, the card game home it opens, a card list and the
// reader pairing scene with the pretend readers found.
class CardGameSnapshots {
public:
    using Say = std::function<void(const std::string& line)>;

    // FOLDER/<name>.png of the running scene, drawn with cairo.
    static bool write(engine::Director& director, const std::string& folder,
                      const std::string& name, const Say& say);
    // Leaves the pairing scene running; false when a scene could not be drawn or reached.
    static bool writeCardGame(engine::Director& director, const std::string& folder,
                              const Say& say);
};
