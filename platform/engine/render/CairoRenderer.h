// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/render/CairoPictureCache.h"
#include "engine/render/Renderer.h"

struct _cairo;
struct _cairo_surface;
struct _cairo_matrix;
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

    // Redraws only what changed since the last frame: nothing at all when no node of the
    // scene changed, the parts that changed (clipped) when they are small, else all of it.
    // A list scrolled by whole pixels has its drawn pixels moved instead, where that gives
    // the same frame.
    void drawFrame(Node& scene, const GLView& view) override;
    bool hasFrame() const override { return m_frame != nullptr; }
    bool lastFrameChanged() const override { return m_changed; }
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

    // A part of the frame in whole pixels from the top left.
    struct Area {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    // What the last frame drew again: the whole frame, some parts of it, or nothing.
    const std::vector<Area>& getRedrawnAreas() const { return m_redrawn; }
    // The part of the last frame whose pixels were moved there from the frame before
    // instead (a list scrolled by whole pixels); empty when none were.
    const Area& getMovedArea() const { return m_movedArea; }
    bool lastFrameWasFull() const { return m_full; }
    // Every frame drawn whole, changed or not (a reference to compare redraws with).
    void setRedrawEverything(bool everything) { m_redrawEverything = everything; }

private:
    // A label's letters drawn at the pixel size they show at.
    struct LabelBitmap {
        std::weak_ptr<const void> owner;
        std::string signature;
        _cairo_surface* surface = nullptr;
        double margin = 0;
        uint64_t lastUsed = 0;
        // what it was made for, to know it again without building its signature
        uint64_t version = 0;
        double scaleX = 0;
        double scaleY = 0;
        Color3B tint;
    };

    // In device pixels; empty unless x1 > x0 and y1 > y0.
    struct Box {
        double x0 = 0;
        double y0 = 0;
        double x1 = 0;
        double y1 = 0;
        bool empty() const { return !(x1 > x0 && y1 > y0); }
    };
    // What a node drew last: where, and everything that decided its pixels.
    struct Drawn {
        Box box;
        // below a pixel-aligned node: all it reached, clip or not, from that node's origin
        Box reach;
        bool reachKnown = false;
        uint64_t signature = 0;
        // the signature less where the pixel-aligned node above it lay: equal while the node
        // only moved with that node
        uint64_t shape = 0;
        uint64_t context = 0;  // what its parent handed down (see Place)
        uint64_t version = 0;
        uint64_t seen = 0;
        uint32_t index = 0;  // its place in drawing order
    };
    // What a node under a pixel-aligned node gets from its parent, in device pixels from
    // that node's origin (m_originX, m_originY), so that it is the same while the content
    // only moves with it.
    struct Place {
        double matrix[6] = {1, 0, 0, 1, 0, 0};  // as cairo keeps it: xx yx xy yy x0 y0
        Box clip;  // the clips between the pixel-aligned node and the parent
        bool clipped = false;
        uint64_t context = 0;  // all the above with the parent's opacity
    };
    // Where a pixel-aligned node lay when last drawn.
    struct Aligned {
        double originX = 0;
        double originY = 0;
        Box clip;
        uint32_t first = 0;  // the drawing order of the first node of its subtree
        uint64_t seen = 0;
    };
    // This frame's one pixel-aligned node that moved by whole pixels: while its content did
    // nothing but move with it and what lies under it is the same along the way it moved,
    // the frame's pixels inside its clip move with it and only what came into view is drawn.
    struct Scroll {
        bool found = false;
        bool inside = false;  // its subtree is being measured
        bool rigid = false;
        uint32_t first = 0;
        double dx = 0;
        double dy = 0;
        Box clip;                        // its content's clip
        Box pixels;                      // the whole pixels inside the clip
        Box moved;                       // the pixels moved
        std::vector<Box> contentDamage;  // what its content alone would damage
        std::vector<Box> overDamage;     // what nodes drawn over it need drawn again
    };
    static constexpr uint32_t kNoChange = UINT32_MAX;
    // Full paints every node and notes what it drew; Measure works out what each node
    // would draw and where, painting nothing; Partial paints the nodes over the damage.
    enum class Pass { Full, Measure, Partial };

    void visit(Node& node, double parentOpacity, const Box& clip, const Place* place);
    // After the measure: moves the pixels inside the scroll's clip when that redraws the
    // frame as a whole redraw would, and notes what is left to draw; false otherwise.
    bool moveScrolledPixels();
    // Where the kept backdrop is the same inside the pixels: the longest run of columns each
    // one colour all the way down, of rows each one colour all the way across, or all of it.
    struct Uniform {
        uint64_t taken = 0;  // the backdrop looked at
        Box pixels;
        Box columns;
        Box rows;
        bool plain = false;
    };
    const Uniform& backdropUniform(const Box& pixels);
    // A leaf that needs neither measuring nor drawing this pass (out of sight and unchanged,
    // or away from the damage): counted in drawing order, nothing else.
    bool leafStaysAsItWas(const Node& node, const Box& clip, const Place* place);
    void paint(Node& scene, Pass pass);
    // The rectangle (in the current user space) is drawn: it counts to the node's box.
    void noteRectangle(double x, double y, double width, double height, double margin);
    void noteDeviceBox(Box box);
    void mix(const void* bytes, size_t count);
    template <typename T>
    void mix(const T& value) {
        mix(&value, sizeof(value));
    }
    void addDamage(const Box& box);
    static void copyFrame(_cairo_surface* from, _cairo_surface* to);
    // Keeps the frame as drawn so far (the nodes before m_captureAt) as the backdrop.
    void captureBackdrop();
    bool overDamage(const Box& box) const;
    // Measured this frame and found to show nothing (clipped away, too small).
    bool shownNothing(const Node& node) const;
    double damageArea() const;
    // Copies the picture, scaled to the pixels it covers, onto the frame; false when the
    // transform asks for the general path.
    bool blitScaled(_cairo_surface* picture, double width, double height);
    // Draws a nine-slice from its copy at the pixel size it shows at; false when the
    // transform asks for the general path.
    bool drawNineSlice(_cairo_surface* picture, const double sourceX[4], const double sourceY[4],
                       const double destX[4], const double destY[4], double width, double height);
    // How a picture of width x height user units under the current transform is copied at
    // its pixel size: General when the transform turns it or the copy would cost more than it
    // saves, Nothing when it is too small to show; else its `w` x `h` pixels, `m` the transform.
    enum class PixelCopy { General, Nothing, Copy };
    PixelCopy pixelCopy(double width, double height, _cairo_matrix& m, long& w, long& h) const;
    // The picture (`w` x `h` pixels, made for pixelCopy's answer) noted as drawn and copied one
    // to one onto the frame where `m` puts it, on whole pixels, at the node's opacity, within
    // the clip.
    void copyOntoFrame(_cairo_surface* picture, const _cairo_matrix& m, double width, double height,
                       long w, long h);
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

    Pass m_pass = Pass::Full;
    Box m_clip;  // the node's clip in device pixels
    Box m_nodeBox;
    Box m_nodeReach;
    bool m_nodeReachKnown = true;
    uint64_t m_nodeSignature = 0;
    // the device origin of the pixel-aligned node being drawn, while inside one
    double m_originX = 0;
    double m_originY = 0;
    std::unordered_map<const Node*, Aligned> m_aligned;
    Scroll m_scroll;
    uint64_t m_backdropTaken = 0;  // counts captures
    Uniform m_uniform;
    std::unordered_map<const Node*, Drawn> m_drawn;
    std::vector<Box> m_damage;
    std::vector<Area> m_redrawn;
    Area m_movedArea;
    const Node* m_lastScene = nullptr;
    uint64_t m_lastChanges = 0;
    uint64_t m_previousChanges = 0;
    bool m_changed = false;
    bool m_full = false;
    bool m_redrawEverything = false;
    // Drawing order: the first node that changed this frame (or whose place went to another);
    // the nodes before it draw what they drew before.
    uint32_t m_paintIndex = 0;
    uint32_t m_firstChange = kNoChange;
    uint32_t m_lastFirstChange = kNoChange;
    // The frame as the nodes before m_backdropDrawn drew it, while none of them has changed
    // since: a whole redraw above them starts from a copy of it.
    _cairo_surface* m_backdrop = nullptr;
    uint32_t m_backdropDrawn = kNoChange;
    uint32_t m_skipBelow = 0;
    bool m_measuredFrame = false;
    uint32_t m_captureAt = kNoChange;
};

}  // namespace engine
