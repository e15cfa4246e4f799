// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>

#include "engine/core/Geometry.h"

struct _cairo_surface;

namespace engine {

struct Image;
struct ImageDraw;

// The cairo surfaces a renderer draws pictures from: each texture over its own pixels,
// each sheet frame upright (trimmed, turned back) and tinted, and copies scaled to the
// pixel size they are drawn at, so that a frame mostly copies pixels one to one.
class CairoPictureCache {
public:
    CairoPictureCache();
    ~CairoPictureCache();
    CairoPictureCache(const CairoPictureCache&) = delete;
    CairoPictureCache& operator=(const CairoPictureCache&) = delete;

    // Call once a frame, before drawing: lets go of textures that nobody else holds, and of
    // the scaled copies no frame used for a while (those unused in the last frame within
    // a budget of bytes).
    void startFrame();

    // The image's picture, upright, of its rectangle's size, tinted; owned by the cache.
    // Null when there is none to draw: a rectangle not inside its texture, or a surface
    // cairo could not make.
    _cairo_surface* picture(const ImageDraw& image, const Color3B& tint);
    // The picture scaled to width x height pixels (mirrored when asked); owned by the cache.
    // Null when cairo cannot make it.
    _cairo_surface* scaled(_cairo_surface* picture, int width, int height, bool mirrorX,
                           bool mirrorY);
    // The picture cut in nine and drawn once at width x height pixels: the source cuts
    // `sourceX`/`sourceY` (picture pixels) land on `destX`/`destY` (pixels of the copy,
    // 0 to width and 0 to height), mirrored when asked; owned by the cache, dropped like
    // the scaled copies. Null when cairo cannot make it.
    _cairo_surface* nineSlice(_cairo_surface* picture, const double sourceX[4],
                              const double sourceY[4], const double destX[4], const double destY[4],
                              int width, int height, bool mirrorX, bool mirrorY);

private:
    struct Texture;
    struct Scaled {
        _cairo_surface* surface;
        uint64_t lastUsed;
    };
    using PictureKey = std::tuple<const Image*, int, int, int, int, bool, uint32_t>;
    using ScaledKey = std::tuple<_cairo_surface*, int, int, bool, bool>;
    // the picture, then its cuts and where they land, in 1/256 pixels
    using NineSliceKey = std::tuple<_cairo_surface*, int, int, bool, bool, std::array<int64_t, 8>>;

    _cairo_surface* textureSurface(const std::shared_ptr<const Image>& image);

    uint64_t m_frame = 0;
    std::map<const Image*, std::unique_ptr<Texture>> m_textures;
    std::map<PictureKey, _cairo_surface*> m_pictures;
    std::map<ScaledKey, Scaled> m_scaled;
    std::map<NineSliceKey, Scaled> m_nineSlices;
};

}  // namespace engine
