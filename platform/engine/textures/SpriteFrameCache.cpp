/*
 * Turns property list sheets into SpriteFrames and keeps them by frame name. The three
 * addSpriteFramesWithFile forms meet in loadSheet, which parses the file with readSheet, picks the
 * texture file, drops what the sheet added before, then passes each entry through readFrame and
 * plausible to addFrame. The node helpers answer a missing or mistyped node with null, false or an
 * empty value, so an odd entry is skipped and the load goes on. Two maps work together: m_frames
 * holds a reference to each frame and names the sheet that owns it, m_sheets lists by full path
 * the names a sheet added.
 */
#include "engine/textures/SpriteFrameCache.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/textures/Image.h"
#include "engine/textures/SpriteFrame.h"
#include "engine/textures/Texture2D.h"

namespace engine {

namespace {

// Frees the whole node tree on every return of loadSheet; nodes looked up in it are borrowed and
// must not be freed on their own.
struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistHandle = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistDeleter>;

// Null in gives null out, so lookups chain unchecked: in a sheet without metadata, asking that for
// textureFileName gives null too.
plist_t member(plist_t dictionary, const char* key) {
    if (dictionary == nullptr || plist_get_node_type(dictionary) != PLIST_DICT) {
        return nullptr;
    }
    return plist_dict_get_item(dictionary, key);
}

// A text holding a NUL is no text of a sheet (and libplist's copying getter asserts on it).
std::optional<std::string> textOf(plist_t node) {
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) {
        return std::nullopt;
    }
    uint64_t length = 0;
    // The pointer lies inside the node, so it is not freed here. Copying by length, not up to the
    // first NUL, is what lets the search below find one.
    const char* value = plist_get_string_ptr(node, &length);
    if (value == nullptr) {
        return std::nullopt;
    }
    std::string text(value, static_cast<size_t>(length));
    if (text.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return text;
}

std::optional<double> numberOf(plist_t node) {
    if (node == nullptr) {
        return std::nullopt;
    }
    if (plist_get_node_type(node) == PLIST_REAL) {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    // An x of -3 comes back as 2^64 - 3, which the signed cast turns into -3 again.
    if (plist_get_node_type(node) == PLIST_UINT) {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // property lists keep negative integers in the same node type, two's complement
        return static_cast<double>(static_cast<int64_t>(value));
    }
    return std::nullopt;
}

bool boolOf(plist_t node) {
    if (node == nullptr || plist_get_node_type(node) != PLIST_BOOLEAN) {
        return false;
    }
    uint8_t value = 0;
    plist_get_bool_val(node, &value);
    return value != 0;
}

// The numbers of a text such as "{{2,4},{16,8}}", in order.
std::vector<float> numbersIn(const std::string& text) {
    std::vector<float> numbers;
    const char* cursor = text.c_str();
    while (*cursor != '\0') {
        char* end = nullptr;
        const float value = std::strtof(cursor, &end);
        // No number starts here, so a brace or comma is stepped over; without the step the loop
        // would never end. The example above gives 2, 4, 16, 8.
        if (end == cursor) {
            ++cursor;
            continue;
        }
        numbers.push_back(value);
        cursor = end;
    }
    return numbers;
}

std::vector<float> numbersOf(plist_t node) {
    std::optional<std::string> text = textOf(node);
    return text ? numbersIn(*text) : std::vector<float>();
}

// Keeps the slash, so that a file name can be joined on: ui/a.plist gives ui/, and a.plist gives
// an empty string.
std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string withoutSuffix(const std::string& path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder: v1.2/sheet stays whole, while
    // ui/sheet.plist becomes ui/sheet.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return path;
    }
    return path.substr(0, dot);
}

// libplist's binary reader keeps a NUL inside a key, on which its key getter then asserts;
// its XML reader ends a key there. A binary sheet is read back through its XML form.
plist_t readSheet(const std::string& content) {
    plist_t parsed = nullptr;
    const auto size = static_cast<uint32_t>(content.size());
    plist_from_memory(content.data(), size, &parsed);
    if (parsed == nullptr || !plist_is_binary(content.data(), size)) {
        return parsed;
    }
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(parsed, &xml, &length);
    plist_free(parsed);
    plist_t reread = nullptr;
    if (xml != nullptr) {
        plist_from_xml(xml, length, &reread);
        plist_to_xml_free(xml);
    }
    return reread;
}

struct FrameData {
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size originalSize;
};

// strtof reads words such as nan and inf as numbers, so these can come from a sheet's text; they
// fail here.
bool withinTexture(double value) {
    return std::isfinite(value) && value >= 0 && value <= Image::kMaxSide;
}

// A frame that no texture we decode can hold is refused: it would draw nothing, or ask the
// renderer for a picture of any size it names.
bool plausible(const FrameData& data) {
    // A rotated frame lies on its side in the sheet, so width and height swap for the far edges:
    // at x 4000, a 50 by 200 frame ends at 4050 upright, but at 4200, past 4096, when rotated.
    // Offsets may be negative, so only their magnitude is tested.
    const Rect& r = data.rect;
    return withinTexture(r.origin.x) && withinTexture(r.origin.y) && withinTexture(r.size.width) &&
           withinTexture(r.size.height) &&
           withinTexture(r.origin.x + (data.rotated ? r.size.height : r.size.width)) &&
           withinTexture(r.origin.y + (data.rotated ? r.size.width : r.size.height)) &&
           withinTexture(data.originalSize.width) && withinTexture(data.originalSize.height) &&
           withinTexture(std::fabs(data.offset.x)) && withinTexture(std::fabs(data.offset.y));
}

// Sheets of the flat layout (format 0) and of the text layouts (formats 1 to 3).
std::optional<FrameData> readFrame(plist_t description) {
    // The keys present choose the layout: textureRect first, then frame, then plain numbers. A
    // text rectangle must hold exactly four numbers; a source size without exactly two falls back
    // to the rectangle's size.
    FrameData data;
    if (plist_t rect = member(description, "textureRect")) {
        std::vector<float> r = numbersOf(rect);
        std::vector<float> offset = numbersOf(member(description, "spriteOffset"));
        std::vector<float> source = numbersOf(member(description, "spriteSourceSize"));
        if (r.size() != 4) {
            return std::nullopt;
        }
        data.rect = Rect(r[0], r[1], r[2], r[3]);
        data.rotated = boolOf(member(description, "textureRotated"));
        if (offset.size() == 2) {
            data.offset = Vec2(offset[0], offset[1]);
        }
        data.originalSize = source.size() == 2 ? Size(source[0], source[1]) : data.rect.size;
        return data;
    }
    if (plist_t rect = member(description, "frame")) {
        std::vector<float> r = numbersOf(rect);
        std::vector<float> offset = numbersOf(member(description, "offset"));
        std::vector<float> source = numbersOf(member(description, "sourceSize"));
        if (r.size() != 4) {
            return std::nullopt;
        }
        data.rect = Rect(r[0], r[1], r[2], r[3]);
        data.rotated = boolOf(member(description, "rotated"));
        if (offset.size() == 2) {
            data.offset = Vec2(offset[0], offset[1]);
        }
        data.originalSize = source.size() == 2 ? Size(source[0], source[1]) : data.rect.size;
        return data;
    }
    // No rotation is read in the flat layout, so rotated stays false. All four numbers of the
    // rectangle are needed; a missing offset counts as 0, a missing original size as the
    // rectangle's own.
    std::optional<double> x = numberOf(member(description, "x"));
    std::optional<double> y = numberOf(member(description, "y"));
    std::optional<double> width = numberOf(member(description, "width"));
    std::optional<double> height = numberOf(member(description, "height"));
    if (!x || !y || !width || !height) {
        return std::nullopt;
    }
    data.rect = Rect(float(*x), float(*y), float(*width), float(*height));
    data.offset = Vec2(float(numberOf(member(description, "offsetX")).value_or(0)),
                       float(numberOf(member(description, "offsetY")).value_or(0)));
    data.originalSize =
        Size(float(numberOf(member(description, "originalWidth")).value_or(*width)),
             float(numberOf(member(description, "originalHeight")).value_or(*height)));
    return data;
}

}  // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() {
    // never destroyed: its frames may still sit in the autorelease pool at exit
    static SpriteFrameCache* cache = new SpriteFrameCache();
    return cache;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    return loadSheet(plist, nullptr, nullptr);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist,
                                               const std::string& textureFile) {
    return loadSheet(plist, &textureFile, nullptr);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture) {
    // Refused here, since loadSheet takes a null texture to mean that none was given.
    if (texture == nullptr) {
        log(LogPriority::Error, "engine", "SpriteFrameCache: no texture for " + plist);
        return false;
    }
    return loadSheet(plist, nullptr, texture);
}

