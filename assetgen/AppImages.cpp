/*
 * Generates the app's drawn pictures, the loading animation sheets of the web modules, the head
 * picture's shaders and the font copy, all under one assets folder. AppImages::make runs these
 * steps in that order and stops at the first that fails, leaving what was already written in
 * place. The drawing goes through Painter and Drawings, and SpriteSheet packs the animation
 * frames.
 */
#include "AppImages.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>

#include "Drawings.h"
#include "SpriteSheet.h"

namespace assetgen {

namespace {

namespace fs = std::filesystem;

constexpr double kPi = std::numbers::pi;

// The head picture is drawn through a round mask: texels outside the inscribed circle
// are transparent, with a soft edge.
constexpr const char* kHeadVertexShader = R"(attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

uniform mat4 u_mvpMatrix;

varying vec2 v_texCoord;
varying vec4 v_fragmentColor;

void main()
{
    gl_Position = u_mvpMatrix * a_position;
    v_texCoord = a_texCoord;
    v_fragmentColor = a_color;
}
)";

// The mask measures from (0.5, 0.5), so the texture coordinates must run from 0 to 1 across the
// picture; a frame inside a larger sheet would be cut wrongly. The factor is 1 up to distance
// 0.49, 0.5 at 0.495 and 0 from 0.5 on. It scales alpha along with the colour, as premultiplied
// blending needs.
constexpr const char* kHeadFragmentShader = R"(#ifdef GL_ES
precision mediump float;
#endif

varying vec2 v_texCoord;
varying vec4 v_fragmentColor;

uniform sampler2D u_texture;

void main()
{
    vec4 colour = v_fragmentColor * texture2D(u_texture, v_texCoord);
    float distance = length(v_texCoord - vec2(0.5, 0.5));
    float inside = 1.0 - smoothstep(0.49, 0.5, distance);
    gl_FragColor = colour * inside;
}
)";

// The nine web modules and the colour of their loading animation.
const struct {
    // Names the sheet too: "Web_Animal" gives Web/Web_Animal.plist with the texture
    // Web_Animal.png.
    const char* directory;
    std::uint32_t colour;
} kWebModules[] = {
    {"Web_Animal", 0x7bcb4a},       {"Web_ABC", 0x4f9ef0},
    {"Web_Astronomy", 0x7d7fe8},    {"Web_Earth", 0x3fb6e8},
    {"Web_WorldHistory", 0xeaa52a}, {"Web_HistoryChronology", 0xf19a5c},
    {"Web_Paintings", 0xb57be8},    {"Web_Calendar", 0xff7a59},
    {"Web_Api", 0x29b6d6},
};

constexpr int kLoadingFrames = 25;

// A file that cannot be opened also gives false, as the stream stays failed. Binary mode keeps the
// line ends as written.
bool writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// One picture of the loading animation: twelve dots turning, the lit one leading.
void loadingFrame(Painter& p, Colour colour, int index) {
    const double w = p.width(), h = p.height();
    const double r = w * 0.36;
    for (int dot = 0; dot < 12; ++dot) {
        // Twelve dots stand 30 degrees apart, with dot 0 at -90 degrees.
        const double angle = -kPi / 2 + dot * kPi / 6;
        // how far this dot trails the lit one, 0 to 11
        const int trail = ((index * 12 / kLoadingFrames) - dot + 24) % 12;
        // For index 5 the lit dot is 5 * 12 / 25 = 2, so dot 1 trails by 1 and dot 3 by 11; the
        // added 24 keeps the remainder from going negative. On a 200 wide frame the size falls
        // from 14 at trail 0 to 6.3 at trail 11, and the alpha from 1 to 0.23.
        const double size = w * (0.07 - trail * 0.0035);
        p.circle(w / 2 + std::cos(angle) * r, h / 2 + std::sin(angle) * r, size);
        p.fill(Colour{colour.r, colour.g, colour.b, 1 - trail * 0.07});
    }
    // One whole sine wave over the 25 frames, so the last leads back into the first without a
    // jump; the word moves at most 6 pixels either way at height 200.
    const double bounce = std::sin(index * 2 * kPi / kLoadingFrames) * h * 0.03;
    p.word("加载中", w / 2, h / 2 + bounce, h * 0.15, Colour::hex(0xffffff), w * 0.5,
           colour.darker(0.3), 3);
}

