/*
 * Draws a tree of nodes into one cairo image kept from frame to frame, redrawing as little of it
 * as it can. drawFrame decides what to do, paint walks the tree once for a pass, and visit sets
 * each node's transform and calls its draw, which comes back to drawImage, drawLabel or
 * drawShapes. A measuring pass draws nothing but records each node's box, signature and place in
 * the paint order; what differs from the last record becomes damage, which a partial or full pass
 * then draws. The passes share those records, so they must count nodes alike. For scrolling lists,
 * a backdrop of what lies beneath is kept and pixels are moved.
 */
#include "engine/render/CairoRenderer.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/GLView.h"
#include "engine/core/Log.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Node.h"
#include "engine/render/ImageDraw.h"
#include "engine/text/FontFace.h"
#include "engine/textures/Texture2D.h"

namespace engine {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Only the address of this key matters: it names the slot in which a cairo font face carries its
// FreeType face.
cairo_user_data_key_t g_faceKey;

bool finite(double value) {
    return std::isfinite(value);
}

// A transform cairo takes: set on a context, one it cannot invert puts the context in its
// error state for good, and nothing draws from it again.
bool invertible(cairo_matrix_t m) {
    // The matrix comes in by value because inverting overwrites it; the caller's stays as it was.
    // NaN and infinity are refused first, and a scale of zero fails the inversion.
    return finite(m.xx) && finite(m.yx) && finite(m.xy) && finite(m.yy) && finite(m.x0) &&
           finite(m.y0) && cairo_matrix_invert(&m) == CAIRO_STATUS_SUCCESS;
}

// When it fails to make a surface cairo returns one in an error state, not null, so the status has
// to be asked too.
bool made(cairo_surface_t* surface) {
    return surface != nullptr && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
}

// Pictures larger than this on a side are not made: cairo's limit.
constexpr double kMaxSurfaceSide = 32767;

// Handed to cairo with the font face and run when cairo lets go of it, which may be later than the
// renderer's own release.
void doneFace(void* face) {
    FT_Done_Face(static_cast<FT_Face>(face));
}

// Kept for the process: cairo may hold a face (and free it) after its renderer is gone.
FT_Library fontLibrary() {
    // Runs on the first call only. A failed start is remembered as null, and fontFace then answers
    // null instead of opening fonts.
    static FT_Library library = [] {
        FT_Library created = nullptr;
        if (FT_Init_FreeType(&created) != 0) {
            log(LogPriority::Error, "engine", "CairoRenderer: FreeType did not start");
            return static_cast<FT_Library>(nullptr);
        }
        return created;
    }();
    return library;
}

// The tint scales the colours and the opacity scales the alpha alone, as cairo takes a colour not
// yet multiplied by its alpha. A red of 1.0 under a tint of 128 becomes about 0.5.
void setColour(cairo_t* cairo, const Color4F& colour, const Color3B& tint, double opacity) {
    cairo_set_source_rgba(cairo, colour.r * tint.r / 255.0, colour.g * tint.g / 255.0,
                          colour.b * tint.b / 255.0, colour.a * opacity);
}

void setColour(cairo_t* cairo, const Color4B& colour, const Color3B& tint, double opacity) {
    setColour(cairo,
              Color4F{colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f},
              tint, opacity);
}

// Pixels copied one to one need no filtering, which lets pixman take its fast paths.
cairo_filter_t filterFor(cairo_t* cairo) {
    // Reads the transform as it stands, so it has to be called after the last translate or scale
    // before drawing. An offset of 24.5 or a scale of 2 gives bilinear filtering.
    cairo_matrix_t m;
    cairo_get_matrix(cairo, &m);
    const bool unscaled = m.xy == 0 && m.yx == 0 && std::fabs(m.xx) == 1 && std::fabs(m.yy) == 1;
    const bool aligned = m.x0 == std::floor(m.x0) && m.y0 == std::floor(m.y0);
    return unscaled && aligned ? CAIRO_FILTER_FAST : CAIRO_FILTER_BILINEAR;
}

// A picture's rectangle filled from the source set, at an opacity. Pictures have hard
// edges on whole pixels, as a GPU draws its quads.
void fillRectangle(cairo_t* cairo, double x, double y, double width, double height, double alpha) {
    cairo_set_antialias(cairo, CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(cairo, x, y, width, height);
    if (alpha >= 1) {
        cairo_fill(cairo);
    } else {
        // A fill takes no opacity, so the rectangle becomes a clip and the source is painted
        // through it. That clip stays on the context: callers put a save and a restore around
        // this.
        cairo_clip(cairo);
        cairo_paint_with_alpha(cairo, alpha);
    }
}

// The picture's sub-rectangle [x0, x1) x [y0, y1) drawn onto [dx0, dx1) x [dy0, dy1), y down.
// Each patch samples only its own pixels, so a stretched centre takes no colour of its caps.
void drawPatch(cairo_t* cairo, cairo_surface_t* picture, double x0, double y0, double x1, double y1,
               double dx0, double dy0, double dx1, double dy1, double alpha) {
    if (x1 - x0 <= 0 || y1 - y0 <= 0 || dx1 - dx0 <= 0 || dy1 - dy0 <= 0) {
        return;
    }
    // The transform is worked out on a copy first. Set on the context and found impossible to
    // invert, it would stop all further drawing of the frame.
    cairo_matrix_t m;
    cairo_get_matrix(cairo, &m);
    cairo_matrix_translate(&m, dx0, dy0);
    cairo_matrix_scale(&m, (dx1 - dx0) / (x1 - x0), (dy1 - dy0) / (y1 - y0));
    if (!invertible(m)) {
        return;
    }
    cairo_surface_t* patch = cairo_surface_create_for_rectangle(picture, x0, y0, x1 - x0, y1 - y0);
    if (!made(patch)) {
        cairo_surface_destroy(patch);
        return;
    }
    cairo_save(cairo);
    cairo_translate(cairo, dx0, dy0);
    cairo_scale(cairo, (dx1 - dx0) / (x1 - x0), (dy1 - dy0) / (y1 - y0));
    cairo_set_source_surface(cairo, patch, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cairo), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cairo), filterFor(cairo));
    fillRectangle(cairo, 0, 0, x1 - x0, y1 - y0, alpha);
    cairo_restore(cairo);
    cairo_surface_destroy(patch);
}

// Splits a length into its three parts for a nine-slice: the caps keep their size
// unless the whole is shorter than both, when they shrink alike.
// The caps keep their size in points (`pixelsPerPoint` texture pixels each); the centre stretches.
void sliceAxis(double capStart, double centre, double whole, double target, double pixelsPerPoint,
               double source[4], double dest[4]) {
    // What the start cap and the centre leave over is the end cap, or nothing when they already
    // fill the whole. A picture of 60 with a cap of 20 and a centre of 20 has an end cap of 20.
    const double capEnd = std::max(0.0, whole - capStart - centre);
    source[0] = 0;
    source[1] = capStart;
    source[2] = capStart + centre;
    source[3] = whole;
    const double perPoint = pixelsPerPoint > 0 ? pixelsPerPoint : 1;
    double start = capStart / perPoint;
    double end = capEnd / perPoint;
    // With caps of 20 and 20 and a target of 30 both shrink by 0.75 to 15, so the cuts are 0, 15,
    // 15, 30 and the centre is empty. With a target of 100 and two pixels per point the caps are
    // 10 and the cuts 0, 10, 90, 100.
    if (start + end > target && start + end > 0) {
        const double shrink = target / (start + end);
        start *= shrink;
        end *= shrink;
    }
    dest[0] = 0;
    dest[1] = start;
    dest[2] = target - end;
    dest[3] = target;
}

constexpr uint64_t kSeed = 1469598103934665603ull;

// Takes eight bytes at a time and the rest one by one: 13 bytes are one word and five single
// bytes. The word is copied out because the bytes need not be aligned. Feeding one result into the
// next call chains values, so their order counts.
uint64_t mixed(uint64_t h, const void* bytes, size_t count) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        h = (h ^ word) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    for (; i < count; ++i) {
        h = (h ^ p[i]) * 1099511628211ull;
    }
    return h;
}

