// Main thread only.
#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

// One frame of a sprite sheet written in the text layout (format 2).
struct SheetFrame {
    std::string name;
    std::string frame;  // "{{x,y},{w,h}}"
    std::string sourceSize = "{8,8}";
    bool rotated = false;
};

// Writes a property-list sprite sheet; answers its path.
inline std::string writeSheet(const std::string& path, const std::vector<SheetFrame>& frames,
                              const std::string& texture = "") {
    // Names and values are written as they stand, with no XML escaping, so they must not hold an
    // ampersand or a less-than sign.
    std::ofstream out(path);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict><key>frames</key><dict>\n";
    for (const SheetFrame& frame : frames) {
        out << "<key>" << frame.name << "</key><dict>"
            << "<key>frame</key><string>" << frame.frame << "</string>"
            << "<key>offset</key><string>{0,0}</string>"
            << "<key>rotated</key>" << (frame.rotated ? "<true/>" : "<false/>")
            << "<key>sourceSize</key><string>" << frame.sourceSize << "</string></dict>\n";
    }
    // Closes the frames only; the outer dictionary stays open for the metadata.
    out << "</dict>";
    // Without a texture the whole metadata block is left out, the format number included.
    if (!texture.empty()) {
        out << "<key>metadata</key><dict><key>format</key><integer>2</integer>"
            << "<key>textureFileName</key><string>" << texture << "</string></dict>";
    }
    out << "</dict></plist>\n";
    // The stream's destructor flushes and closes the file on return, so the caller gets the path
    // of a finished file.
    return path;
}

// The loading animation's 25 frames.
inline std::vector<SheetFrame> loadingFrames() {
    // The frames lie side by side in one row: n = 1 gives {{0,0},{8,8}} and n = 25 gives
    // {{192,0},{8,8}}, so a matching texture is 200 wide.
    std::vector<SheetFrame> frames;
    for (int n = 1; n <= 25; ++n) {
        frames.push_back({"Frame_" + std::to_string(n) + ".png",
                          "{{" + std::to_string(8 * (n - 1)) + ",0},{8,8}}", "{8,8}", false});
    }
    return frames;
}

}  // namespace testsupport
