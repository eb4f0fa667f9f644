#include "Raster.h"

#include <algorithm>
#include <cmath>

#include "TextRaster.h"

namespace host {
namespace {

uint8_t toByte(float value) { return uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

// Where red, green, blue and alpha lie in a pixel of a Drawbot layout (-1: the layout has no alpha, the pixel is
// opaque), and its size. 32RGB is the mirror of 32BGR, as ARGB is of BGRA: the ignored byte comes first.
struct LayoutBytes {
    int red, green, blue, alpha, size;
};

LayoutBytes layoutBytes(DRAWBOT_PixelLayout layout) {
    switch (layout) {
        case kDRAWBOT_PixelLayout_24RGB:
            return {0, 1, 2, -1, 3};
        case kDRAWBOT_PixelLayout_24BGR:
            return {2, 1, 0, -1, 3};
        case kDRAWBOT_PixelLayout_32RGB:
            return {1, 2, 3, -1, 4};
        case kDRAWBOT_PixelLayout_32BGR:
            return {2, 1, 0, -1, 4};
        case kDRAWBOT_PixelLayout_32ARGB_Straight:
            return {1, 2, 3, 0, 4};
        default:  // kDRAWBOT_PixelLayout_32BGRA_Straight, the last the supplier accepts
            return {2, 1, 0, 3, 4};
    }
}

// A whole-pixel position in the window, kept within reach of int.
long windowPixel(float coordinate) {
    return std::lround(std::clamp(double(coordinate), -1e9, 1e9));
}

// A path's rectangles cover a pixel when they cover its centre: with the even-odd rule an odd number of them, with
// the winding rule any (a rectangle's edges all run the same way round).
void paintFill(Raster& raster, const FilledPath& fill) {
    const float rgb[3] = {fill.color.red, fill.color.green, fill.color.blue};
    const float alpha = std::clamp(fill.color.alpha, 0.0f, 1.0f);
    for (int y = raster.top; y < raster.top + raster.height; ++y) {
        for (int x = raster.left; x < raster.left + raster.width; ++x) {
            const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
            int covering = 0;
            for (const DRAWBOT_RectF32& r : fill.rects) {
                const float left = std::min(r.left, r.left + r.width), right = std::max(r.left, r.left + r.width);
                const float top = std::min(r.top, r.top + r.height), bottom = std::max(r.top, r.top + r.height);
                if (cx >= left && cx < right && cy >= top && cy < bottom) ++covering;
            }
            const bool covered = fill.fillType == kDRAWBOT_FillType_EvenOdd ? covering % 2 == 1 : covering > 0;
            if (covered) raster.blend(x, y, rgb, alpha);
        }
    }
}

// The image's pixels from its origin, rounded to the nearest whole pixel, each at the image's opacity times its own.
void paintImage(Raster& raster, const DrawnImage& drawn) {
    const ImagePixels& image = drawn.image;
    const LayoutBytes bytes = layoutBytes(image.layout);
    const long left = windowPixel(drawn.origin.x), top = windowPixel(drawn.origin.y);
    const float opacity = std::clamp(drawn.alpha, 0.0f, 1.0f);
    if (image.width <= 0 || image.height <= 0 || image.rowBytes < image.width * bytes.size ||
        image.bytes.size() < size_t(image.height) * size_t(image.rowBytes)) {
        return;  // not rows the supplier would have made
    }
    for (int row = 0; row < image.height; ++row) {
        for (int column = 0; column < image.width; ++column) {
            const long x = left + column, y = top + row;
            if (x < raster.left || x >= raster.left + raster.width || y < raster.top || y >= raster.top + raster.height) {
                continue;
            }
            const uint8_t* pixel = &image.bytes[size_t(row) * size_t(image.rowBytes) + size_t(column) * bytes.size];
            const float rgb[3] = {pixel[bytes.red] / 255.0f, pixel[bytes.green] / 255.0f, pixel[bytes.blue] / 255.0f};
            const float own = bytes.alpha < 0 ? 1.0f : pixel[bytes.alpha] / 255.0f;
            raster.blend(int(x), int(y), rgb, opacity * own);
        }
    }
}

}  // namespace

Raster::Raster(int left, int top, int width, int height)
    : left(left), top(top), width(width), height(height), rgba(size_t(width) * size_t(height) * 4, 0) {}

Raster::Raster(const Image& picture) : Raster(0, 0, picture.width, picture.height) {
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = toByte(picture.rgba[i]);
}

uint8_t* Raster::at(int x, int y) {
    if (x < left || y < top || x - left >= width || y - top >= height) return nullptr;
    return &rgba[(size_t(y - top) * size_t(width) + size_t(x - left)) * 4];
}

const uint8_t* Raster::at(int x, int y) const { return const_cast<Raster*>(this)->at(x, y); }

// Source over destination, both with straight alpha.
void Raster::blend(int x, int y, const float rgb[3], float alpha) {
    uint8_t* pixel = at(x, y);
    if (!pixel || !(alpha > 0.0f)) return;
    alpha = std::min(alpha, 1.0f);
    const float beneath = pixel[3] / 255.0f * (1.0f - alpha);
    const float covered = alpha + beneath;
    for (int c = 0; c < 3; ++c) {
        pixel[c] = toByte((std::clamp(rgb[c], 0.0f, 1.0f) * alpha + pixel[c] / 255.0f * beneath) / covered);
    }
    pixel[3] = toByte(covered);
}

Image Raster::toImage() const {
    Image image(width, height);
    for (size_t i = 0; i < rgba.size(); ++i) image.rgba[i] = rgba[i] / 255.0f;
    return image;
}

void paint(Raster& raster, const std::vector<DrawnOperation>& drawn) {
    for (const DrawnOperation& operation : drawn) {
        if (const auto* fill = std::get_if<FilledPath>(&operation)) paintFill(raster, *fill);
        if (const auto* image = std::get_if<DrawnImage>(&operation)) paintImage(raster, *image);
        if (const auto* text = std::get_if<DrawnString>(&operation)) paintText(raster, *text);
    }
}

}  // namespace host