// Boxes that do not meet give one whose ends are crossed: 0 to 10 with 20 to 30 gives x0 = 20 and
// x1 = 10. Callers ask empty before they use the result as an area.
template <typename Box>
Box intersection(const Box& a, const Box& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

template <typename Box>
Box shifted(const Box& box, double dx, double dy) {
    return {box.x0 + dx, box.y0 + dy, box.x1 + dx, box.y1 + dy};
}

template <typename Box>
bool sameBox(const Box& a, const Box& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

// visit copies transforms into and out of Place::matrix with memcpy and hashes their bytes, which
// works only while the struct is those six numbers and no padding.
static_assert(sizeof(cairo_matrix_t) == 6 * sizeof(double), "a transform is six numbers");

}  // namespace

CairoRenderer::CairoRenderer() : m_fontLibrary(fontLibrary()) {}

// A label's surface and a font's face may be stored as null, for text too large for a bitmap or a
// font that did not open; cairo's destroy calls accept null.
CairoRenderer::~CairoRenderer() {
    for (auto& [label, bitmap] : m_labels) {
        cairo_surface_destroy(bitmap.surface);
    }
    if (m_cairo != nullptr) {
        cairo_destroy(m_cairo);
    }
    if (m_frame != nullptr) {
        cairo_surface_destroy(m_frame);
    }
    if (m_backdrop != nullptr) {
        cairo_surface_destroy(m_backdrop);
    }
    for (auto& [path, face] : m_fonts) {
        cairo_font_face_destroy(face);
    }
    m_fonts.clear();
}

// Brings the frame up to date and leaves word of what it did: m_changed, m_full, the redrawn
// rectangles and the area whose pixels were moved. It first looks for reasons to redraw
// everything; without one it measures, and the damage found decides between moving pixels, a
// partial pass and a whole one.
void CairoRenderer::drawFrame(Node& scene, const GLView& view) {
    const Size frame = view.getFrameSize();
    // Rounded to whole pixels and at least 1 x 1, so that a view of no size still gets a surface.
    const int width = std::max(1, static_cast<int>(std::lround(frame.width)));
    const int height = std::max(1, static_cast<int>(std::lround(frame.height)));
    bool whole = m_redrawEverything || &scene != m_lastScene;
    if (m_frame == nullptr || cairo_image_surface_get_width(m_frame) != width ||
        cairo_image_surface_get_height(m_frame) != height) {
        if (m_cairo != nullptr) {
            cairo_destroy(m_cairo);
        }
        if (m_frame != nullptr) {
            cairo_surface_destroy(m_frame);
        }
        m_frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        m_cairo = cairo_create(m_frame);
        whole = true;
    } else if (cairo_status(m_cairo) != CAIRO_STATUS_SUCCESS) {
        // whatever slipped past the checks below spoils one frame, not every later one
        cairo_destroy(m_cairo);
        m_cairo = cairo_create(m_frame);
        whole = true;
    }
    const Size design = view.getDesignResolutionSize();
    // A new design size or scale moves every node on the frame without any of them being changed,
    // so the change count alone would miss it.
    if (design.width != m_designSize.width || design.height != m_designSize.height ||
        view.getScaleX() != m_scaleX || view.getScaleY() != m_scaleY) {
        whole = true;
    }
    const uint64_t changes = Node::getDrawChangeCount();
    // Reached also with a new surface or a new scale, but then whole is set and the frame is drawn
    // even though the count stands still.
    if (!whole && changes == m_lastChanges) {
        // nothing of the scene changed: the frame stands as it is
        m_changed = false;
        m_full = false;
        m_redrawn.clear();
        m_movedArea = Area();
        return;
    }
    // The count at the last drawn frame, kept before it is overwritten: visit takes a node whose
    // draw mark is above it as changed since then.
    m_previousChanges = m_lastChanges;
    m_lastChanges = changes;
    m_lastScene = &scene;
    // Must come before any picture is asked for, since it may destroy surfaces. The frame number
    // goes up before dropUnusedLabels, which compares with it.
    m_pictures.startFrame();
    ++m_frameNumber;
    dropUnusedLabels();
    m_frameSize = Size(static_cast<float>(width), static_cast<float>(height));
    m_designSize = design;
    m_scaleX = view.getScaleX();
    m_scaleY = view.getScaleY();

    m_damage.clear();
    m_redrawn.clear();
    m_movedArea = Area();
    m_firstChange = kNoChange;
    // Taken now because whole may still turn true below. It tells a full pass that this frame's
    // records were already made by a measure and can be relied on.
    m_measuredFrame = !whole;
    m_skipBelow = 0;
    m_captureAt = kNoChange;
    bool moved = false;
    if (whole) {
        m_backdropDrawn = kNoChange;  // what lay under the changes is no more
        m_lastFirstChange = kNoChange;
    } else {
        m_scroll.found = false;
        m_scroll.inside = false;
        m_scroll.contentDamage.clear();
        m_scroll.overDamage.clear();
        paint(scene, Pass::Measure);
        // When the scrolled pixels could be moved, the changes inside the content are dropped, as
        // the move has dealt with them. Otherwise they count as ordinary damage.
        moved = moveScrolledPixels();
        if (!moved) {
            for (const Box& box : m_scroll.contentDamage) {
                addDamage(box);
            }
        }
        const double frameArea = static_cast<double>(width) * height;
        // On a frame of 800 x 600, 480,000 pixels, damage above 288,000 turns into a whole redraw.
        const double area = damageArea();
        // a redraw of most of the frame costs more clipped than whole
        whole = area > 0.6 * frameArea;
        // The backdrop holds the nodes painted before index m_backdropDrawn. With 40 there, a
        // change at index 12 makes it useless, while one at 40 or later leaves it good.
        if (m_firstChange < m_backdropDrawn) {
            m_backdropDrawn = kNoChange;  // something it holds changed
        }
        // Say the first change is at index 40 and covers 30 % of the frame, twice running. The
        // second time the frame is drawn whole and the backdrop taken just before node 40. From
        // the third on nodes 0 to 39 come from the backdrop, until one of them changes.
        if (m_backdropDrawn != kNoChange) {
            m_skipBelow = m_backdropDrawn;
        } else if (m_scroll.found && m_scroll.rigid && m_scroll.first > 0 &&
                   m_firstChange >= m_scroll.first && m_firstChange == m_lastFirstChange) {
            // a list scrolling on over what stands: one whole frame keeps what lies under it,
            // and the next frames move its pixels
            whole = true;
            m_captureAt = m_scroll.first;
        } else if (m_firstChange == m_lastFirstChange && m_firstChange > 0 &&
                   m_firstChange != kNoChange && area > 0.25 * frameArea) {
            // the same nodes changed again over much of the frame (a list scrolling): one
            // whole frame keeps what lies under them for the next frames
            whole = true;
            m_captureAt = m_firstChange;
        }
        m_lastFirstChange = m_firstChange;
    }
    if (whole) {
        paint(scene, Pass::Full);
        m_redrawn.push_back({0, 0, width, height});
    } else if (!m_damage.empty() || moved) {
        // The moved area is reported apart from the redrawn parts: its pixels come from the last
        // frame, shifted, and were not painted anew.
        if (moved) {
            const Box& to = m_scroll.moved;
            m_movedArea = {static_cast<int>(to.x0), static_cast<int>(to.y0),
                           static_cast<int>(to.x1 - to.x0), static_cast<int>(to.y1 - to.y0)};
        }
        if (!m_damage.empty()) {
            paint(scene, Pass::Partial);
        }
        for (const Box& box : m_damage) {
            m_redrawn.push_back({static_cast<int>(box.x0), static_cast<int>(box.y0),
                                 static_cast<int>(box.x1 - box.x0),
                                 static_cast<int>(box.y1 - box.y0)});
        }
    }
    m_full = whole;
    m_changed = !m_redrawn.empty() || moved;
}

// One walk over the scene. Except when measuring it first lays the ground, from black or from the
// backdrop; then it sets the design transform, visits the nodes and, unless the pass is partial,
// drops the records of nodes it did not meet.
void CairoRenderer::paint(Node& scene, Pass pass) {
    m_pass = pass;
    cairo_t* cairo = m_cairo;
    // The context lives on between passes, so transform and clip start afresh, in frame pixels.
    cairo_identity_matrix(cairo);
    cairo_reset_clip(cairo);
    // Counting starts over in each pass. Records, backdrop and scroll refer to nodes by this
    // index, so a node must get the same one in every pass of a frame.
    m_paintIndex = 0;
    if (pass == Pass::Full && m_skipBelow > 0) {
        copyFrame(m_backdrop, m_frame);
    } else if (pass != Pass::Measure) {
        if (pass == Pass::Partial) {
            for (const Box& box : m_damage) {
                // All the damaged parts go into one path, and the clip is their union; drawing
                // then cannot touch pixels outside them.
                cairo_rectangle(cairo, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
            }
            cairo_clip(cairo);
        }
        // SOURCE replaces the old pixels where OVER would blend with them. It is set back
        // afterwards because the operator stays on the context.
        cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
        if (m_skipBelow > 0) {
            // what lies under the changes, as it was
            cairo_set_source_surface(cairo, m_backdrop, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_FAST);
        } else {
            cairo_set_source_rgb(cairo, 0, 0, 0);
        }
        cairo_paint(cairo);
        cairo_set_operator(cairo, CAIRO_OPERATOR_OVER);
    }
    // design points, y up, the design area's centre on the frame's centre
    cairo_translate(cairo, m_frameSize.width / 2.0, m_frameSize.height / 2.0);
    // The negative y scale turns the axis upward. With a design of 400 x 300 on a frame of 800 x
    // 600 at scale 2, design (0, 0) goes to 400 - 400 = 0 across and 300 + 300 = 600 down, the
    // bottom left corner.
    cairo_scale(cairo, m_scaleX, -m_scaleY);
    cairo_translate(cairo, -m_designSize.width / 2.0, -m_designSize.height / 2.0);
    visit(scene, 1.0, Box{0, 0, m_frameSize.width, m_frameSize.height}, nullptr);
    if (pass == Pass::Full && m_captureAt != kNoChange) {
        captureBackdrop();  // nothing was drawn above the changes
    }
    if (pass != Pass::Partial) {
        // what was drawn before and is gone now (removed, hidden, faded out) leaves damage
        for (auto it = m_drawn.begin(); it != m_drawn.end();) {
            // A record not stamped with this frame's number belongs to a node the walk did not
            // draw. Its old box is damage, and its old index counts as a change so that a backdrop
            // still showing it is given up. The pointer serves only as a key here, so the node
            // itself may be gone.
            if (it->second.seen != m_frameNumber) {
                if (pass == Pass::Measure) {
                    addDamage(it->second.box);
                    m_firstChange = std::min(m_firstChange, it->second.index);
                    const Box reach{std::floor(m_scroll.clip.x0), std::floor(m_scroll.clip.y0),
                                    std::ceil(m_scroll.clip.x1), std::ceil(m_scroll.clip.y1)};
                    if (m_scroll.found && !intersection(it->second.box, reach).empty()) {
                        m_scroll.rigid = false;  // what it left there would move with the rest
                    }
                }
                it = m_drawn.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = m_aligned.begin(); it != m_aligned.end();) {
            it = it->second.seen != m_frameNumber ? m_aligned.erase(it) : std::next(it);
        }
    }
    // The error stays in the context. The next drawFrame finds it there, makes a new context and
    // draws the whole frame.
    if (cairo_status(cairo) != CAIRO_STATUS_SUCCESS) {
        log(LogPriority::Error, "engine",
            std::string("CairoRenderer: the frame was cut short: ") +
                cairo_status_to_string(cairo_status(cairo)));
    }
    cairo_reset_clip(cairo);
    if (pass != Pass::Measure) {
        // Finishes pending drawing, so that code reading the surface's bytes directly, such as
        // pixelAt, sees the result.
        cairo_surface_flush(m_frame);
    }
}

// Handles a node and what is below it: transform, clip, children of negative order, the node
// itself, the other children. A node that returns early here takes no paint index, and neither do
// its children. place is null until a pixel-aligned ancestor is met; from there on it carries the
// transform and clip relative to that ancestor.
void CairoRenderer::visit(Node& node, double parentOpacity, const Box& parentClip,
                          const Place* place) {
    if (!node.isVisible()) {
        return;
    }
    // Opacities multiply down the tree: a parent at 0.5 and a node at 128 of 255 give about 0.25.
    const double opacity = parentOpacity * node.getOpacity() / 255.0;
    if (opacity <= 0 || node.getScaleX() == 0 || node.getScaleY() == 0) {
        return;
    }
    const std::vector<Node*>& children = node.getChildren();
    // Only a node without children may be skipped, since the shortcut advances the paint index by
    // exactly one.
    if (children.empty() && leafStaysAsItWas(node, parentClip, place)) {
        return;
    }
    cairo_t* cairo = m_cairo;
    const Size& size = node.getContentSize();
    const Vec2& anchor = node.getAnchorPoint();
    // below a pixel-aligned node, from its origin: the same while the content only moves
    // with it
    cairo_matrix_t m;
    // The transform below a pixel-aligned node leaves out where that node lies. When a list
    // scrolls, the transforms of its rows, and the hashes made from them, therefore stay the same.
    if (place != nullptr) {
        std::memcpy(&m, place->matrix, sizeof(m));
    } else {
        cairo_get_matrix(cairo, &m);
    }
    cairo_matrix_translate(&m, node.getPositionX(), node.getPositionY());
    cairo_matrix_scale(&m, node.getScaleX(), node.getScaleY());
    // Puts the origin at the content's corner: a width of 100 with an anchor of 0.5 shifts by -50,
    // after the scale, so in the node's own units.
    cairo_matrix_translate(&m, -anchor.x * size.width, -anchor.y * size.height);
    const bool aligned = node.isPixelAligned() && m.xy == 0 && m.yx == 0;
    if (aligned) {
        // Nested in another aligned node this rounds relative to that node's origin, which is
        // whole itself, so the result is whole on the frame too.
        m.x0 = std::round(m.x0);
        m.y0 = std::round(m.y0);
    }
    cairo_matrix_t device = m;
    if (place != nullptr) {
        // The context and the tests need the real place on the frame, so the origin left out of m
        // is added back here.
        device.x0 += m_originX;
        device.y0 += m_originY;
    }
    if (!invertible(device) || !finite(size.width) || !finite(size.height)) {
        return;  // a node no one can see, and its children with it
    }
    // Only the outermost pixel-aligned node starts an origin. Its position moves into m_originX
    // and m_originY, m keeps none of it, and the origin is cleared at the end of this call.
    const bool starts = aligned && place == nullptr;
    if (starts) {
        m_originX = m.x0;
        m_originY = m.y0;
        m.x0 = 0;
        m.y0 = 0;
    }
    cairo_save(cairo);
    cairo_set_matrix(cairo, &device);
    Box clip = parentClip;
    if (node.isClippingToBounds()) {
        // While measuring nothing is drawn and cairo needs no clip, but the clip box is worked out
        // in every pass, as the nodes' boxes are cut by it.
        if (m_pass != Pass::Measure) {
            cairo_rectangle(cairo, 0, 0, size.width, size.height);
            cairo_clip(cairo);
        }
        // nodes are never turned: the clip is a rectangle of the frame
        double x0 = 0;
        double y0 = 0;
        double x1 = size.width;
        double y1 = size.height;
        cairo_user_to_device(cairo, &x0, &y0);
        cairo_user_to_device(cairo, &x1, &y1);
        // The y axis is turned over, so the content's lower edge has the larger device y; min and
        // max sort the corners before they narrow the parent's clip.
        clip.x0 = std::max(clip.x0, std::min(x0, x1));
        clip.x1 = std::min(clip.x1, std::max(x0, x1));
        clip.y0 = std::max(clip.y0, std::min(y0, y1));
        clip.y1 = std::min(clip.y1, std::max(y0, y1));
    }
    // what the children get, below a pixel-aligned node
    Place own;
    const Place* below = nullptr;
    if (place != nullptr || starts) {
        std::memcpy(own.matrix, &m, sizeof(m));
        if (place != nullptr) {
            own.clip = place->clip;
            own.clipped = place->clipped;
        }
        if (node.isClippingToBounds()) {
            double x0 = 0;
            double y0 = 0;
            double x1 = size.width;
            double y1 = size.height;
            cairo_matrix_transform_point(&m, &x0, &y0);
            cairo_matrix_transform_point(&m, &x1, &y1);
            const Box mine{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
            // Only clips set at or below the aligned node are kept here, relative to its origin. A
            // clip further out does not move with the content and would alter the hash at each
            // scroll step.
            own.clip = own.clipped ? intersection(own.clip, mine) : mine;
            own.clipped = true;
        }
        // Sums up what this node hands down: transform, opacity and relative clip. While the hash
        // is the same, a leaf below has been given the same things, which leafStaysAsItWas relies
        // on.
        own.context = mixed(kSeed, own.matrix, sizeof(own.matrix));
        own.context = mixed(own.context, &opacity, sizeof(opacity));
        own.context = mixed(own.context, &own.clip, sizeof(own.clip));
        own.context = mixed(own.context, &own.clipped, sizeof(own.clipped));
        below = &own;
    }
    const uint32_t first = m_paintIndex;
    bool scrolls = false;
    if (starts && m_pass != Pass::Partial) {
        auto [at, fresh] = m_aligned.try_emplace(&node);
        Aligned& was = at->second;
        // The first aligned node that was there in the last frame and has a new origin is taken as
        // the scrolled content. One that clips to its own bounds is left out, since its clip would
        // travel along with it.
        if (m_pass == Pass::Measure && !fresh && !m_scroll.found && was.seen + 1 == m_frameNumber &&
            !node.isClippingToBounds() && (was.originX != m_originX || was.originY != m_originY)) {
            scrolls = true;
            m_scroll.found = true;
            m_scroll.inside = true;
            m_scroll.first = first;
            m_scroll.dx = m_originX - was.originX;
            m_scroll.dy = m_originY - was.originY;
            m_scroll.clip = clip;
            // The whole pixels fully inside the clip, which are the only ones that can be moved: a
            // clip from 10.3 to 90.7 gives 11 to 90.
            m_scroll.pixels = {std::ceil(clip.x0), std::ceil(clip.y0), std::floor(clip.x1),
                               std::floor(clip.y1)};
            // The move is possible so far if the content starts at the same paint index and under
            // the same clip as before. Nodes visited later can only turn this to false.
            m_scroll.rigid = was.first == first && sameBox(was.clip, clip);
        }
        was.originX = m_originX;
        was.originY = m_originY;
        was.clip = clip;
        was.first = first;
        was.seen = m_frameNumber;
    }
    // below the node come its children of negative z order, then the node, then the rest
    size_t next = 0;
    // Relies on the children being sorted by z order: the loop stops at the first that is not
    // negative, and the rest are drawn after the node.
    for (; next < children.size() && children[next]->getLocalZOrder() < 0; ++next) {
        visit(*children[next], opacity, clip, below);
    }
    // Set only now because the children just visited wrote their own values into these members;
    // earlier, the node would be drawn with the opacity, tint and clip of its last child.
    m_opacity = opacity;
    m_tint = node.getColor();
    m_clip = clip;
    const uint32_t index = m_paintIndex++;
    // Before the node at this index draws, so the backdrop holds exactly the nodes with smaller
    // indices.
    if (m_pass == Pass::Full && index == m_captureAt) {
        captureBackdrop();
    }
    if (m_pass == Pass::Partial) {
        const auto drawn = m_drawn.find(&node);
        // A node is drawn again only when it is not in the backdrop and its box, fresh from the
        // measure, overlaps some damage.
        if (index >= m_skipBelow && drawn != m_drawn.end() && overDamage(drawn->second.box)) {
            node.draw(*this);
        }
    } else if (m_pass == Pass::Full && m_measuredFrame &&
               (index < m_skipBelow || shownNothing(node))) {
        // in the backdrop, or nothing of it shows: its record as the measure left it
    } else {
        // The draw call below fills these in: the drawing methods widen the box and the reach and
        // mix what decides the look into the signature.
        m_nodeBox = Box();
        m_nodeReach = Box();
        m_nodeReachKnown = true;
        m_nodeSignature = kSeed;
        mix(m);
        mix(opacity);
        mix(m_tint);
        if (below != nullptr) {
            mix(below->clip);
            mix(below->clipped);
        } else {
            mix(clip);
        }
        node.draw(*this);
        // The hash without the position. Where the signature differs and this does not, below an
        // aligned node, the content has merely moved or is cut differently.
        const uint64_t shape = m_nodeSignature;
        if (below != nullptr) {
            // where it lands, and all that cuts it
            mix(m_originX);
            mix(m_originY);
            mix(clip);
        }
        // A node that reported a change counts as changed even if its signature came out the same.
        const bool marked = node.getDrawMark() > m_previousChanges;
        auto [drawn, fresh] = m_drawn.try_emplace(&node);
        Drawn& last = drawn->second;
        if (m_pass == Pass::Measure) {
            const bool same = !fresh && !marked && last.signature == m_nodeSignature &&
                              sameBox(last.box, m_nodeBox);
            if (!same && m_scroll.inside) {
                // only what shows in either frame must have moved with the content
                const bool shown = !m_nodeBox.empty() || (!fresh && !last.box.empty());
                // The move fails if a node that shows, now or before, is new, reported a change,
                // looks different or took another place in the paint order. A row that merely
                // scrolled into view passes this test.
                if (shown && (fresh || marked || last.shape != shape || last.index != index)) {
                    m_scroll.rigid = false;
                }
                if (!fresh) {
                    m_scroll.contentDamage.push_back(last.box);
                    m_firstChange = std::min(m_firstChange, last.index);
                }
                m_scroll.contentDamage.push_back(m_nodeBox);
                m_firstChange = std::min(m_firstChange, index);
            } else if (!same) {
                // Both places are damaged: the old one to uncover what was under the node, the new
                // one to draw it.
                if (!fresh) {
                    addDamage(last.box);
                    m_firstChange = std::min(m_firstChange, last.index);
                }
                addDamage(m_nodeBox);
                m_firstChange = std::min(m_firstChange, index);
            }
            if (m_scroll.found && !m_scroll.inside) {
                // drawn over the scrolled content: where it shows now, and where the pixels
                // it left there move to
                m_scroll.overDamage.push_back(intersection(m_nodeBox, m_scroll.pixels));
                if (!fresh) {
                    m_scroll.overDamage.push_back(
                        intersection(shifted(last.box, m_scroll.dx, m_scroll.dy), m_scroll.pixels));
                }
            }
        }
        last.box = m_nodeBox;
        last.signature = m_nodeSignature;
        last.shape = shape;
        last.reachKnown = below != nullptr && m_nodeReachKnown;
        // Kept relative to the aligned origin, so that a later frame can add its own origin and
        // learn where the leaf would land without drawing it.
        last.reach = shifted(m_nodeReach, -m_originX, -m_originY);
        // The parent's hash, not this node's own, since it stands for what was handed to this
        // node.
        last.context = place != nullptr ? place->context : 0;
        last.version = node.getDrawVersion();
        last.seen = m_frameNumber;
        last.index = index;
    }
    for (; next < children.size(); ++next) {
        visit(*children[next], opacity, clip, below);
    }
    // Nodes visited from here on are painted over the scrolled content and are no longer part of
    // it.
    if (scrolls) {
        m_scroll.inside = false;
    }
    if (starts) {
        m_originX = 0;
        m_originY = 0;
    }
    cairo_restore(cairo);
}

// Tells visit that a leaf needs no work in this pass. When the answer is true the paint index has
// moved on by one, as if the leaf had been visited; when false it is untouched and visit counts
// the leaf itself.
bool CairoRenderer::leafStaysAsItWas(const Node& node, const Box& clip, const Place* place) {
    const auto found = m_drawn.find(&node);
    if (found == m_drawn.end()) {
        return false;
    }
    Drawn& last = found->second;
    if (m_pass == Pass::Measure) {
        // under a pixel-aligned node, a leaf out of sight that did not change since the last
        // frame, nor what its parent hands down, stays out of sight where it is now
        if (place == nullptr || last.seen + 1 != m_frameNumber || !last.box.empty() ||
            !last.reachKnown || last.reach.empty() || last.context != place->context ||
            last.version != node.getDrawVersion() || node.getDrawMark() > m_previousChanges) {
            return false;
        }
        // The reach is what the leaf would cover without any clip. Moved to the current origin and
        // cut by the current clip, it shows whether scrolling has brought the leaf into sight.
        const Box at = shifted(last.reach, m_originX, m_originY);
        const Box shown{std::max(at.x0, std::floor(clip.x0)), std::max(at.y0, std::floor(clip.y0)),
                        std::min(at.x1, std::ceil(clip.x1)), std::min(at.y1, std::ceil(clip.y1))};
        if (!shown.empty()) {
            return false;
        }
        // The record is stamped although nothing was drawn, or paint would take the leaf for
        // removed and drop it.
        last.seen = m_frameNumber;
        last.index = m_paintIndex++;
        return true;
    }
    // measured this frame: a leaf that draws nothing of what is drawn now needs no transform
    if (last.seen != m_frameNumber || last.index != m_paintIndex) {
        return false;
    }
    bool stays = false;
    if (m_pass == Pass::Partial) {
        // In the backdrop already, or clear of all damage.
        stays = last.index < m_skipBelow || !overDamage(last.box);
    } else if (m_measuredFrame) {
        // The leaf at the capture index is not skipped even when nothing of it shows, because the
        // backdrop is taken from within its visit.
        stays = (last.index < m_skipBelow || last.box.empty()) && last.index != m_captureAt;
    }
    if (stays) {
        ++m_paintIndex;
    }
    return stays;
}

// Copies raw bytes, so both surfaces must have the same height and stride; captureBackdrop sees to
// that when it makes one. A frame of 800 x 600 is 3200 * 600 = 1,920,000 bytes.
void CairoRenderer::copyFrame(cairo_surface_t* from, cairo_surface_t* to) {
    cairo_surface_flush(from);
    cairo_surface_flush(to);
    const size_t bytes = static_cast<size_t>(cairo_image_surface_get_stride(from)) *
                         static_cast<size_t>(cairo_image_surface_get_height(from));
    std::memcpy(cairo_image_surface_get_data(to), cairo_image_surface_get_data(from), bytes);
    cairo_surface_mark_dirty(to);
}

void CairoRenderer::captureBackdrop() {
    const int width = cairo_image_surface_get_width(m_frame);
    const int height = cairo_image_surface_get_height(m_frame);
    if (m_backdrop == nullptr || cairo_image_surface_get_width(m_backdrop) != width ||
        cairo_image_surface_get_height(m_backdrop) != height) {
        if (m_backdrop != nullptr) {
            cairo_surface_destroy(m_backdrop);
        }
        m_backdrop = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        if (!made(m_backdrop) ||
            cairo_image_surface_get_stride(m_backdrop) != cairo_image_surface_get_stride(m_frame)) {
            // Without a backdrop the frame is simply drawn on. The capture index is cleared so
            // that paint does not try again at the end of the walk.
            cairo_surface_destroy(m_backdrop);
            m_backdrop = nullptr;
            m_captureAt = kNoChange;
            return;
        }
    }
    copyFrame(m_frame, m_backdrop);
    // The count tells backdropUniform that what it found out about an earlier backdrop no longer
    // holds.
    ++m_backdropTaken;
    m_backdropDrawn = m_captureAt;
    m_captureAt = kNoChange;
}

// Shifts the pixels already on the frame to where the scrolled content now lies, and leaves as
// damage only what the shift cannot supply. False means nothing was touched and the caller has to
// repaint the content's damage.
bool CairoRenderer::moveScrolledPixels() {
    const Scroll& scroll = m_scroll;
    // the content moved by whole pixels and nothing else of it changed, over a backdrop
    // that holds all that lies under it and nothing of it
    if (!scroll.found || !scroll.rigid || m_backdrop == nullptr ||
        m_backdropDrawn != scroll.first || m_firstChange < scroll.first) {
        return false;
    }
    const Box& in = scroll.pixels;
    const double dx = scroll.dx;
    const double dy = scroll.dy;
    // The shift must also be shorter than the area: a list 300 pixels high that scrolls by 300
    // leaves nothing to reuse.
    if (in.empty() || dx != std::round(dx) || dy != std::round(dy) ||
        !(std::fabs(dx) < in.x1 - in.x0) || !(std::fabs(dy) < in.y1 - in.y0)) {
        return false;
    }
    // where the backdrop is the same all along the way the pixels move: there they can move
    const Uniform& uniform = backdropUniform(in);
    // Moved pixels take the backdrop behind them along. For a vertical move each column must
    // therefore be of one colour, for a horizontal move each row, and for a slanting one the whole
    // area: a gradient from left to right allows moving up and down but not sideways.
    const Box moving = dx == 0         ? uniform.columns
                       : dy == 0       ? uniform.rows
                       : uniform.plain ? in
                                       : Box();
    if (!(std::fabs(dx) < moving.x1 - moving.x0) || !(std::fabs(dy) < moving.y1 - moving.y0)) {
        return false;
    }
    // The part whose source pixels also lie inside the movable area: rows 100 to 400 moved down by
    // 30 are written at 130 to 400, read from 100 to 370.
    const Box to = intersection(moving, shifted(moving, dx, dy));
    cairo_surface_flush(m_frame);
    unsigned char* data = cairo_image_surface_get_data(m_frame);
    const auto stride = static_cast<ptrdiff_t>(cairo_image_surface_get_stride(m_frame));
    const auto x0 = static_cast<ptrdiff_t>(to.x0);
    const auto y0 = static_cast<ptrdiff_t>(to.y0);
    const auto y1 = static_cast<ptrdiff_t>(to.y1);
    const auto moveX = static_cast<ptrdiff_t>(dx);
    const auto moveY = static_cast<ptrdiff_t>(dy);
    const auto bytes = static_cast<size_t>(to.x1 - to.x0) * 4;
    // rows in the order that reads each before it is written over
    for (ptrdiff_t i = 0; i < y1 - y0; ++i) {
        // Moving down starts at the bottom row, moving up at the top one; the other way round,
        // rows would be overwritten before they are read. Overlap within a row is left to memmove.
        const ptrdiff_t y = moveY > 0 ? y1 - 1 - i : y0 + i;
        std::memmove(data + y * stride + x0 * 4, data + (y - moveY) * stride + (x0 - moveX) * 4,
                     bytes);
    }
    cairo_surface_mark_dirty(m_frame);
    m_scroll.moved = to;
    for (const Box& box : scroll.overDamage) {
        // Comes before the parts below are pushed: addDamage joins whatever touches, and would run
        // the thin strips together into one large box.
        addDamage(box);
    }
    // the rest, in parts that do not overlap, each kept on its own: merged, they would take
    // in the whole clip
    const Box edge{std::floor(scroll.clip.x0), std::floor(scroll.clip.y0),
                   std::ceil(scroll.clip.x1), std::ceil(scroll.clip.y1)};
    // In a movable area 0 to 300 across and 100 to 400 down, moved down by 30, the first part is
    // the strip from 100 to 130 and the next three are empty. If the area fills whole clip pixels
    // exactly, so are all the others.
    const Box parts[] = {
        // what came into view
        {moving.x0, moving.y0, moving.x1, to.y0},
        {moving.x0, to.y1, moving.x1, moving.y1},
        {moving.x0, to.y0, to.x0, to.y1},
        {to.x1, to.y0, moving.x1, to.y1},
        // inside the clip, where the backdrop does not allow a move
        {in.x0, in.y0, in.x1, moving.y0},
        {in.x0, moving.y1, in.x1, in.y1},
        {in.x0, moving.y0, moving.x0, moving.y1},
        {moving.x1, moving.y0, in.x1, moving.y1},
        // the pixels the clip's edges cut through
        {edge.x0, edge.y0, edge.x1, in.y0},
        {edge.x0, in.y1, edge.x1, edge.y1},
        {edge.x0, in.y0, in.x0, in.y1},
        {in.x1, in.y0, edge.x1, in.y1},
    };
    for (const Box& part : parts) {
        if (!part.empty()) {
            m_damage.push_back(part);
        }
    }
    return true;
}

// Finds which columns and rows of the backdrop are of a single colour within the given pixels.
// That means reading all of them, so the answer is kept until another backdrop is taken or another
// area asked for.
const CairoRenderer::Uniform& CairoRenderer::backdropUniform(const Box& pixels) {
    // looked at once for each backdrop kept
    Uniform& u = m_uniform;
    if (u.taken == m_backdropTaken && sameBox(u.pixels, pixels)) {
        return u;
    }
    u = Uniform();
    u.taken = m_backdropTaken;
    u.pixels = pixels;
    if (pixels.x0 < 0 || pixels.y0 < 0 || pixels.x1 > cairo_image_surface_get_width(m_backdrop) ||
        pixels.y1 > cairo_image_surface_get_height(m_backdrop)) {
        return u;
    }
    cairo_surface_flush(m_backdrop);
    const unsigned char* data = cairo_image_surface_get_data(m_backdrop);
    const auto stride = static_cast<size_t>(cairo_image_surface_get_stride(m_backdrop));
    const auto x0 = static_cast<size_t>(pixels.x0);
    const auto x1 = static_cast<size_t>(pixels.x1);
    const auto y0 = static_cast<size_t>(pixels.y0);
    const auto y1 = static_cast<size_t>(pixels.y1);
    const auto* top = reinterpret_cast<const uint32_t*>(data + y0 * stride);
    // Indexed by frame coordinates to keep the loops simple; entries before x0, and before y0 for
    // the rows, are never looked at.
    std::vector<bool> column(x1, true);  // the same all the way down
    std::vector<bool> row(y1, true);     // the same all the way across
    for (size_t y = y0; y < y1; ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (size_t x = x0; x < x1; ++x) {
            if (line[x] != top[x]) {
                column[x] = false;
            }
            if (line[x] != line[x0]) {
                row[y] = false;
            }
        }
    }
    // the longest run of each
    auto longest = [](const std::vector<bool>& same, size_t from, size_t to) {
        size_t best = from;
        size_t bestEnd = from;
        // For the flags 1 1 0 1 1 1 the answer is 3 to 6, the end not included. Where no flag is
        // set it is an empty run at the start.
        for (size_t start = from; start < to;) {
            size_t end = start;
            while (end < to && same[end]) {
                ++end;
            }
            if (end - start > bestEnd - best) {
                best = start;
                bestEnd = end;
            }
            start = end + 1;
        }
        return std::pair<double, double>(static_cast<double>(best), static_cast<double>(bestEnd));
    };
    const auto [columnsFrom, columnsTo] = longest(column, x0, x1);
    const auto [rowsFrom, rowsTo] = longest(row, y0, y1);
    u.columns = {columnsFrom, pixels.y0, columnsTo, pixels.y1};
    u.rows = {pixels.x0, rowsFrom, pixels.x1, rowsTo};
    // Both runs span the full area, so every pixel in it has the same colour.
    u.plain = columnsTo - columnsFrom == pixels.x1 - pixels.x0 &&
              rowsTo - rowsFrom == pixels.y1 - pixels.y0;
    return u;
}

void CairoRenderer::mix(const void* bytes, size_t count) {
    m_nodeSignature = mixed(m_nodeSignature, bytes, count);
}

void CairoRenderer::noteRectangle(double x, double y, double width, double height, double margin) {
    double xs[4] = {x, x + width, x, x + width};
    double ys[4] = {y, y, y + height, y + height};
    // Starts turned inside out, so the first corner replaces all four values.
    Box box{1e300, 1e300, -1e300, -1e300};
    for (int i = 0; i < 4; ++i) {
        cairo_user_to_device(m_cairo, &xs[i], &ys[i]);
        box.x0 = std::min(box.x0, xs[i]);
        box.y0 = std::min(box.y0, ys[i]);
        box.x1 = std::max(box.x1, xs[i]);
        box.y1 = std::max(box.y1, ys[i]);
    }
    // Added after the corners are mapped, so the margin is in frame pixels whatever the node's
    // scale.
    box.x0 -= margin;
    box.y0 -= margin;
    box.x1 += margin;
    box.y1 += margin;
    noteDeviceBox(box);
}

// Adds one drawn piece to the node's record in two forms: m_nodeReach without the clip, for
// judging later whether a hidden leaf has come into sight, and m_nodeBox cut by the clip, which is
// what damage is made of.
void CairoRenderer::noteDeviceBox(Box box) {
    if (!finite(box.x0) || !finite(box.y0) || !finite(box.x1) || !finite(box.y1)) {
        box = m_clip;  // nothing sure of where it lands: all it may reach
        m_nodeReachKnown = false;
    }
    // whole pixels, and only what the clip lets show
    box.x0 = std::floor(box.x0);
    box.y0 = std::floor(box.y0);
    box.x1 = std::ceil(box.x1);
    box.y1 = std::ceil(box.y1);
    if (!box.empty()) {
        m_nodeReach = m_nodeReach.empty()
                          ? box
                          : Box{std::min(m_nodeReach.x0, box.x0), std::min(m_nodeReach.y0, box.y0),
                                std::max(m_nodeReach.x1, box.x1), std::max(m_nodeReach.y1, box.y1)};
    }
    box.x0 = std::max(box.x0, std::floor(m_clip.x0));
    box.y0 = std::max(box.y0, std::floor(m_clip.y0));
    box.x1 = std::min(box.x1, std::ceil(m_clip.x1));
    box.y1 = std::min(box.y1, std::ceil(m_clip.y1));
    if (box.empty()) {
        return;
    }
    if (m_nodeBox.empty()) {
        m_nodeBox = box;
        return;
    }
    // A node that draws several pieces gets one box round them all, gaps included.
    m_nodeBox.x0 = std::min(m_nodeBox.x0, box.x0);
    m_nodeBox.y0 = std::min(m_nodeBox.y0, box.y0);
    m_nodeBox.x1 = std::max(m_nodeBox.x1, box.x1);
    m_nodeBox.y1 = std::max(m_nodeBox.y1, box.y1);
}

void CairoRenderer::addDamage(const Box& box) {
    if (box.empty()) {
        return;
    }
    Box merged = box;
    // overlapping or touching parts become one, so that no pixel is drawn twice
    for (bool grew = true; grew;) {
        // After each join the search starts over, as the larger box may now touch parts already
        // passed, and the erase has ended the iterator. With 0 to 10 and 20 to 30 in the list,
        // adding 10 to 20 ends as 0 to 30.
        grew = false;
        for (auto it = m_damage.begin(); it != m_damage.end(); ++it) {
            if (it->x0 <= merged.x1 && merged.x0 <= it->x1 && it->y0 <= merged.y1 &&
                merged.y0 <= it->y1) {
                merged.x0 = std::min(merged.x0, it->x0);
                merged.y0 = std::min(merged.y0, it->y0);
                merged.x1 = std::max(merged.x1, it->x1);
                merged.y1 = std::max(merged.y1, it->y1);
                m_damage.erase(it);
                grew = true;
                break;
            }
        }
    }
    m_damage.push_back(merged);
    // More than 16 parts are replaced by the one box round all of them, which keeps the clip and
    // the overlap tests short at the price of some extra area.
    constexpr size_t kMostParts = 16;
    if (m_damage.size() > kMostParts) {
        Box all = m_damage.front();
        for (const Box& part : m_damage) {
            all.x0 = std::min(all.x0, part.x0);
            all.y0 = std::min(all.y0, part.y0);
            all.x1 = std::max(all.x1, part.x1);
            all.y1 = std::max(all.y1, part.y1);
        }
        m_damage.assign(1, all);
    }
}

bool CairoRenderer::shownNothing(const Node& node) const {
    const auto drawn = m_drawn.find(&node);
    return drawn != m_drawn.end() && drawn->second.seen == m_frameNumber &&
           drawn->second.box.empty();
}

// Sharing an edge is not enough: a box from 0 to 10 has no pixel in a part from 10 to 20.
bool CairoRenderer::overDamage(const Box& box) const {
    if (box.empty()) {
        return false;
    }
    return std::any_of(m_damage.begin(), m_damage.end(), [&box](const Box& part) {
        return part.x0 < box.x1 && box.x0 < part.x1 && part.y0 < box.y1 && box.y0 < part.y1;
    });
}

double CairoRenderer::damageArea() const {
    double area = 0;
    for (const Box& part : m_damage) {
        area += (part.x1 - part.x0) * (part.y1 - part.y0);
    }
    return area;
}

// Draws one picture, or measures it. It sets up a space with y down and the flips applied, then
// tries to copy ready-made pixels of the exact size, through drawNineSlice or blitScaled. Only if
// that cannot be done does it let cairo scale while drawing.
void CairoRenderer::drawImage(const ImageDraw& image) {
    if (image.texture == nullptr || !(image.rect.size.width > 0) || !(image.rect.size.height > 0) ||
        !(image.size.width > 0) || !(image.size.height > 0) || !finite(image.size.width) ||
        !finite(image.size.height) || !finite(image.offset.x) || !finite(image.offset.y) ||
        !finite(image.originalSize.width) || !finite(image.originalSize.height)) {
        return;
    }
    // The tint is already in the picture, whereas the opacity is applied on drawing, so a fading
    // sprite needs no new picture for each step.
    cairo_surface_t* picture = m_pictures.picture(image, m_tint);
    if (picture == nullptr) {
        return;
    }
    if (m_pass != Pass::Partial) {
        // The values that decide how the picture looks go into the node's signature. A partial
        // pass leaves this out because it compares no signatures.
        mix(picture);
        mix(image.rect);
        mix(image.rotated);
        mix(image.offset);
        mix(image.originalSize);
        mix(image.size);
        mix(image.pixelsPerPoint);
        mix(image.nineSlice);
        mix(image.capInsets);
        mix(image.flippedX);
        mix(image.flippedY);
        mix(image.effect);
    }
    cairo_t* cairo = m_cairo;
    const double width = image.size.width;
    const double height = image.size.height;
    cairo_matrix_t whole;
    cairo_get_matrix(cairo, &whole);
    // Tests the scale together with the size: each may be acceptable by itself while their product
    // overflows or vanishes.
    cairo_matrix_scale(&whole, width, height);
    if (!invertible(whole)) {
        return;  // nothing that shows
    }
    cairo_save(cairo);
    if (image.effect == ShaderEffect::RoundMask && m_pass != Pass::Measure) {
        // The unit circle is stretched to an ellipse filling the content. The inner restore undoes
        // the stretch but not the path, which cairo keeps outside its saved state, so the clip can
        // still use it.
        cairo_save(cairo);
        cairo_translate(cairo, width / 2, height / 2);
        cairo_scale(cairo, width / 2, height / 2);
        cairo_arc(cairo, 0, 0, 1, 0, 2 * kPi);
        cairo_restore(cairo);
        cairo_clip(cairo);
    }
    // y down from the content's top left, as pictures are stored
    cairo_translate(cairo, 0, height);
    cairo_scale(cairo, 1, -1);
    if (image.flippedX) {
        cairo_translate(cairo, width, 0);
        cairo_scale(cairo, -1, 1);
    }
    if (image.flippedY) {
        cairo_translate(cairo, 0, height);
        cairo_scale(cairo, 1, -1);
    }
    const double pw = image.rect.size.width;
    const double ph = image.rect.size.height;
    if (image.nineSlice) {
        double sx[4], sy[4], dx[4], dy[4];
        // The insets describe the centre part in picture pixels: their origin is the size of the
        // first cap, their size that of the centre. Each axis is cut on its own.
        sliceAxis(image.capInsets.origin.x, image.capInsets.size.width, pw, width,
                  image.pixelsPerPoint, sx, dx);
        sliceAxis(image.capInsets.origin.y, image.capInsets.size.height, ph, height,
                  image.pixelsPerPoint, sy, dy);
        if (drawNineSlice(picture, sx, sy, dx, dy, width, height)) {
            cairo_restore(cairo);
            return;
        }
        // One box for all nine patches, with a pixel to spare for rounding at the edges.
        noteRectangle(0, 0, width, height, 1);
        if (m_pass == Pass::Measure) {
            cairo_restore(cairo);
            return;
        }
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                drawPatch(cairo, picture, sx[column], sy[row], sx[column + 1], sy[row + 1],
                          dx[column], dy[row], dx[column + 1], dy[row + 1], m_opacity);
            }
        }
    } else {
        // the trimmed picture where it lay in the untrimmed one, the whole fitted to the size
        const double ow = image.originalSize.width > 0 ? image.originalSize.width : pw;
        const double oh = image.originalSize.height > 0 ? image.originalSize.height : ph;
        // The offset runs from centre to centre with y up, while the picture has y down, hence the
        // minus for top. A picture of 60 x 40 trimmed from 100 x 100 with offset (5, 10) starts at
        // 20 + 5 = 25 and 30 - 10 = 20.
        const double left = (ow - pw) / 2 + image.offset.x;
        const double top = (oh - ph) / 2 - image.offset.y;
        cairo_matrix_t m;
        cairo_get_matrix(cairo, &m);
        cairo_matrix_scale(&m, width / ow, height / oh);
        cairo_matrix_translate(&m, left, top);
        if (!invertible(m)) {
            cairo_restore(cairo);
            return;
        }
        cairo_set_matrix(cairo, &m);
        // True also when the picture is too small to show; false leaves the drawing, and noting
        // the box, to the lines below.
        if (!blitScaled(picture, pw, ph)) {
            cairo_set_source_surface(cairo, picture, 0, 0);
            // crisp edges: the rectangle cuts, the edge pixels do not fade into nothing
            cairo_pattern_set_extend(cairo_get_source(cairo), CAIRO_EXTEND_PAD);
            cairo_pattern_set_filter(cairo_get_source(cairo), filterFor(cairo));
            noteRectangle(0, 0, pw, ph, 1);
            if (m_pass != Pass::Measure) {
                fillRectangle(cairo, 0, 0, pw, ph, m_opacity);
            }
        }
    }
    cairo_restore(cairo);
}

bool CairoRenderer::drawNineSlice(cairo_surface_t* picture, const double sourceX[4],
                                  const double sourceY[4], const double destX[4],
                                  const double destY[4], double width, double height) {
    cairo_matrix_t m;
    long w = 0;
    long h = 0;
    const PixelCopy place = pixelCopy(width, height, m, w, h);
    // When no pixel shows, the work counts as done. In the general case false sends drawImage to
    // its patches.
    if (place != PixelCopy::Copy) {
        return place == PixelCopy::Nothing;
    }
    // drawn once at the pixel size it shows at, then copied while nothing changes
    double pixelX[4];
    double pixelY[4];
    for (int i = 0; i < 4; ++i) {
        // Turns the cuts from points into pixels of the rounded copy: a width of 50 points shown
        // on 100 pixels puts a cut at 10 on pixel 20.
        pixelX[i] = destX[i] * static_cast<double>(w) / width;
        pixelY[i] = destY[i] * static_cast<double>(h) / height;
    }
    // A negative scale is built into the copy as a mirror, because copyOntoFrame draws without any
    // transform.
    cairo_surface_t* slices =
        m_pictures.nineSlice(picture, sourceX, sourceY, pixelX, pixelY, static_cast<int>(w),
                             static_cast<int>(h), m.xx < 0, m.yy < 0);
    if (slices == nullptr) {
        return false;
    }
    copyOntoFrame(slices, m, width, height, w, h);
    return true;
}

bool CairoRenderer::blitScaled(cairo_surface_t* picture, double width, double height) {
    cairo_matrix_t m;
    long w = 0;
    long h = 0;
    const PixelCopy place = pixelCopy(width, height, m, w, h);
    if (place != PixelCopy::Copy) {
        return place == PixelCopy::Nothing;
    }
    // At a scale of exactly 1 and not mirrored the picture already has the right pixels, and no
    // second copy is kept.
    const bool unscaled = std::fabs(m.xx) == 1 && std::fabs(m.yy) == 1 && m.xx > 0 && m.yy > 0;
    cairo_surface_t* copy = unscaled ? picture
                                     : m_pictures.scaled(picture, static_cast<int>(w),
                                                         static_cast<int>(h), m.xx < 0, m.yy < 0);
    if (copy == nullptr) {
        return false;
    }
    copyOntoFrame(copy, m, width, height, w, h);
    return true;
}

// Tells how a picture of this size lands on the frame: General when the copy would be turned or
// too large, Nothing when it rounds to no pixels, Copy otherwise. w and h are set only in the last
// two cases.
CairoRenderer::PixelCopy CairoRenderer::pixelCopy(double width, double height, cairo_matrix_t& m,
                                                  long& w, long& h) const {
    cairo_get_matrix(m_cairo, &m);
    if (m.xy != 0 || m.yx != 0) {
        return PixelCopy::General;
    }
    const double wide = width * std::fabs(m.xx);
    const double high = height * std::fabs(m.yy);
    // a copy much larger than the frame costs more than it saves
    if (!(wide < kMaxSurfaceSide) || !(high < kMaxSurfaceSide) ||
        wide * high > 2.0 * m_frameSize.width * m_frameSize.height) {
        return PixelCopy::General;
    }
    w = std::lround(wide);
    h = std::lround(high);
    return w <= 0 || h <= 0 ? PixelCopy::Nothing : PixelCopy::Copy;
}

void CairoRenderer::copyOntoFrame(cairo_surface_t* picture, const cairo_matrix_t& m, double width,
                                  double height, long w, long h) {
    // Under a mirroring transform the origin is the right edge: at x0 = 200, scale -1 and width
    // 100 the copy starts at 200 - 100 = 100. Rounding puts it on whole pixels, so it is copied
    // without filtering.
    const double x = std::round(m.x0 + std::min(0.0, width * m.xx));
    const double y = std::round(m.y0 + std::min(0.0, height * m.yy));
    noteDeviceBox({x, y, x + static_cast<double>(w), y + static_cast<double>(h)});
    if (m_pass == Pass::Measure) {
        return;
    }
    cairo_save(m_cairo);
    cairo_identity_matrix(m_cairo);
    cairo_set_source_surface(m_cairo, picture, x, y);
    cairo_pattern_set_filter(cairo_get_source(m_cairo), CAIRO_FILTER_FAST);
    fillRectangle(m_cairo, x, y, static_cast<double>(w), static_cast<double>(h), m_opacity);
    cairo_restore(m_cairo);
}

// Opens a font file once for each path. A failure is stored as null, so it is logged once and not
// tried again at every label.
cairo_font_face_t* CairoRenderer::fontFace(const std::string& path) {
    auto found = m_fonts.find(path);
    if (found != m_fonts.end()) {
        return found->second;
    }
    FT_Face face = nullptr;
    if (m_fontLibrary == nullptr || FT_New_Face(m_fontLibrary, path.c_str(), 0, &face) != 0) {
        log(LogPriority::Error, "engine", "CairoRenderer: cannot open font " + path);
        m_fonts.emplace(path, nullptr);
        return nullptr;
    }
    cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    // the face lives as long as cairo keeps the font
    if (cairo_font_face_status(cairoFace) != CAIRO_STATUS_SUCCESS ||
        cairo_font_face_set_user_data(cairoFace, &g_faceKey, face, doneFace) !=
            CAIRO_STATUS_SUCCESS) {
        log(LogPriority::Error, "engine", "CairoRenderer: cannot use font " + path);
        // The FreeType face was not attached, so cairo will not free it and it is released by
        // hand, after the cairo face that refers to it.
        cairo_font_face_destroy(cairoFace);
        FT_Done_Face(face);
        m_fonts.emplace(path, nullptr);
        return nullptr;
    }
    m_fonts.emplace(path, cairoFace);
    return cairoFace;
}

// Draws a label, by preference from a bitmap of its finished text, and only otherwise letter by
// letter. A label without a font or without lines records no box and so shows nothing.
void CairoRenderer::drawLabel(const Label& label) {
    const std::shared_ptr<FontFace>& face = label.getFontFace();
    const TextLayout& layout = label.getLayout();
    if (face == nullptr || layout.lines.empty()) {
        return;
    }
    cairo_font_face_t* cairoFace = fontFace(face->getPath());
    if (cairoFace == nullptr) {
        return;
    }
    cairo_t* cairo = m_cairo;
    const double height = label.getContentSize().height;
    if (!finite(height) || !finite(label.getContentSize().width)) {
        return;
    }
    cairo_save(cairo);
    // y down from the label's top left, as text is set
    cairo_translate(cairo, 0, height);
    cairo_scale(cairo, 1, -1);
    cairo_matrix_t m;
    cairo_get_matrix(cairo, &m);
    const LabelBitmap* bitmap = nullptr;
    // Bitmaps serve only text that is upright and not mirrored; the signs are tested after the
    // turn to y down, so both are positive in the normal case.
    if (m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0) {
        // drawn once at the pixel size it shows at, then copied while nothing changes
        bitmap = labelBitmap(label, cairoFace, m.xx, m.yy);
    }
    if (m_pass != Pass::Partial) {
        // the bitmap's signature holds all that decides the letters' pixels
        mix(bitmap);
        const std::string& text = label.getString();
        mix(text.data(), text.size());
        mix(label.getFontFace().get());
        mix(label.getContentSize());
        mix(label.getOutlineSize());
        mix(label.getTextColor());
        mix(label.getOutlineColor());
        mix(label.getHorizontalAlignment());
        mix(label.getVerticalAlignment());
    }
    if (bitmap != nullptr) {
        // The bitmap has a margin on all sides, so it begins that much left of and above the
        // label. The margin is a whole number, which keeps the corner on whole pixels.
        const double x = std::round(m.x0) - bitmap->margin;
        const double y = std::round(m.y0) - bitmap->margin;
        noteDeviceBox({x, y, x + cairo_image_surface_get_width(bitmap->surface),
                       y + cairo_image_surface_get_height(bitmap->surface)});
        if (m_pass == Pass::Measure) {
            cairo_restore(cairo);
            return;
        }
        cairo_identity_matrix(cairo);
        cairo_set_source_surface(cairo, bitmap->surface, x, y);
        cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_FAST);
        fillRectangle(cairo, x, y, cairo_image_surface_get_width(bitmap->surface),
                      cairo_image_surface_get_height(bitmap->surface), m_opacity);
    } else {
        // too large for a picture of its own: the letters go straight onto the frame, which
        // keeps what shows of them
        const double reach = label.getOutlineSize() + label.getFontFace()->getPixelSize();
        // The letters may reach past the label's box. One font size and the outline on each side
        // are allowed for, in label units, plus two frame pixels.
        noteRectangle(-reach, -reach, label.getContentSize().width + 2 * reach, height + 2 * reach,
                      2);
        if (m_pass != Pass::Measure) {
            setGlyphs(cairo, label, cairoFace, m_tint, m_opacity);
        }
    }
    cairo_restore(cairo);
}

// Sets the letters for both ways of drawing a label. The caller has scaled the context, with y
// down from the label's top left; font, size and colour are left changed on it.
void CairoRenderer::setGlyphs(cairo_t* cairo, const Label& label, cairo_font_face_t* face,
                              const Color3B& tint, double opacity) {
    const double height = label.getContentSize().height;
    std::vector<cairo_glyph_t> glyphs;
    for (const TextLayout::Line& line : label.getLayout().lines) {
        for (const ShapedGlyph& glyph : line.glyphs) {
            // The layout measures upward from the label's bottom edge: at a height of 40, a
            // baseline at 10 is drawn at 30.
            glyphs.push_back({glyph.index, glyph.x, height - (line.baseline + glyph.y)});
        }
    }
    cairo_set_font_face(cairo, face);
    cairo_set_font_size(cairo, label.getFontFace()->getPixelSize());
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cairo, options);
    cairo_font_options_destroy(options);
    if (label.getOutlineSize() > 0) {
        // The outline is stroked first and the letters go over it. The stroke is centred on the
        // letters' edge, so an outline of 3 needs a line of 6, half of it lying under the letters.
        cairo_glyph_path(cairo, glyphs.data(), static_cast<int>(glyphs.size()));
        setColour(cairo, label.getOutlineColor(), tint, opacity);
        cairo_set_line_width(cairo, 2.0 * label.getOutlineSize());
        cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cairo);
    }
    setColour(cairo, label.getTextColor(), tint, opacity);
    cairo_show_glyphs(cairo, glyphs.data(), static_cast<int>(glyphs.size()));
}

