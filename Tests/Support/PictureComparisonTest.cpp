// The picture comparison: tolerances, shares, and values that are not finite.
#include "PictureComparison.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using qvtest::PictureView;
using ::testing::HasSubstr;

// Packed rows filled with one value; its rgba.data() lets it convert to PictureView through the
// template constructor.
struct Picture {
    int width, height;
    std::vector<float> rgba;
    Picture(int w, int h, float value = 0.5f) : width(w), height(h), rgba(size_t(w) * h * 4, value) {}
    float* pixel(int x, int y) { return &rgba[(size_t(y) * width + x) * 4]; }
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

TEST(PictureComparison, NotFiniteOnEitherSideFailsEveryAssertion) {
    struct Case {
        float a, b;
    };
    // Equal infinities on both sides also fail, because finiteness is checked apart from the
    // difference.
    for (const Case& c : {Case{kNaN, 0.5f}, Case{0.5f, kNaN}, Case{kNaN, kNaN}, Case{kInfinity, 0.5f},
                          Case{-kInfinity, -kInfinity}}) {
        SCOPED_TRACE(testing::Message() << c.a << " against " << c.b);
        Picture a(5, 4), b(5, 4);
        a.pixel(3, 2)[1] = c.a;
        b.pixel(3, 2)[1] = c.b;
        EXPECT_FALSE(qvtest::picturesMatch(a, b, 1.0f));
        EXPECT_FALSE(qvtest::picturesMatchExceptShare(a, b, 1.0f, 0.5));
        EXPECT_THAT(qvtest::picturesMatch(a, b, 1.0f).message(), HasSubstr("not finite at pixel (3, 2)"));
        // The real difference makes beyond greater than 0, yet the non-finite pixel still blocks
        // picturesDiffer.
        b.pixel(0, 0)[0] = 0.9f;   // a difference elsewhere does not make up for it
        EXPECT_FALSE(qvtest::picturesDiffer(a, b, 0.1f));
    }
}

TEST(PictureComparison, AFailureNamesTheWorstPixelItsPositionAndBothValues) {
    // Two pixels change: (1,0) by 0.1 and (4,2) by 0.25. Both are beyond 0.01 among the 6x3 = 18
    // pixels, and the later pixel is named because its difference is larger.
    Picture a(6, 3), b(6, 3);
    b.pixel(1, 0)[0] = 0.6f;
    b.pixel(4, 2)[2] = 0.25f;
    const auto failure = qvtest::picturesMatch(a, b, 0.01f);
    EXPECT_FALSE(failure);
    EXPECT_THAT(failure.message(), HasSubstr("largest difference 0.25"));
    EXPECT_THAT(failure.message(), HasSubstr("at pixel (4, 2): (0.5, 0.5, 0.5, 0.5) against (0.5, 0.5, 0.25, 0.5)"));
    EXPECT_THAT(failure.message(), HasSubstr("2 of 18 pixels beyond 0.01"));
}

TEST(PictureComparison, TolerancesAndShares) {
    Picture a(10, 10), b(10, 10);
    // Two of the 100 pixels differ by about 1e-3, a share of 0.02: a limit of 0.02 passes, 0.019
    // fails, and picturesDiffer with 0.02 fails because it needs more than the limit.
    b.pixel(0, 0)[3] = 0.5f + 1e-3f;
    b.pixel(9, 9)[0] = 0.5f - 1e-3f;
    EXPECT_TRUE(qvtest::picturesMatch(a, a, 0.0f));
    EXPECT_FALSE(qvtest::picturesMatch(a, b, 0.0f));
    EXPECT_TRUE(qvtest::picturesMatch(a, b, 2e-3f));
    EXPECT_TRUE(qvtest::picturesMatchExceptShare(a, b, 0.0f, 0.02));
    EXPECT_FALSE(qvtest::picturesMatchExceptShare(a, b, 0.0f, 0.019));
    EXPECT_TRUE(qvtest::picturesDiffer(a, b, 0.0f));
    EXPECT_FALSE(qvtest::picturesDiffer(a, b, 0.0f, 0.02));
    EXPECT_FALSE(qvtest::picturesDiffer(a, b, 2e-3f));
    EXPECT_FALSE(qvtest::picturesDiffer(a, a, 0.0f));
}

TEST(PictureComparison, PicturesOfDifferentSizesOrWithoutPixelsNeverPass) {
    // 4x3 and 3x4 have the same pixel count but different sizes; pictures without pixels fail even
    // against themselves.
    Picture a(4, 3), b(3, 4), empty(0, 0);
    EXPECT_FALSE(qvtest::picturesMatch(a, b, 1.0f));
    EXPECT_FALSE(qvtest::picturesDiffer(a, b, 0.0f));
    EXPECT_THAT(qvtest::picturesMatch(a, b, 1.0f).message(), HasSubstr("different sizes: 4x3 and 3x4"));
    EXPECT_FALSE(qvtest::picturesMatch(empty, empty, 1.0f));
}

TEST(PictureComparison, RowsFollowTheirPitch) {
    // Two pixels wide in rows of three: the padding pixel is not compared.
    std::vector<float> a(3 * 2 * 4, 0.5f), b = a;
    b[2 * 4] = kNaN;
    b[(3 + 2) * 4] = 7.0f;
    EXPECT_TRUE(qvtest::picturesMatch(PictureView(a.data(), 2, 2, 12), PictureView(b.data(), 2, 2, 12), 0.0f));
    // Green of pixel (0,1), the first pixel of the second row, so only a correct pitch reports it
    // at that position.
    b[3 * 4 + 1] = 0.75f;
    EXPECT_THAT(qvtest::picturesMatch(PictureView(a.data(), 2, 2, 12), PictureView(b.data(), 2, 2, 12), 0.0f).message(),
                HasSubstr("at pixel (0, 1)"));
}

}  // namespace
