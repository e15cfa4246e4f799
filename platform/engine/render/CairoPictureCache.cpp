/*
 * Builds and keeps the cairo surfaces pictures are drawn from, in layers: a surface over a
 * texture's own pixels, an upright and tinted picture cut from it, and copies of that picture at
 * an exact pixel size, plain or cut in nine. Each request is looked up by its key first and made
 * only when it is missing. The result of picture is what scaled and nineSlice take, and their
 * entries hold a reference on it. startFrame advances the frame number those copies are stamped
 * with and releases old copies and abandoned textures, so a surface got before it may be gone
 * afterwards.
 */
#include "engine/render/CairoPictureCache.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "engine/render/ImageDraw.h"
#include "engine/textures/Image.h"
#include "engine/textures/Texture2D.h"

namespace engine {

namespace {

constexpr double kPi = 3.14159265358979323846;
// how long, and how much of, the scaled copies no frame used lately are kept
constexpr uint64_t kKeepFrames = 120;
// 32 MiB, one budget for scaled and nine-slice copies together. At four bytes a pixel a copy of
// 1000 x 1000 takes about 4 MB, so some eight of that size fit.
constexpr size_t kKeepBytes = 32u << 20;

// Packs the tint as 0xRRGGBB so that it can be part of a picture's key: (255, 128, 0) becomes
// 0xFF8000.
uint32_t packedTint(const Color3B& tint) {
    return (uint32_t{tint.r} << 16) | (uint32_t{tint.g} << 8) | tint.b;
}

bool isWhite(const Color3B& tint) {
    return tint.r == 255 && tint.g == 255 && tint.b == 255;
}

// Multiplies every pixel by the tint; premultiplied colours stay within their alpha.
void applyTint(cairo_surface_t* surface, const Color3B& tint) {
    // Cairo wants a flush before its pixels are touched directly and a mark_dirty after, or it may
    // work from stale contents.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            // The division rounds down and the alpha byte is left alone: a red of 200 under a tint
            // of 128 gives 200 * 128 / 255 = 100.
            const uint32_t r = ((p >> 16) & 0xFF) * tint.r / 255;
            const uint32_t g = ((p >> 8) & 0xFF) * tint.g / 255;
            const uint32_t b = (p & 0xFF) * tint.b / 255;
            row[x] = (p & 0xFF000000u) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(surface);
}

// Looks at the alpha byte of the pixels up to the first that is not 255. An image without pixels
// counts as opaque. textureSurface keeps its result, so the scan is not repeated for each draw.
bool isOpaque(const Image& image) {
    return std::all_of(image.pixels.begin(), image.pixels.end(),
                       [](uint32_t pixel) { return (pixel >> 24) == 0xFF; });
}

// Turns what `cairo` draws next over (sideways, upside down) within width x height.
void mirror(cairo_t* cairo, int width, int height, bool mirrorX, bool mirrorY) {
    if (mirrorX) {
        // The two steps together send x to width - x: in a width of 100, what would land at 30
        // lands at 70.
        cairo_translate(cairo, width, 0);
        cairo_scale(cairo, -1, 1);
    }
    if (mirrorY) {
        cairo_translate(cairo, 0, height);
        cairo_scale(cairo, 1, -1);
    }
}

}  // namespace

// A decoded texture as a cairo surface over its own pixels, which it keeps alive.
struct CairoPictureCache::Texture {
    // Cairo reads these pixels in place, so they must outlive the surface. startFrame reads the
    // use count of this pointer to learn whether anyone else still holds the image.
    std::shared_ptr<const Image> image;
    cairo_surface_t* surface = nullptr;

