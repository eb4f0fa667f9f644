// What each form draws, painted as the host shows it: the About control with the About picture byte for byte and
// its status line in the row under the picture, and the composition window with the CPU-only notice in red at the
// notice's origins.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

#include "AppliedEffect.h"
#include "Drawing/Raster.h"
#include "Render/ImageFiles.h"

namespace {
using qvtest::AppliedEffect;
using qvtest::Form;

using Rgba = std::array<int, 4>;

constexpr Rgba kBox{28, 28, 28, 255};  // the box's 0.11 grey
constexpr Rgba kBlack{0, 0, 0, 255};

Rgba pixelAt(const host::Raster& raster, int x, int y) {
    const uint8_t* p = raster.at(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// The kinds of colour text leaves on the box.
bool grey(const Rgba& p) { return p[0] == p[1] && p[1] == p[2]; }
bool green(const Rgba& p) { return p[1] > p[0] && p[1] >= p[2]; }
bool orangeRed(const Rgba& p) { return p[0] > p[1] && p[1] >= p[2]; }

class PanelPicture : public ::testing::TestWithParam<Form> {
protected:
    AppliedEffect fx{GetParam()};
};
INSTANTIATE_TEST_SUITE_P(Forms, PanelPicture, ::testing::Values(Form::Windows, Form::MacOS),
                         [](const auto& info) { return info.param == Form::Windows ? "Windows" : "MacOS"; });

// The panel is painted a window larger than the control, so that anything drawn outside the control shows.
TEST_P(PanelPicture, ThePictureLandsByteForByteAndTheStatusLineStaysInItsRow) {
    const qvtest::NamedGPU gpu("NVIDIA GeForce RTX 3080 Ti", "Apple M2 Pro");
    const host::Image file = host::readImage(QV_ABOUT_IMAGE);
    ASSERT_EQ(file.width, 250);
    ASSERT_EQ(file.height, 70);
    const PF_LRect area = fx.aboutArea();
    ASSERT_EQ(area.right - area.left, 250);
    ASSERT_EQ(area.bottom - area.top, 90);
    const int labelEnd = area.left + 32;  // where the device text begins

    struct Case {
        const char* state;
        std::function<void()> reach;
        std::function<bool(int x, const Rgba&)> textColour;  // null: no text
    };
    const Case cases[] = {
        {"before any render", [] {}, nullptr},
        {"after two CPU renders",
         [&] {
             ASSERT_TRUE(fx.renderOnCPU().ok());
             ASSERT_TRUE(fx.renderOnCPU().ok());
         },
         [](int, const Rgba& p) { return orangeRed(p); }},
        {"after a GPU render", [&] { ASSERT_TRUE(fx.renderOnGPU().ok()); },
         [&](int x, const Rgba& p) { return x < labelEnd ? grey(p) : green(p); }},
    };
    for (const Case& c : cases) {
        c.reach();
        const host::EventResult drawn = fx.drawPanel();
        ASSERT_EQ(drawn.err, PF_Err_NONE) << c.state;
        host::Raster window(0, 0, 400, 200);
        host::paint(window, drawn.drawn);

        int text = 0;
        for (int y = 0; y < window.height; ++y) {
            for (int x = 0; x < window.width; ++x) {
                const Rgba p = pixelAt(window, x, y);
                const bool inArea = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
                const int px = x - area.left, py = y - area.top;
                if (!inArea) {
                    ASSERT_EQ(p, (Rgba{0, 0, 0, 0})) << c.state << " at " << x << "," << y;
                } else if (py < 70) {
                    const float* expected = file.pixel(px, py);
                    const Rgba picture{int(std::lround(expected[0] * 255)), int(std::lround(expected[1] * 255)),
                                       int(std::lround(expected[2] * 255)), 255};
                    ASSERT_EQ(p, picture) << c.state << " at " << px << "," << py;
                } else if (p != kBox) {
                    ASSERT_TRUE(c.textColour) << c.state << " at " << px << "," << py;
                    EXPECT_TRUE(c.textColour(x, p)) << c.state << " at " << px << "," << py;
                    ++text;
                }
            }
        }
        if (c.textColour) { EXPECT_GT(text, 50) << c.state; }
    }
}

TEST_P(PanelPicture, TheCPUNoticeIsRedTextAtTheNoticesOrigins) {
    ASSERT_TRUE(fx.renderOnCPU().ok());
    ASSERT_TRUE(fx.renderOnCPU().ok());
    const host::EventResult drawn = fx.drawWindow(PF_Window_COMP);
    ASSERT_EQ(drawn.err, PF_Err_NONE);
    host::Image black(640, 360);
    for (size_t i = 3; i < black.rgba.size(); i += 4) black.rgba[i] = 1.0f;
    host::Raster window(black);
    host::paint(window, drawn.drawn);

    // The warning (20 points) stands on y = 30 and the hint (14 points) on y = 44, both from x = 10: the first ink
    // of the rows just above each baseline lies a glyph's side bearing right of x = 10.
    int top = window.height, bottom = 0, left = window.width;
    for (int y = 0; y < window.height; ++y) {
        for (int x = 0; x < window.width; ++x) {
            const Rgba p = pixelAt(window, x, y);
            if (p == kBlack) continue;
            ASSERT_TRUE(p[0] > 0 && p[1] == 0 && p[2] == 0) << x << "," << y;
            top = std::min(top, y), bottom = std::max(bottom, y + 1), left = std::min(left, x);
        }
    }
    EXPECT_GE(top, 30 - 20);
    EXPECT_LE(bottom, 44 + 5);
    EXPECT_GE(left, 10);
    for (const int baseline : {30, 44}) {
        const int row = baseline - 5;
        int first = 0;
        while (first < window.width && pixelAt(window, first, row) == kBlack) ++first;
        EXPECT_GE(first, 10) << baseline;
        EXPECT_LE(first, 12) << baseline;
    }
}

}  // namespace
