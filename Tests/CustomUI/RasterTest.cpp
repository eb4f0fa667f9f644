// The host's painting of what an effect drew on a window, on its own: filled paths by their fill rule, images in
// every pixel layout the supplier takes, text set from the start of its baseline in the face's font at its size,
// each blended over what lies beneath.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "Drawing/Raster.h"

namespace {

using Rgba = std::array<int, 4>;

constexpr DRAWBOT_ColorRGBA kWhite{1.0f, 1.0f, 1.0f, 1.0f};

Rgba pixelAt(const host::Raster& raster, int x, int y) {
    const uint8_t* p = raster.at(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// '#' where the pixel is not transparent, '.' where it is, one string per row.
std::vector<std::string> painted(const host::Raster& raster) {
    std::vector<std::string> rows;
    for (int y = raster.top; y < raster.top + raster.height; ++y) {
        std::string row;
        for (int x = raster.left; x < raster.left + raster.width; ++x) row += raster.at(x, y)[3] ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

host::Raster opaque(int width, int height, float red, float green, float blue) {
    host::Image picture(width, height);
    for (size_t i = 0; i < picture.rgba.size(); i += 4) {
        picture.rgba[i] = red, picture.rgba[i + 1] = green, picture.rgba[i + 2] = blue, picture.rgba[i + 3] = 1.0f;
    }
    return host::Raster(picture);
}

host::DrawnString text(const std::u16string& units, float size, const DRAWBOT_ColorRGBA& color, float x, float y) {
    return host::DrawnString{units, size, color, {x, y}, kDRAWBOT_TextAlignment_Left, kDRAWBOT_TextTruncation_None, 0.0f};
}

// The rectangle of the pixels that are not `background`: left, top, right, bottom (exclusive); all 0 when none.
struct Ink {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Ink&) const = default;
};
Ink inkOf(const host::Raster& raster, const Rgba& background) {
    Ink ink{raster.left + raster.width, raster.top + raster.height, raster.left, raster.top};
    for (int y = raster.top; y < raster.top + raster.height; ++y) {
        for (int x = raster.left; x < raster.left + raster.width; ++x) {
            if (pixelAt(raster, x, y) == background) continue;
            ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1), std::max(ink.bottom, y + 1)};
        }
    }
    return ink.left < ink.right ? ink : Ink{};
}

TEST(Raster, AFillCoversThePixelsWhoseCentresItsRectanglesCoverByItsRule) {
    struct Case {
        std::vector<DRAWBOT_RectF32> rects;
        DRAWBOT_FillType fillType;
        std::vector<std::string> expected;  // the raster lies at (10, 20) in the window
    };
    const Case cases[] = {
        {{{11.5f, 21.0f, 3.0f, 2.0f}}, kDRAWBOT_FillType_Winding, {"......", ".###..", ".###..", "......"}},
        // Edges through pixel centres: the left and top ones count, the right and bottom ones do not.
        {{{10.5f, 20.5f, 2.0f, 1.0f}}, kDRAWBOT_FillType_Winding, {"##....", "......", "......", "......"}},
        {{{10, 20, 4, 3}, {12, 21, 4, 3}}, kDRAWBOT_FillType_Winding, {"####..", "######", "######", "..####"}},
        {{{10, 20, 4, 3}, {12, 21, 4, 3}}, kDRAWBOT_FillType_EvenOdd, {"####..", "##..##", "##..##", "..####"}},
        // A rectangle given from its other corner, and one that reaches beyond the raster.
        {{{16, 24, -3, -2}}, kDRAWBOT_FillType_Winding, {"......", "......", "...###", "...###"}},
        {{{-100, 23, 1000, 100}}, kDRAWBOT_FillType_EvenOdd, {"......", "......", "......", "######"}},
    };
    for (const Case& c : cases) {
        host::Raster raster(10, 20, 6, 4);
        host::paint(raster, {host::FilledPath{c.rects, {0.2f, 0.4f, 0.6f, 1.0f}, c.fillType}});
        EXPECT_EQ(painted(raster), c.expected);
        if (c.expected[1][1] == '#') {
            EXPECT_EQ(pixelAt(raster, 11, 21), (Rgba{51, 102, 153, 255}));
        }
    }
}

TEST(Raster, PaintLiesOverWhatIsBeneathByItsOpacity) {
    struct Case {
        Rgba beneath;
        DRAWBOT_ColorRGBA color;
        Rgba expected;
    };
    const Case cases[] = {
        {{0, 0, 255, 255}, {1, 0, 0, 1}, {255, 0, 0, 255}},
        {{0, 0, 255, 255}, {1, 0, 0, 0.5f}, {128, 0, 128, 255}},
        {{0, 0, 0, 0}, {1, 0, 0, 0.5f}, {255, 0, 0, 128}},
        // Straight alpha on both sides: half-covered green under half-opaque white.
        {{0, 255, 0, 128}, {1, 1, 1, 0.5f}, {170, 255, 170, 192}},
        {{9, 8, 7, 255}, {1, 1, 1, 0}, {9, 8, 7, 255}},
    };
    for (const Case& c : cases) {
        host::Raster raster(0, 0, 1, 1);
        std::copy(c.beneath.begin(), c.beneath.end(), raster.rgba.begin());
        host::paint(raster, {host::FilledPath{{{0, 0, 1, 1}}, c.color, kDRAWBOT_FillType_Winding}});
        EXPECT_EQ(pixelAt(raster, 0, 0), c.expected) << c.color.alpha;
    }
}

TEST(Raster, AnImageLandsByteForByteInEveryLayout) {
    // Two pixels, (10, 20, 30) with alpha 255 and (40, 50, 60) with alpha 0 where the layout has alpha, in rows
    // of 9 bytes (padded).
    struct Case {
        DRAWBOT_PixelLayout layout;
        std::vector<unsigned char> row;
        Rgba second;  // the second pixel over opaque grey
    };
    const Case cases[] = {
        {kDRAWBOT_PixelLayout_24RGB, {10, 20, 30, 40, 50, 60, 0, 0, 0}, {40, 50, 60, 255}},
        {kDRAWBOT_PixelLayout_24BGR, {30, 20, 10, 60, 50, 40, 0, 0, 0}, {40, 50, 60, 255}},
        {kDRAWBOT_PixelLayout_32RGB, {0, 10, 20, 30, 0, 40, 50, 60, 0}, {40, 50, 60, 255}},
        {kDRAWBOT_PixelLayout_32BGR, {30, 20, 10, 0, 60, 50, 40, 0, 0}, {40, 50, 60, 255}},
        {kDRAWBOT_PixelLayout_32ARGB_Straight, {255, 10, 20, 30, 0, 40, 50, 60, 0}, {99, 99, 99, 255}},
        {kDRAWBOT_PixelLayout_32BGRA_Straight, {30, 20, 10, 255, 60, 50, 40, 0, 0}, {99, 99, 99, 255}},
    };
    for (const Case& c : cases) {
        host::Raster raster = opaque(4, 3, 99 / 255.0f, 99 / 255.0f, 99 / 255.0f);
        const host::ImagePixels image{2, 1, 9, c.layout, c.row};
        host::paint(raster, {host::DrawnImage{image, {1.0f, 2.0f}, 1.0f}});
        EXPECT_EQ(pixelAt(raster, 1, 2), (Rgba{10, 20, 30, 255})) << c.layout;
        EXPECT_EQ(pixelAt(raster, 2, 2), c.second) << c.layout;
        EXPECT_EQ(pixelAt(raster, 0, 2), (Rgba{99, 99, 99, 255})) << c.layout;
        EXPECT_EQ(pixelAt(raster, 1, 1), (Rgba{99, 99, 99, 255})) << c.layout;
    }
}

TEST(Raster, AnImageIsPlacedAtItsOriginAndClippedToTheRaster) {
    std::vector<unsigned char> rows;
    for (int i = 0; i < 3 * 3; ++i) rows.insert(rows.end(), {static_cast<unsigned char>(i), 0, 0});
    const host::ImagePixels image{3, 3, 9, kDRAWBOT_PixelLayout_24RGB, rows};
    host::Raster raster(100, 50, 2, 2);  // the window's pixels from (100, 50)
    host::paint(raster, {host::DrawnImage{image, {98.6f, 49.4f}, 0.5f}});  // the nearest whole pixel: (99, 49)
    // Image pixels (1, 1), (2, 1), (1, 2), (2, 2), at half opacity over nothing.
    EXPECT_EQ(pixelAt(raster, 100, 50), (Rgba{4, 0, 0, 128}));
    EXPECT_EQ(pixelAt(raster, 101, 50), (Rgba{5, 0, 0, 128}));
    EXPECT_EQ(pixelAt(raster, 100, 51), (Rgba{7, 0, 0, 128}));
    EXPECT_EQ(pixelAt(raster, 101, 51), (Rgba{8, 0, 0, 128}));
}

// An "H" stands on its baseline: its ink ends on the row above the origin's y, begins a little right of the
// origin's x (the glyph's side bearing), and is as tall as the font's capitals at that size (0.729 of it for
// DejaVu Sans), in the brush's colour where its stems cover pixels whole.
TEST(Raster, TextStandsOnTheBaselineFromItsOriginAtItsSize) {
    for (const float size : {11.0f, 20.0f, 40.0f}) {
        host::Raster raster = opaque(80, 60, 0, 0, 0);
        host::paint(raster, {text(u"H", size, kWhite, 10.0f, 50.0f)});
        const Ink ink = inkOf(raster, {0, 0, 0, 255});
        EXPECT_EQ(ink.bottom, 50) << size;
        EXPECT_NEAR(ink.bottom - ink.top, 0.729 * size, 1.0) << size;
        EXPECT_GE(ink.left, 10) << size;
        EXPECT_LE(ink.left, 10 + std::lround(0.15 * size)) << size;
        int brightest = 0;
        for (int y = ink.top; y < ink.bottom; ++y) {
            for (int x = ink.left; x < ink.right; ++x) {
                const Rgba p = pixelAt(raster, x, y);
                EXPECT_TRUE(p[0] == p[1] && p[1] == p[2] && p[3] == 255) << size;
                brightest = std::max(brightest, p[0]);
            }
        }
        if (size >= 20.0f) {
            EXPECT_EQ(brightest, 255) << size;
        }
    }
}

TEST(Raster, TextCoverageBlendsTheBrushColourOverWhatIsBeneath) {
    host::Raster raster = opaque(120, 30, 0, 0, 1);
    host::paint(raster, {text(u"Quorvalline", 14.0f, {1.0f, 0.0f, 0.0f, 0.5f}, 4.0f, 20.0f)});
    int partly = 0, whole = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 120; ++x) {
            const Rgba p = pixelAt(raster, x, y);
            if (p == Rgba{0, 0, 255, 255}) continue;
            // On the way from the blue beneath to half red over it, never beyond.
            EXPECT_EQ(p[1], 0);
            EXPECT_EQ(p[3], 255);
            EXPECT_LE(p[0], 128);
            EXPECT_NEAR(p[0] + p[2], 255, 1) << x << "," << y;
            (p[0] == 128 ? whole : partly)++;
        }
    }
    EXPECT_GT(whole, 10);
    EXPECT_GT(partly, 10);
}

