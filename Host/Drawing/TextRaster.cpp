#include "TextRaster.h"

#include <algorithm>
#include <cmath>

#include "FontFiles.h"

namespace host {
namespace {

// The code points of UTF-16 units; a lone surrogate becomes U+FFFD.
std::vector<int> codePoints(const std::u16string& units) {
    std::vector<int> points;
    for (size_t i = 0; i < units.size(); ++i) {
        const int unit = units[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            points.push_back(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            points.push_back(unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit);
        }
    }
    return points;
}

// One glyph's outline, given back to the font when done.
class GlyphShape {
public:
    GlyphShape(const stbtt_fontinfo& font, int glyph) : font_(font) { count_ = stbtt_GetGlyphShape(&font, glyph, &vertices_); }
    ~GlyphShape() { stbtt_FreeShape(&font_, vertices_); }
    GlyphShape(const GlyphShape&) = delete;
    GlyphShape& operator=(const GlyphShape&) = delete;
    stbtt_vertex* vertices() const { return vertices_; }
    int count() const { return count_; }

private:
    const stbtt_fontinfo& font_;
    stbtt_vertex* vertices_ = nullptr;
    int count_ = 0;
};

}  // namespace

void paintText(Raster& raster, const DrawnString& text) {
    if (!std::isfinite(text.origin.x) || !std::isfinite(text.origin.y)) return;
    const stbtt_fontinfo& font = fontOf(text.face);
    const float scale = stbtt_ScaleForMappingEmToPixels(&font, text.fontSize);
    const float rgb[3] = {text.color.red, text.color.green, text.color.blue};
    const float alpha = std::clamp(text.color.alpha, 0.0f, 1.0f);

    // Glyphs are placed to the fraction of a pixel: each is rendered shifted by the fractional part of its pen
    // position and laid at the whole part. Only the part of a glyph that falls on the raster is rendered.
    const double baseline = std::floor(double(text.origin.y));
    const float shiftY = float(double(text.origin.y) - baseline);
    double pen = text.origin.x;
    int previous = 0;
    std::vector<unsigned char> coverage;
    for (const int point : codePoints(text.text)) {
        const int glyph = stbtt_FindGlyphIndex(&font, point);
        if (previous) pen += double(scale) * stbtt_GetGlyphKernAdvance(&font, previous, glyph);
        previous = glyph;
        const double penWhole = std::floor(pen);
        const float shiftX = float(pen - penWhole);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBoxSubpixel(&font, glyph, scale, scale, shiftX, shiftY, &x0, &y0, &x1, &y1);
        const double left = std::max(penWhole + x0, double(raster.left));
        const double right = std::min(penWhole + x1, double(raster.left) + raster.width);
        const double top = std::max(baseline + y0, double(raster.top));
        const double bottom = std::min(baseline + y1, double(raster.top) + raster.height);
        if (left < right && top < bottom) {
            const int width = int(right - left), height = int(bottom - top);
            coverage.assign(size_t(width) * size_t(height), 0);
            stbtt__bitmap window{width, height, width, coverage.data()};
            const GlyphShape shape(font, glyph);
            // The window's top-left corner, in the glyph's own pixel coordinates.
            stbtt_Rasterize(&window, 0.35f, shape.vertices(), shape.count(), scale, scale, shiftX, shiftY,
                            int(left - penWhole), int(top - baseline), 1, font.userdata);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const unsigned char covered = coverage[size_t(y) * size_t(width) + size_t(x)];
                    if (covered) raster.blend(int(left) + x, int(top) + y, rgb, alpha * float(covered) / 255.0f);
                }
            }
        }
        int advance = 0, leftBearing = 0;
        stbtt_GetGlyphHMetrics(&font, glyph, &advance, &leftBearing);
        pen += double(scale) * advance;
    }
}

}  // namespace host
