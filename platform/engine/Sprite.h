// Main thread only.
#pragma once

#include <string>

#include "engine/Node.h"

namespace engine {

// An image on screen, centred on its position. Its content size is the image's
// pixel size.
class Sprite : public Node {
public:
    // An empty sprite, of no size.
    static Sprite* create();
    // Null when no search path holds the file.
    static Sprite* create(const std::string& fileName);

    bool init() override;
    virtual bool initWithFile(const std::string& fileName);

    // The full path of the image shown, or "" for an empty sprite.
    const std::string& getFilePath() const { return m_filePath; }

protected:
    Sprite() = default;

private:
    std::string m_filePath;
};

}  // namespace engine
