// The largest picture the quorvalline command takes: an input, the test card, or a frame it renders. 8K frames
// (8192 x 4320) fit; anything larger is refused before its pixels are decoded or allocated.
#pragma once

#include <cstdint>
#include <string>

namespace host {

constexpr int64_t kLargestCommandPictureSide = 16384;
constexpr int64_t kLargestCommandPicturePixels = 40'000'000;

inline bool pictureSizeAccepted(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kLargestCommandPictureSide && height <= kLargestCommandPictureSide &&
           width * height <= kLargestCommandPicturePixels;
}

// Both limits in words, for messages: "at most ... pixels a side and ... pixels in all", the count of all pixels
// in groups of three digits.
std::string pictureLimitsText();

}  // namespace host