// Returns the label's bitmap, made or remade if need be, or null when it is too large or cairo
// fails. A quick look at version, scale and tint settles most calls; if one differs, a text
// signature decides whether the pixels would really change.
const CairoRenderer::LabelBitmap* CairoRenderer::labelBitmap(const Label& label,
                                                             cairo_font_face_t* face, double scaleX,
                                                             double scaleY) {
    auto known = m_labels.find(&label);
    if (known != m_labels.end()) {
        LabelBitmap& bitmap = known->second;
        // nothing of the label changed since it was made, nor how it is shown
        if (!bitmap.owner.expired() && bitmap.version == label.getDrawVersion() &&
            bitmap.scaleX == scaleX && bitmap.scaleY == scaleY && bitmap.tint.r == m_tint.r &&
            bitmap.tint.g == m_tint.g && bitmap.tint.b == m_tint.b) {
            bitmap.lastUsed = m_frameNumber;
            return bitmap.surface != nullptr ? &bitmap : nullptr;
        }
    }
    const Size& size = label.getContentSize();
    const Color4B& text = label.getTextColor();
    const Color4B& outline = label.getOutlineColor();
    char numbers[256];
    std::snprintf(numbers, sizeof(numbers),
                  "|%s|%g|%g|%g|%g|%g|%d|%02x%02x%02x%02x|%02x%02x%02x%02x|%02x%02x%02x",
                  label.getFontPath().c_str(), label.getFontFace()->getPixelSize(), size.width,
                  size.height, scaleX, scaleY, label.getOutlineSize(), text.r, text.g, text.b,
                  text.a, outline.r, outline.g, outline.b, outline.a, m_tint.r, m_tint.g, m_tint.b);
    std::string signature = label.getString() + numbers;
    signature += std::to_string(static_cast<int>(label.getHorizontalAlignment()));
    signature += std::to_string(static_cast<int>(label.getVerticalAlignment()));

    LabelBitmap& bitmap = m_labels[&label];
    bitmap.lastUsed = m_frameNumber;
    // Renewed even when the signature turns out equal, so that the next frame passes the quick
    // test again.
    bitmap.version = label.getDrawVersion();
    bitmap.scaleX = scaleX;
    bitmap.scaleY = scaleY;
    bitmap.tint = m_tint;
    // Entries are found by the label's address, and a new label may get that of a deleted one. The
    // expired owner shows that the old bitmap is not its own.
    if (!bitmap.owner.expired() && bitmap.signature == signature) {
        return bitmap.surface != nullptr ? &bitmap : nullptr;
    }
    if (bitmap.surface != nullptr) {
        cairo_surface_destroy(bitmap.surface);
        bitmap.surface = nullptr;
    }
    bitmap.owner = label.lifetimeToken();
    bitmap.signature = std::move(signature);
    // room for what the letters and their outline reach past the box
    bitmap.margin = std::ceil(label.getOutlineSize() * std::max(scaleX, scaleY)) +
                    std::ceil(label.getFontFace()->getPixelSize() * std::max(scaleX, scaleY) / 4);
    // An outline of 2 and a font size of 24 at scale 2 give a margin of 4 + 12 = 16, so a label
    // 100 wide needs 200 + 32 = 232 pixels.
    const double wide = std::ceil(size.width * scaleX + 2 * bitmap.margin);
    const double high = std::ceil(size.height * scaleY + 2 * bitmap.margin);
    // cairo makes no picture that large (a name of six hundred wide letters)
    if (!(wide <= kMaxSurfaceSide) || !(high <= kMaxSurfaceSide)) {
        // The entry stays, without a surface but with its signature, so the next call answers null
        // straight away.
        return nullptr;
    }
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, static_cast<int>(wide)),
                                   std::max(1, static_cast<int>(high)));
    if (!made(surface)) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    bitmap.surface = surface;
    cairo_t* drawing = cairo_create(bitmap.surface);
    cairo_translate(drawing, bitmap.margin, bitmap.margin);
    cairo_scale(drawing, scaleX, scaleY);
    // Drawn at full opacity, with the tint included. drawLabel applies the opacity when it copies,
    // so a fade does not remake the bitmap.
    setGlyphs(drawing, label, face, m_tint, 1.0);
    cairo_destroy(drawing);
    return &bitmap;
}