bool SpriteFrameCache::loadSheet(const std::string& plist, const std::string* givenTextureFile,
                                 Texture2D* givenTexture) {
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(plist);
    if (path.empty()) {
        log(LogPriority::Error, "engine", "SpriteFrameCache: no sheet " + plist);
        return false;
    }
    const std::string content = files->getStringFromFile(path);
    PlistHandle root(readSheet(content));
    plist_t frames = member(root.get(), "frames");
    if (frames == nullptr || plist_get_node_type(frames) != PLIST_DICT) {
        log(LogPriority::Error, "engine", "SpriteFrameCache: not a sprite sheet " + plist);
        return false;
    }

    plist_t metadata = member(root.get(), "metadata");
    std::optional<std::string> texture = textOf(member(metadata, "textureFileName"));
    if (!texture) {
        texture = textOf(member(metadata, "realTextureFileName"));
    }
    // The sheet's own texture name is relative to the sheet's folder: ui/a.plist naming b.png
    // gives ui/b.png, and naming nothing gives ui/a.png. What the caller gave replaces it, except
    // that a texture without a path leaves it as it is.
    std::string textureFile =
        texture ? directoryOf(plist) + *texture : withoutSuffix(plist) + ".png";
    if (givenTextureFile != nullptr) {
        textureFile = *givenTextureFile;
    } else if (givenTexture != nullptr && !givenTexture->getPath().empty()) {
        textureFile = givenTexture->getPath();
    }

    // The old frames go only now that the new content is known to be a sheet; a file refused above
    // leaves them loaded.
    removeSpriteFramesFromFile(plist);
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(frames, &iterator);
    for (;;) {
        char* key = nullptr;
        plist_t description = nullptr;
        // The key is a copy to be freed here and null at the end; the description still belongs to
        // the tree.
        plist_dict_next_item(frames, iterator, &key, &description);
        if (key == nullptr) {
            break;
        }
        const std::string name(key);
        std::free(key);
        std::optional<FrameData> data = readFrame(description);
        if (data && !plausible(*data)) {
            log(LogPriority::Error, "engine",
                "SpriteFrameCache: frame " + name + " of " + plist + " is refused");
        } else if (data) {
            SpriteFrame* frame = SpriteFrame::create(textureFile, data->rect, data->rotated,
                                                     data->offset, data->originalSize);
            // With no texture given this sets null, and the frame loads textureFile when first
            // asked for its texture.
            frame->setTexture(givenTexture);
            addFrame(name, frame, path);
        }
    }
    std::free(iterator);
    m_sheets[path];  // a sheet of no frames is loaded too
    return true;
}