TEST(Raster, TextIsSetGlyphAfterGlyphAndCutAtTheRastersEdges) {
    // Each character advances the pen: a longer text reaches further right at the same origin.
    host::Raster one = opaque(200, 40, 0, 0, 0), two = opaque(200, 40, 0, 0, 0);
    host::paint(one, {text(u"GPU:", 11.0f, kWhite, 5.0f, 30.0f)});
    host::paint(two, {text(u"GPU: RTX 3080", 11.0f, kWhite, 5.0f, 30.0f)});
    EXPECT_EQ(inkOf(one, {0, 0, 0, 255}).left, inkOf(two, {0, 0, 0, 255}).left);
    EXPECT_LT(inkOf(one, {0, 0, 0, 255}).right, 5 + 30);
    EXPECT_GT(inkOf(two, {0, 0, 0, 255}).right, 5 + 60);

    // Text that lies partly or wholly off the raster paints only what falls on it; characters outside the
    // Basic Multilingual Plane and ones the font lacks are set too.
    struct Case {
        host::DrawnString text;
        bool inked;
    };
    const Case cases[] = {
        {text(u"\u2588", 200.0f, kWhite, -60.0f, 100.0f), true},
        {text(u"\U0001F680 x", 30.0f, kWhite, 2.0f, 30.0f), true},
        {text(u"W", 20.0f, kWhite, 2.0f, -40.0f), false},
        {text(u"W", 20.0f, kWhite, 1e30f, 20.0f), false},
        {text(u"W", 20.0f, kWhite, std::nanf(""), 20.0f), false},
    };
    for (const Case& c : cases) {
        host::Raster raster(0, 0, 40, 40);
        host::paint(raster, {c.text});
        EXPECT_EQ(inkOf(raster, {0, 0, 0, 0}) != Ink{}, c.inked) << c.text.origin.x << ", " << c.text.origin.y;
    }
}

}  // namespace