void CairoRenderer::dropUnusedLabels() {
    for (auto it = m_labels.begin(); it != m_labels.end();) {
        // Not used in the frame drawn before, or its label is gone. A label skipped by
        // leafStaysAsItWas counts as unused, so its bitmap is made again when it scrolls back into
        // view.
        if (it->second.lastUsed + 1 < m_frameNumber || it->second.owner.expired()) {
            cairo_surface_destroy(it->second.surface);
            it = m_labels.erase(it);
        } else {
            ++it;
        }
    }
}

// Draws the shapes in their stored order as paths straight onto the frame, with no cached picture.
// Measuring adds up one box and one signature for the node from all its shapes.
void CairoRenderer::drawShapes(const DrawNode& shapes) {
    cairo_t* cairo = m_cairo;
    for (const DrawNode::Shape& shape : shapes.getShapes()) {
        const Rect box = Rect::fromCorners(shape.from, shape.to);
        if (m_pass != Pass::Partial) {
            mix(shape.kind);
            mix(shape.from);
            mix(shape.to);
            mix(shape.width);
            mix(shape.color);
            // a stroke reaches half its width past the path, a dot its radius
            const double reach = shape.kind == DrawNode::Shape::Kind::SolidRect
                                     ? 0
                                     : std::fabs(static_cast<double>(shape.width));
            // Two frame pixels more on each side leave room for soft edges.
            noteRectangle(box.origin.x - reach, box.origin.y - reach, box.size.width + 2 * reach,
                          box.size.height + 2 * reach, 2);
        }
        if (m_pass == Pass::Measure) {
            continue;
        }
        setColour(cairo, shape.color, m_tint, m_opacity);
        switch (shape.kind) {
            case DrawNode::Shape::Kind::SolidRect:
                cairo_rectangle(cairo, box.origin.x, box.origin.y, box.size.width, box.size.height);
                cairo_fill(cairo);
                break;
            case DrawNode::Shape::Kind::Rect:
                cairo_rectangle(cairo, box.origin.x, box.origin.y, box.size.width, box.size.height);
                cairo_set_line_width(cairo, shape.width);
                cairo_stroke(cairo);
                break;
            case DrawNode::Shape::Kind::Line:
                cairo_move_to(cairo, shape.from.x, shape.from.y);
                cairo_line_to(cairo, shape.to.x, shape.to.y);
                cairo_set_line_width(cairo, shape.width);
                cairo_set_line_cap(cairo, CAIRO_LINE_CAP_BUTT);
                cairo_stroke(cairo);
                break;
            case DrawNode::Shape::Kind::Dot:
                // Keeps cairo_arc from joining the circle by a line to a point left over from an
                // earlier path.
                cairo_new_sub_path(cairo);
                cairo_arc(cairo, shape.from.x, shape.from.y, shape.width, 0, 2 * kPi);
                cairo_fill(cairo);
                break;
        }
    }
}