    // The body runs before the members are destroyed, so the surface goes while its pixels are
    // still there.
    ~Texture() {
        if (surface != nullptr) {
            cairo_surface_destroy(surface);
        }
    }
};

CairoPictureCache::CairoPictureCache() = default;

// Each copy gives back two references, its own surface and the one its key holds on the picture. A
// picture may be stored as null, which cairo_surface_destroy accepts. The textures go last, with
// the members, after the pictures that look into their pixels.
CairoPictureCache::~CairoPictureCache() {
    for (auto& [key, slices] : m_nineSlices) {
        cairo_surface_destroy(slices.surface);
        cairo_surface_destroy(std::get<0>(key));
    }
    for (auto& [key, scaled] : m_scaled) {
        cairo_surface_destroy(scaled.surface);
        cairo_surface_destroy(std::get<0>(key));
    }
    for (auto& [key, surface] : m_pictures) {
        cairo_surface_destroy(surface);
    }
}

void CairoPictureCache::startFrame() {
    ++m_frame;
    // copies not used in the last frame stay a while, within a budget: a list's pictures
    // scrolled out of sight are not measured, and are often back soon
    size_t kept = 0;
    // Tells whether a copy goes. One used in the last frame stays and is not counted; an older one
    // stays while it is at most 120 frames old and fits the budget: at frame 200 one last used at
    // 80 may stay, one at 79 goes. The count runs on from the scaled copies into the nine-slices,
    // and map order, not age, decides which still fit.
    auto stale = [this, &kept](const Scaled& copy) {
        if (copy.lastUsed + 1 >= m_frame) {
            return false;
        }
        const size_t bytes = static_cast<size_t>(cairo_image_surface_get_stride(copy.surface)) *
                             static_cast<size_t>(cairo_image_surface_get_height(copy.surface));
        if (copy.lastUsed + kKeepFrames < m_frame || kept + bytes > kKeepBytes) {
            return true;
        }
        kept += bytes;
        return false;
    };
    for (auto it = m_scaled.begin(); it != m_scaled.end();) {
        if (stale(it->second)) {
            cairo_surface_destroy(it->second.surface);
            cairo_surface_destroy(std::get<0>(it->first));
            it = m_scaled.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_nineSlices.begin(); it != m_nineSlices.end();) {
        if (stale(it->second)) {
            cairo_surface_destroy(it->second.surface);
            cairo_surface_destroy(std::get<0>(it->first));
            it = m_nineSlices.erase(it);
        } else {
            ++it;
        }
    }
    // a texture nobody holds but us is gone from the game; so are its pictures
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        // The cache's own pointer is one use, so a count of one means the image has no other
        // holder.
        if (it->second->image.use_count() > 1) {
            ++it;
            continue;
        }
        // Picture keys hold the image's bare address. They must go together with the texture,
        // since a later image could be allocated at the same address and would be answered with
        // these pictures.
        const Image* gone = it->first;
        for (auto picture = m_pictures.begin(); picture != m_pictures.end();) {
            if (std::get<0>(picture->first) == gone) {
                cairo_surface_destroy(picture->second);
                picture = m_pictures.erase(picture);
            } else {
                ++picture;
            }
        }
        it = m_textures.erase(it);
    }
}

// Finds or makes the surface over an image's pixels. The answer can be null; a failure is stored
// like a success, so cairo is not asked again while the image lives.
cairo_surface_t* CairoPictureCache::textureSurface(const std::shared_ptr<const Image>& image) {
    auto found = m_textures.find(image.get());
    if (found != m_textures.end() && found->second->image == image) {
        return found->second->surface;
    }
    auto texture = std::make_unique<Texture>();
    texture->image = image;
    // cairo reads the pixels in place and never writes them; an opaque picture is copied
    // rather than blended
    auto* data = reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(image->pixels.data()));
    const cairo_format_t format = isOpaque(*image) ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
    // Both formats take four bytes a pixel and the rows follow each other without padding, so 100
    // pixels across make a stride of 400.
    texture->surface = cairo_image_surface_create_for_data(data, format, image->width,
                                                           image->height, image->width * 4);
    if (cairo_surface_status(texture->surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(texture->surface);
        texture->surface = nullptr;
    }
    cairo_surface_t* surface = texture->surface;
    m_textures[image.get()] = std::move(texture);
    return surface;
}

cairo_surface_t* CairoPictureCache::picture(const ImageDraw& image, const Color3B& tint) {
    const std::shared_ptr<const Image>& pixels = image.texture->getImage();
    // a rectangle must lie inside its texture (turned, as the sheet keeps it): nothing else
    // can be shown, and a picture is then never larger than the texture it comes from
    const Rect& rect = image.rect;
    // The extents as they lie in the sheet. A turned frame of 40 x 100 upright covers 100 x 40
    // there, so its height is what must fit the texture's width.
    const double across = image.rotated ? rect.size.height : rect.size.width;
    const double down = image.rotated ? rect.size.width : rect.size.height;
    // Written as negated comparisons so that a NaN fails them too. The half pixel lets through a
    // rectangle that rounding brings back inside: from 0.4, 256 wide, it ends at 256.4 in a
    // texture of 256 and is cut as 0 to 256.
    if (!(rect.origin.x >= 0) || !(rect.origin.y >= 0) || !(across >= 1) || !(down >= 1) ||
        !(rect.origin.x + across <= pixels->width + 0.5) ||
        !(rect.origin.y + down <= pixels->height + 0.5)) {
        return nullptr;
    }
    const int x = static_cast<int>(std::lround(rect.origin.x));
    const int y = static_cast<int>(std::lround(rect.origin.y));
    const int w = static_cast<int>(std::lround(rect.size.width));
    const int h = static_cast<int>(std::lround(rect.size.height));
    // The key takes the rounded numbers, so rectangles that round alike share one picture. A
    // stored null is found as well and means the picture could not be made.
    const PictureKey key{pixels.get(), x, y, w, h, image.rotated, packedTint(tint)};
    auto found = m_pictures.find(key);
    if (found != m_pictures.end()) {
        return found->second;
    }
    cairo_surface_t* texture = textureSurface(pixels);
    if (texture == nullptr) {
        return nullptr;
    }
    cairo_surface_t* made = nullptr;
    const bool whole = x == 0 && y == 0 && w == pixels->width && h == pixels->height;
    if (!image.rotated && isWhite(tint)) {
        // Untinted and upright, nothing is copied: the whole texture is shared by one more
        // reference, a part of it is a view into the same pixels. Either way the entry owns one
        // reference to give back.
        made = whole ? cairo_surface_reference(texture)
                     : cairo_surface_create_for_rectangle(texture, x, y, w, h);
    } else {
        made = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, w), std::max(1, h));
        if (cairo_surface_status(made) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(made);
            m_pictures.emplace(key, nullptr);
            return nullptr;
        }
        cairo_t* copy = cairo_create(made);
        if (image.rotated) {
            // kept a quarter turn clockwise in the sheet, h wide and w high there
            cairo_translate(copy, 0, h);
            // With the shift before it, a sheet point (sx, sy) of the frame lands at (sy, h - sx).
            // For a frame 40 wide and 100 high the sheet's top right corner (100, 0) comes to (0,
            // 0), the upright top left.
            cairo_rotate(copy, -kPi / 2);
        }
        // Set after the turn, so the offset counts in sheet pixels. The SOURCE operator then
        // copies alpha as it is instead of blending.
        cairo_set_source_surface(copy, texture, -x, -y);
        cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
        cairo_paint(copy);
        cairo_destroy(copy);
        if (!isWhite(tint)) {
            applyTint(made, tint);
        }
    }
    if (cairo_surface_status(made) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(made);
        made = nullptr;  // kept as none, not made again each frame
    }
    m_pictures.emplace(key, made);
    return made;
}

