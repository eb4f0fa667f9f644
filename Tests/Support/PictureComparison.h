// The one comparison of two pictures that the tests use. A value that is not finite (NaN or infinity) on either
// side fails every assertion: the OpenCL kernels build with relaxed maths, where a NaN must not slip through as a
// "difference" that no maximum ever sees. A failure names the worst pixel, its position and both values.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <ostream>
#include <type_traits>
#include <utility>

namespace qvtest {

// Four float channels per pixel (in the picture's own order), rows `rowFloats` floats apart.
struct PictureView {
    const float* data = nullptr;
    int width = 0;
    int height = 0;
    std::size_t rowFloats = 0;

    PictureView(const float* data, int width, int height, std::size_t rowFloats)
        : data(data), width(width), height(height), rowFloats(rowFloats) {}
    // A picture with `width`, `height` and packed `rgba` rows, such as host::Image.
    template <class Picture, class = decltype(std::declval<const Picture&>().rgba.data())>
    PictureView(const Picture& picture)
        : PictureView(picture.rgba.data(), picture.width, picture.height, std::size_t(picture.width) * 4) {}

    const float* pixel(int x, int y) const { return data + std::size_t(y) * rowFloats + std::size_t(x) * 4; }
};

struct PictureComparison {
    bool sameSize = false;
    long pixels = 0;
    long beyond = 0;     // pixels with a channel differing by more than the tolerance, or not finite
    long notFinite = 0;  // pixels with NaN or infinity on either side
    float largest = 0;   // the largest channel difference; infinity where a value is not finite
    // The worst pixel: the first that is not finite, else the first with the largest difference.
    int worstX = -1, worstY = -1;
    std::array<float, 4> worstA{}, worstB{};
    float tolerance = 0;
    int widthA = 0, heightA = 0, widthB = 0, heightB = 0;

    double shareBeyond() const { return pixels ? double(beyond) / double(pixels) : 0.0; }
};

PictureComparison comparePictures(const PictureView& a, const PictureView& b, float tolerance);
std::ostream& operator<<(std::ostream& out, const PictureComparison& comparison);

// Every pixel within `tolerance` (0: equal values).
::testing::AssertionResult picturesMatch(const PictureView& a, const PictureView& b, float tolerance);
// At most `share` of the pixels differ by more than `tolerance`.
::testing::AssertionResult picturesMatchExceptShare(const PictureView& a, const PictureView& b, float tolerance,
                                                    double share);
// More than `share` of the pixels (by default: any pixel) differ by more than `tolerance`.
::testing::AssertionResult picturesDiffer(const PictureView& a, const PictureView& b, float tolerance,
                                          double share = 0.0);

}  // namespace qvtest
