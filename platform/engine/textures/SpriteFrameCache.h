// Main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace engine {

class SpriteFrame;
class Texture2D;

// The frames of the sprite sheets loaded so far, by frame name. A sheet is a property list
// (".plist") naming its texture and the rectangle of every frame in it.
class SpriteFrameCache {
public:
    static SpriteFrameCache* getInstance();

    SpriteFrameCache(const SpriteFrameCache&) = delete;
    SpriteFrameCache& operator=(const SpriteFrameCache&) = delete;

    // Found through the search paths. Adding a sheet again replaces its frames; a frame name
    // that another sheet uses too now names this sheet's frame. False when the file is
    // missing or no sheet.
    bool addSpriteFramesWithFile(const std::string& plist);
    // The same with the sheet's texture given: a texture file found through the search
    // paths, or a texture already loaded (the frames keep it).
    bool addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile);
    bool addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    // Removes the frames the sheet added that are still its own.
    void removeSpriteFramesFromFile(const std::string& plist);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;
    void removeSpriteFrames();

    // Null when no loaded sheet has the frame.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    size_t getSpriteFrameCount() const { return m_frames.size(); }

private:
    struct Entry {
        SpriteFrame* frame;
        std::string sheet;
    };

    SpriteFrameCache() = default;
    void addFrame(const std::string& name, SpriteFrame* frame, const std::string& sheet);
    bool loadSheet(const std::string& plist, const std::string* textureFile, Texture2D* texture);

    std::map<std::string, Entry> m_frames;
    // sheet → the frame names it added
    std::map<std::string, std::vector<std::string>> m_sheets;
};

}  // namespace engine