cairo_surface_t* CairoPictureCache::scaled(cairo_surface_t* picture, int width, int height,
                                           bool mirrorX, bool mirrorY) {
    // The key holds the picture's address. The reference taken when the copy is stored keeps that
    // address from passing to another picture, which would then be given this copy.
    const ScaledKey key{picture, width, height, mirrorX, mirrorY};
    auto found = m_scaled.find(key);
    if (found != m_scaled.end()) {
        found->second.lastUsed = m_frame;
        return found->second.surface;
    }
    double pw = 0;
    double ph = 0;
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    // The picture may be a view into a larger surface, and cairo's image width and height calls
    // work on image surfaces alone. The clip of a fresh context gives the extents of both kinds.
    cairo_t* probe = cairo_create(picture);
    cairo_clip_extents(probe, &x0, &y0, &x1, &y1);
    cairo_destroy(probe);
    pw = x1 - x0;
    ph = y1 - y0;
    cairo_surface_t* made = cairo_image_surface_create(
        cairo_surface_get_content(picture) == CAIRO_CONTENT_COLOR ? CAIRO_FORMAT_RGB24
                                                                  : CAIRO_FORMAT_ARGB32,
        width, height);
    if (cairo_surface_status(made) != CAIRO_STATUS_SUCCESS || !(pw > 0) || !(ph > 0)) {
        cairo_surface_destroy(made);
        return nullptr;  // the caller draws the picture itself
    }
    cairo_t* copy = cairo_create(made);
    // The mirror is set in pixels of the copy, before the scale: a picture 50 wide made 100 wide
    // is scaled by 2 inside the mirrored space.
    mirror(copy, width, height, mirrorX, mirrorY);
    cairo_scale(copy, width / pw, height / ph);
    cairo_set_source_surface(copy, picture, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(copy), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(copy), CAIRO_FILTER_GOOD);
    cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
    cairo_paint(copy);
    cairo_destroy(copy);
    cairo_surface_reference(picture);  // the key's picture stays while its copy does
    m_scaled.emplace(key, Scaled{made, m_frame});
    return made;
}

