// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Geometry.h"
#include "engine/render/CairoPictureCache.h"
#include "engine/render/Renderer.h"

struct _cairo;
struct _cairo_surface;
struct _cairo_font_face;
struct FT_LibraryRec_;

namespace engine {

// Draws with cairo into an image surface in memory: pictures (trimmed and turned sheet
// frames, nine-slices, the round mask), text through FreeType faces of its own, and
// shapes.
class CairoRenderer : public Renderer {
public:
    CairoRenderer();
    ~CairoRenderer() override;
    CairoRenderer(const CairoRenderer&) = delete;
    CairoRenderer& operator=(const CairoRenderer&) = delete;

    void drawFrame(Node& scene, const GLView& view) override;
    bool hasFrame() const override { return m_frame != nullptr; }
    bool writeFramePng(const std::string& path) const override;

    void drawImage(const ImageDraw& image) override;
    void drawLabel(const Label& label) override;
    void drawShapes(const DrawNode& shapes) override;

    // The last frame's size, and its pixel at (x, y) from the top left as straight RGBA
    // (red in the high byte); 0 outside the frame.
    Size getFrameSize() const;
    uint32_t pixelAt(int x, int y) const;
    // The last frame itself (a cairo image surface, ARGB32), null before one; a window
    // shows it without a copy.
    _cairo_surface* frameSurface() const { return m_frame; }
    // Where a design point of the view lands in the frame, in pixels from the top left.
    Vec2 designToFrame(const Vec2& point) const;

private:
    // A label's letters drawn at the pixel size they show at.
    struct LabelBitmap {
        std::weak_ptr<const void> owner;
        std::string signature;
        _cairo_surface* surface = nullptr;
        double margin = 0;
        uint64_t lastUsed = 0;
    };

    void visit(Node& node, double parentOpacity);
    // Copies the picture, scaled to the pixels it covers, onto the frame; false when the
    // transform asks for the general path.
    bool blitScaled(_cairo_surface* picture, double width, double height);
    _cairo_font_face* fontFace(const std::string& path);
    static void setGlyphs(_cairo* cairo, const Label& label, _cairo_font_face* face,
                          const Color3B& tint, double opacity);
    // Null when the label is drawn straight onto the frame instead.
    const LabelBitmap* labelBitmap(const Label& label, _cairo_font_face* face, double scaleX,
                                   double scaleY);
    void dropUnusedLabels();

    _cairo_surface* m_frame = nullptr;
    _cairo* m_cairo = nullptr;
    Size m_designSize;
    Size m_frameSize;
    float m_scaleX = 1;
    float m_scaleY = 1;
    // the node being drawn
    double m_opacity = 1;
    Color3B m_tint;

    CairoPictureCache m_pictures;
    std::map<const Label*, LabelBitmap> m_labels;
    uint64_t m_frameNumber = 0;
    FT_LibraryRec_* m_fontLibrary = nullptr;
    std::map<std::string, _cairo_font_face*> m_fonts;
};

}  // namespace engine
