// The largest picture the host takes: an input, the test card, or a frame it renders. 8K frames (8192 x 4320)
// fit; anything larger is refused before its pixels are decoded or allocated.
#pragma once

#include <cstdint>
#include <string>

namespace host {

constexpr int64_t kLargestPictureSide = 16384;
constexpr int64_t kLargestPicturePixels = 40'000'000;

inline bool pictureSizeAccepted(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kLargestPictureSide && height <= kLargestPictureSide &&
           width * height <= kLargestPicturePixels;
}

// For messages: "at most 16384 pixels a side and 40,000,000 pixels in all".
inline std::string pictureLimitsText() { return "at most 16384 pixels a side and 40,000,000 pixels in all"; }

}  // namespace host
