/*
 * Compares two picture views channel by channel and collects the pixel counts, the worst pixel and
 * the picture sizes in a PictureComparison. operator<< turns that into the text of a failure
 * message. The three assertions each judge the same comparison, and each fails on different sizes,
 * on pictures without pixels, or on any value that is not finite.
 */
#include "PictureComparison.h"

#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>

namespace qvtest {

PictureComparison comparePictures(const PictureView& a, const PictureView& b, float tolerance) {
    PictureComparison c;
    c.tolerance = tolerance;
    c.widthA = a.width, c.heightA = a.height, c.widthB = b.width, c.heightB = b.height;
    c.sameSize = a.width == b.width && a.height == b.height;
    // Sizes that differ return at once with pixels at 0, so no pixel is read out of range.
    if (!c.sameSize) return c;
    // Multiplied as long, so a large width times height does not overflow int.
    c.pixels = long(a.width) * long(a.height);
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const float* p = a.pixel(x, y);
            const float* q = b.pixel(x, y);
            bool finite = true;
            float difference = 0;
            for (int channel = 0; channel < 4; ++channel) {
                // All eight values of the pixel pair must be finite for the pixel to count as
                // finite.
                finite = finite && std::isfinite(p[channel]) && std::isfinite(q[channel]);
                // std::max(d, NaN) returns d, because any comparison with NaN is false; a NaN
                // would never become the largest, which is why finiteness is tracked apart.
                difference = std::max(difference, std::fabs(p[channel] - q[channel]));
            }
            if (!finite) difference = std::numeric_limits<float>::infinity();
            c.notFinite += !finite;
            // A pixel that is not finite counts as beyond the tolerance whatever the tolerance is.
            c.beyond += !finite || difference > tolerance;
            // The first pixel always becomes the worst. A finite pixel replaces it only while no
            // non-finite pixel has been seen and its difference is strictly larger, so ties keep
            // the earlier pixel. A non-finite pixel replaces it only when it is the first of its
            // kind. With differences of 0.1 at (1,0) and 0.25 at (4,2), the worst is (4,2).
            const bool worse = c.worstX < 0 || (finite ? c.notFinite == 0 && difference > c.largest : c.notFinite == 1);
            if (worse) {
                c.largest = difference;
                c.worstX = x, c.worstY = y;
                for (int channel = 0; channel < 4; ++channel) c.worstA[channel] = p[channel], c.worstB[channel] = q[channel];
            }
        }
    }
    return c;
}

std::ostream& operator<<(std::ostream& out, const PictureComparison& c) {
    // The values in full (a difference in the last place shows), the rest as people read them.
    std::ostringstream text;
    text << std::setprecision(7);
    if (!c.sameSize) {
        text << "pictures of different sizes: " << c.widthA << "x" << c.heightA << " and " << c.widthB << "x" << c.heightB;
    } else if (c.pixels == 0) {
        text << "pictures without pixels";
    } else {
        // Nine significant digits tell any two floats apart; precision then goes back to 7 for the
        // rest of the text.
        auto values = [&](const std::array<float, 4>& v) {
            text << std::setprecision(9) << "(" << v[0] << ", " << v[1] << ", " << v[2] << ", " << v[3] << ")"
                 << std::setprecision(7);
        };
        if (c.notFinite) {
            text << "a value that is not finite";
        } else {
            text << "largest difference " << c.largest;
        }
        text << " at pixel (" << c.worstX << ", " << c.worstY << "): ";
        values(c.worstA);
        text << " against ";
        values(c.worstB);
        // Reads, for example, "2 of 18 pixels beyond 0.01".
        text << "; " << c.beyond << " of " << c.pixels << " pixels beyond " << c.tolerance;
        if (c.notFinite) text << ", " << c.notFinite << " not finite";
    }
    return out << text.str();
}

namespace {

// Sizes that differ, no pixels, or a value that is not finite fail every assertion.
bool comparable(const PictureComparison& c) { return c.sameSize && c.pixels > 0 && c.notFinite == 0; }

::testing::AssertionResult outcome(bool success, const PictureComparison& c) {
    return (success ? ::testing::AssertionSuccess() : ::testing::AssertionFailure()) << c;
}

}  // namespace

::testing::AssertionResult picturesMatch(const PictureView& a, const PictureView& b, float tolerance) {
    const PictureComparison c = comparePictures(a, b, tolerance);
    // Passes only when no pixel is beyond the tolerance.
    return outcome(comparable(c) && c.beyond == 0, c);
}

::testing::AssertionResult picturesMatchExceptShare(const PictureView& a, const PictureView& b, float tolerance,
                                                    double share) {
    const PictureComparison c = comparePictures(a, b, tolerance);
    // Passes when the share of pixels beyond the tolerance is at most share; a share of exactly
    // 0.02 passes a limit of 0.02.
    return outcome(comparable(c) && c.shareBeyond() <= share, c);
}

::testing::AssertionResult picturesDiffer(const PictureView& a, const PictureView& b, float tolerance, double share) {
    const PictureComparison c = comparePictures(a, b, tolerance);
    // Needs at least one pixel beyond the tolerance and a share strictly above share, so with the
    // default 0 any single pixel is enough.
    return outcome(comparable(c) && c.beyond > 0 && c.shareBeyond() > share, c);
}

}  // namespace qvtest