bool makePictures(const fs::path& assets, const Font& font) {
    // A failed write only clears this flag, so the remaining pictures are still attempted.
    bool ok = true;
    {
        Painter p(1920, 1080, font);
        Drawings::landscape(p, Colour::hex(0x5cc3ff), Colour::hex(0xcff0ff), Colour::hex(0x7bcb4a));
        ok &= p.writePng((assets / "BackgroundImage.png").string());
    }
    {
        Painter p(380, 210, font);
        Drawings::cloud(p, 190, 105, 300);
        ok &= p.writePng((assets / "Cloud.png").string());
    }
    {
        Painter p(120, 120, font);
        Drawings::button(p, Colour::hex(0xff9a2e), true, Symbol::Arrow, "返回");
        ok &= p.writePng((assets / "Back.png").string());
    }
    {
        Painter p(16, 16, font);  // a nine-slice ground that shows nothing
        ok &= p.writePng((assets / "Empty.png").string());
    }
    {
        Painter p(256, 256, font);
        Drawings::face(p, 128, 128, 126, Colour::hex(0x8fd8ff));
        ok &= p.writePng((assets / "DefaultHead.png").string());
    }
    {
        // a card's cover, 1 : 1.36, until the real one has downloaded
        Painter p(272, 370, font);
        Drawings::tile(p, Colour::hex(0xb8c8e8), 36);
        Drawings::symbol(p, Symbol::Cards, 136, 150, 150, Colour::hex(0xffffff));
        p.word("加载中", 136, 290, 48, Colour::hex(0xffffff), 220, Colour::hex(0x7a8ab8), 2);
        fs::create_directories(assets / "Wumble");
        ok &= p.writePng((assets / "Wumble" / "LoadCard.png").string());
    }
    return ok;
}

}  // namespace

// The error text is set only on failure, and the pointer must not be null then.
bool AppImages::make(const fs::path& assets, const Font& font, const fs::path& fontFile,
                     std::string* error) {
    std::error_code code;
    fs::create_directories(assets, code);
    if (!makePictures(assets, font)) {
        *error = "cannot write the pictures";
        return false;
    }
    for (const auto& module : kWebModules) {
        SpriteSheet sheet(font);
        // Frame names count from 1 to 25, while loadingFrame takes an index from 0 to 24.
        for (int n = 1; n <= kLoadingFrames; ++n) {
            loadingFrame(sheet.add("Frame_" + std::to_string(n) + ".png", 200, 200),
                         Colour::hex(module.colour), n - 1);
        }
        const std::string name = module.directory;
        if (!sheet.write((assets / "Web" / (name + ".plist")).string(), name + ".png")) {
            *error = "cannot write the loading sheet of " + name;
            return false;
        }
    }
    if (!writeText(assets / "UserHead.vert", kHeadVertexShader) ||
        !writeText(assets / "UserHead.frag", kHeadFragmentShader)) {
        *error = "cannot write the shaders";
        return false;
    }
    const fs::path fonts = assets / "fonts";
    fs::create_directories(fonts, code);
    // The target name is fixed whatever the source file is called. Without overwrite_existing a
    // second run would fail on the copy left by the first. The call sets the code afresh, so a
    // fonts folder that could not be made shows up here as a failed copy.
    fs::copy_file(fontFile, fonts / "HuaKangFangYuanTIW7-GB_0.ttf",
                  fs::copy_options::overwrite_existing, code);
    if (code) {
        *error = "cannot copy the font " + fontFile.string() + ": " + code.message();
        return false;
    }
    return true;
}

}  // namespace assetgen