bool CairoRenderer::writeFramePng(const std::string& path) const {
    if (m_frame == nullptr) {
        return false;
    }
    return cairo_surface_write_to_png(m_frame, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

Size CairoRenderer::getFrameSize() const {
    return m_frame != nullptr ? m_frameSize : Size();
}

// Reads one pixel of the finished frame as 0xRRGGBBAA, with x and y from the top left. Outside the
// frame, or before there is one, it answers 0, the same as for a fully transparent pixel.
uint32_t CairoRenderer::pixelAt(int x, int y) const {
    if (m_frame == nullptr || x < 0 || y < 0 || x >= cairo_image_surface_get_width(m_frame) ||
        y >= cairo_image_surface_get_height(m_frame)) {
        return 0;
    }
    const unsigned char* data = cairo_image_surface_get_data(m_frame);
    const int stride = cairo_image_surface_get_stride(m_frame);
    const uint32_t p = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x];
    const uint32_t a = p >> 24;
    // Undoes the multiplication by alpha, rounded to the nearest: a stored 64 at alpha 128 gives
    // (64 * 255 + 64) / 128 = 128. An alpha of zero is caught before the division.
    auto unscale = [a](uint32_t c) { return a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a); };
    return (unscale((p >> 16) & 0xFF) << 24) | (unscale((p >> 8) & 0xFF) << 16) |
           (unscale(p & 0xFF) << 8) | a;
}

// The same mapping that paint sets on the context, so the two must be changed together. With a
// design of 400 x 300 on 800 x 600 at scale 2, point (100, 50) gives 400 - 200 = 200 and 300 + 200
// = 500.
Vec2 CairoRenderer::designToFrame(const Vec2& point) const {
    return {m_frameSize.width / 2 + (point.x - m_designSize.width / 2) * m_scaleX,
            m_frameSize.height / 2 - (point.y - m_designSize.height / 2) * m_scaleY};
}

}  // namespace engine
