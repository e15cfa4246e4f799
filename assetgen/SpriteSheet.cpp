/*
 * Gathers named pictures, packs them into one texture and writes that as a PNG with a property
 * list of the rectangles. add() hands out a Painter to draw on, and its pixels are read only in
 * write(), so the drawing must be finished by then. write() places the pictures on shelves, copies
 * them into the texture, saves the PNG and then the text from plistText(). Origins, names and
 * sizes are parallel lists in the order of adding, whatever order the packing used.
 */
#include "SpriteSheet.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>

namespace assetgen {

namespace {

constexpr int kPadding = 2;  // keeps neighbours out of a frame's filtered edge
// The width at which a shelf wraps; a single frame that needs more raises it in write().
constexpr int kMaxWidth = 2048;

// Each character is looked at once, so the "&" of an entity just added is not escaped again.
// Quotes can stay, as the results go only between tags and not into attributes.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// appended piece by piece: GCC 12's -Wrestrict misreads "literal" + std::string when optimising
std::string pair(int a, int b) {
    std::string text = "{";
    text += std::to_string(a);
    text += ",";
    text += std::to_string(b);
    text += "}";
    return text;
}

// rect(2, 2, 120, 80) gives "{{2,2},{120,80}}".
std::string rect(int x, int y, int w, int h) {
    std::string text = "{";
    text += pair(x, y);
    text += ",";
    text += pair(w, h);
    text += "}";
    return text;
}

}  // namespace

Painter& SpriteSheet::add(const std::string& frameName, int width, int height) {
    // Each Painter has its own heap allocation, so the reference returned here stays valid when
    // later calls make m_frames grow and move its elements.
    m_frames.push_back({frameName, std::make_unique<Painter>(width, height, m_font)});
    return *m_frames.back().picture;
}

std::string SpriteSheet::plistText(const std::vector<std::string>& names,
                                   const std::vector<std::pair<int, int>>& origins,
                                   const std::vector<std::pair<int, int>>& sizes,
                                   const std::string& textureName, int width, int height) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n  <key>frames</key>\n  <dict>\n";
    // The loop runs over `names` and indexes the other two lists without a check, so they must be
    // at least as long.
    for (size_t i = 0; i < names.size(); ++i) {
        const auto [x, y] = origins[i];
        const auto [w, h] = sizes[i];
        text += "    <key>" + escaped(names[i]) + "</key>\n    <dict>\n";
        text += "      <key>frame</key>\n      <string>" + rect(x, y, w, h) + "</string>\n";
        // Frames are packed whole and upright. That is why the offset is zero, nothing is rotated
        // and the source rectangle covers the full size.
        text += "      <key>offset</key>\n      <string>{0,0}</string>\n";
        text += "      <key>rotated</key>\n      <false/>\n";
        text +=
            "      <key>sourceColorRect</key>\n      <string>" + rect(0, 0, w, h) + "</string>\n";
        text += "      <key>sourceSize</key>\n      <string>" + pair(w, h) + "</string>\n";
        text += "    </dict>\n";
    }
    text += "  </dict>\n  <key>metadata</key>\n  <dict>\n";
    text += "    <key>format</key>\n    <integer>2</integer>\n";
    text +=
        "    <key>realTextureFileName</key>\n    <string>" + escaped(textureName) + "</string>\n";
    text += "    <key>size</key>\n    <string>" + pair(width, height) + "</string>\n";
    text += "    <key>textureFileName</key>\n    <string>" + escaped(textureName) + "</string>\n";
    text += "  </dict>\n</dict>\n</plist>\n";
    return text;
}

bool SpriteSheet::write(const std::string& plist, const std::string& textureName) const {
    // shelves, tallest pictures first
    std::vector<size_t> order(m_frames.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorting indices leaves m_frames untouched, and the stable sort keeps pictures of equal
    // height in the order of adding, so the same input gives the same layout.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return m_frames[a].picture->height() > m_frames[b].picture->height();
    });
    int widest = 0;
    for (const Frame& frame : m_frames) {
        widest = std::max(widest, frame.picture->width() + 2 * kPadding);
    }
    const int width = std::max(widest, kMaxWidth);
    std::vector<std::pair<int, int>> origins(m_frames.size());
    int x = kPadding, y = kPadding, shelf = 0;
    for (size_t index : order) {
        const Painter& picture = *m_frames[index].picture;
        // With pictures 340 wide, x goes 2, 344, 686, 1028, 1370, 1712; the sixth would need 1712
        // + 340 + 2 = 2054, over 2048, so it starts a new shelf at y = 2 + 340 + 2 = 344. The
        // first picture on a shelf fits, since the width is at least `widest`.
        if (x + picture.width() + kPadding > width) {
            x = kPadding;
            y += shelf + kPadding;
            shelf = 0;
        }
        origins[index] = {x, y};
        x += picture.width() + kPadding;
        shelf = std::max(shelf, picture.height());
    }
    int used = 0;
    for (size_t i = 0; i < m_frames.size(); ++i) {
        used = std::max(used, origins[i].first + m_frames[i].picture->width() + kPadding);
    }
    // The texture is cut to the columns in use. Without frames `used` is 0, and the 1 keeps the
    // width positive.
    const int textureWidth = std::max(1, used);
    const int textureHeight = y + shelf + kPadding;

    Painter texture(textureWidth, textureHeight, m_font);
    std::vector<std::string> names;
    std::vector<std::pair<int, int>> sizes;
    for (size_t i = 0; i < m_frames.size(); ++i) {
        const Painter& picture = *m_frames[i].picture;
        // Pending drawing has to reach the picture's surface before it is read as a source.
        cairo_surface_flush(picture.surface());
        // The offsets put the picture's top left corner on its origin. Outside the picture the
        // source is clear, so painting the whole texture leaves the frames already copied as they
        // are.
        cairo_set_source_surface(texture.context(), picture.surface(), origins[i].first,
                                 origins[i].second);
        cairo_paint(texture.context());
        names.push_back(m_frames[i].name);
        sizes.push_back({picture.width(), picture.height()});
    }

    namespace fs = std::filesystem;
    const fs::path plistPath(plist);
    std::error_code error;
    // The error code form does not throw, and its result is not looked at; success is judged by
    // the two file writes below.
    fs::create_directories(plistPath.parent_path(), error);
    if (!texture.writePng((plistPath.parent_path() / textureName).string())) {
        return false;
    }
    std::ofstream out(plistPath, std::ios::binary | std::ios::trunc);
    out << plistText(names, origins, sizes, textureName, textureWidth, textureHeight);
    return static_cast<bool>(out);
}

}  // namespace assetgen
