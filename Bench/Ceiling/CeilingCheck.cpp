#include "CeilingCheck.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace {

// The kernel builds with fast maths (OpenCL: native cos and sin; the Metal stand-in: the C library's) and the
// ceiling uses the vector maths library; the pattern's loop amplifies their last-place differences. Measured here on
// a 1920 x 1080 gradient: at 8 iterations at most 5e-4 (OpenCL) and 9e-4 (Metal) per channel; at 20 iterations 17
// (OpenCL) and 23 (Metal) pixels beyond 1e-3, the largest 0.015. Work that differs (other controls, another time,
// another picture) differs beyond the tolerance almost everywhere.
constexpr float kPatternTolerance = 1e-3f;
// The pixels allowed beyond it: those few, and the displaced reads that snap to the neighbouring texel, where a
// sample position lies within a hair of a texel edge (then the two differ by as much as the picture does there).
constexpr double kStrayShare = 0.0005;

// The ceiling's values as a file holds them: clamped to 0..1 (rounding is left to the tolerance).
std::vector<float> clamped(const qvtest::PictureView& picture) {
    std::vector<float> values(std::size_t(picture.width) * std::size_t(picture.height) * 4);
    for (int y = 0; y < picture.height; ++y) {
        const float* row = picture.pixel(0, y);
        float* to = values.data() + std::size_t(y) * std::size_t(picture.width) * 4;
        for (int i = 0; i < picture.width * 4; ++i) to[i] = std::clamp(row[i], 0.0f, 1.0f);
    }
    return values;
}

}  // namespace

std::optional<std::string> ceilingMismatch(const qvtest::PictureView& kernel, const qvtest::PictureView& ceiling,
                                           float storedStep) {
    std::vector<float> stored;
    qvtest::PictureView compared = ceiling;
    if (storedStep > 0) {
        stored = clamped(ceiling);
        compared = qvtest::PictureView(stored.data(), ceiling.width, ceiling.height, std::size_t(ceiling.width) * 4);
    }
    const auto match = qvtest::picturesMatchExceptShare(kernel, compared, kPatternTolerance + storedStep / 2,
                                                        kStrayShare);
    if (match) return std::nullopt;
    std::ostringstream text;
    text << "the speed ceiling's output is not the kernel's (kernel against ceiling): " << match.message();
    return text.str();
}