cairo_surface_t* CairoPictureCache::nineSlice(cairo_surface_t* picture, const double sourceX[4],
                                              const double sourceY[4], const double destX[4],
                                              const double destY[4], int width, int height,
                                              bool mirrorX, bool mirrorY) {
    // Only the inner two cuts of each axis enter the key, as the outer ones follow from the
    // picture and the size. Rounding to 1/256 pixel makes them whole numbers, 10.5 becoming 2688,
    // so tiny float differences need not make a new copy.
    std::array<int64_t, 8> cuts{};
    for (int i = 0; i < 2; ++i) {
        cuts[i] = std::llround(sourceX[i + 1] * 256);
        cuts[2 + i] = std::llround(sourceY[i + 1] * 256);
        cuts[4 + i] = std::llround(destX[i + 1] * 256);
        cuts[6 + i] = std::llround(destY[i + 1] * 256);
    }
    const NineSliceKey key{picture, width, height, mirrorX, mirrorY, cuts};
    auto found = m_nineSlices.find(key);
    if (found != m_nineSlices.end()) {
        found->second.lastUsed = m_frame;
        return found->second.surface;
    }
    cairo_surface_t* made = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(made) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(made);
        return nullptr;  // the caller draws the patches itself
    }
    cairo_t* copy = cairo_create(made);
    mirror(copy, width, height, mirrorX, mirrorY);
    // each patch samples only its own pixels, so a stretched centre takes no colour of its
    // caps; hard edges on whole pixels, as a GPU draws its quads
    cairo_set_antialias(copy, CAIRO_ANTIALIAS_NONE);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const double x0 = sourceX[column];
            const double x1 = sourceX[column + 1];
            const double y0 = sourceY[row];
            const double y1 = sourceY[row + 1];
            const double dx0 = destX[column];
            const double dx1 = destX[column + 1];
            const double dy0 = destY[row];
            const double dy1 = destY[row + 1];
            // An empty span, such as a cap of no width, draws nothing; passing it on would divide
            // by zero or give cairo a scale it cannot invert.
            if (x1 - x0 <= 0 || y1 - y0 <= 0 || dx1 - dx0 <= 0 || dy1 - dy0 <= 0) {
                continue;
            }
            cairo_surface_t* patch =
                cairo_surface_create_for_rectangle(picture, x0, y0, x1 - x0, y1 - y0);
            if (cairo_surface_status(patch) == CAIRO_STATUS_SUCCESS) {
                // A centre from 20 to 60 in the picture that lands on 20 to 180 is stretched by
                // 160 / 40 = 4.
                const double scaleX = (dx1 - dx0) / (x1 - x0);
                const double scaleY = (dy1 - dy0) / (y1 - y0);
                cairo_save(copy);
                cairo_translate(copy, dx0, dy0);
                cairo_scale(copy, scaleX, scaleY);
                cairo_set_source_surface(copy, patch, 0, 0);
                cairo_pattern_set_extend(cairo_get_source(copy), CAIRO_EXTEND_PAD);
                // Only pixels that fall exactly on pixels can do without filtering; a patch of
                // scale 1 that starts at 10.5 still needs it.
                const bool oneToOne =
                    scaleX == 1 && scaleY == 1 && dx0 == std::floor(dx0) && dy0 == std::floor(dy0);
                cairo_pattern_set_filter(cairo_get_source(copy),
                                         oneToOne ? CAIRO_FILTER_FAST : CAIRO_FILTER_BILINEAR);
                cairo_rectangle(copy, 0, 0, x1 - x0, y1 - y0);
                cairo_fill(copy);
                cairo_restore(copy);
            }
            cairo_surface_destroy(patch);
        }
    }
    cairo_destroy(copy);
    if (cairo_surface_status(made) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(made);
        return nullptr;
    }
    cairo_surface_reference(picture);  // the key's picture stays while its copy does
    m_nineSlices.emplace(key, Scaled{made, m_frame});
    return made;
}

}  // namespace engine