void SpriteFrameCache::addFrame(const std::string& name, SpriteFrame* frame,
                                const std::string& sheet) {
    // Retaining before the release below keeps the frame alive even if it already holds this
    // name's place.
    frame->retain();
    auto found = m_frames.find(name);
    if (found != m_frames.end()) {
        found->second.frame->release();
        found->second = Entry{frame, sheet};
    } else {
        m_frames.emplace(name, Entry{frame, sheet});
    }
    // A sheet that owned the name before still lists it; removal therefore checks the owner.
    m_sheets[sheet].push_back(name);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    std::string path = FileUtils::getInstance()->fullPathForFilename(plist);
    // A sheet whose file can no longer be found is still matched when plist is the full path it
    // was loaded under.
    if (path.empty()) {
        path = plist;
    }
    auto sheet = m_sheets.find(path);
    if (sheet == m_sheets.end()) {
        return;
    }
    for (const std::string& name : sheet->second) {
        auto found = m_frames.find(name);
        // If sheets A and B both have hero and B came last, the entry names B, so removing A
        // leaves it alone. Had B been removed first, hero would not be found at all.
        if (found != m_frames.end() && found->second.sheet == path) {
            found->second.frame->release();
            m_frames.erase(found);
        }
    }
    m_sheets.erase(sheet);
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    const std::string path = FileUtils::getInstance()->fullPathForFilename(plist);
    return m_sheets.count(path.empty() ? plist : path) != 0;
}

void SpriteFrameCache::removeSpriteFrames() {
    for (auto& [name, entry] : m_frames) {
        entry.frame->release();
    }
    m_frames.clear();
    m_sheets.clear();
}

// The pointer is borrowed: a caller must retain the frame to keep it past its removal from the
// cache.
SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto found = m_frames.find(name);
    return found == m_frames.end() ? nullptr : found->second.frame;
}

}  // namespace engine
