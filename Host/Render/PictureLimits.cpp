/*
 * Spells out the command's picture limits for messages, with the pixel total in comma groups.
 */
#include "PictureLimits.h"

#include "GPU/GPUWorlds.h"

namespace host {
namespace {

static_assert(kLargestCommandPictureSide <= kLargestFrameSide, "every picture of the command fits in a host frame");

// 1234567 as "1,234,567".
std::string inGroupsOfThreeDigits(int64_t number) {
    std::string digits = std::to_string(number);
    // Commas go in from the right every three digits: 40000000 gets one at 5, then one at 2,
    // giving 40,000,000.
    for (auto at = std::ptrdiff_t(digits.size()) - 3; at > 0; at -= 3) digits.insert(size_t(at), ",");
    return digits;
}

}  // namespace

std::string pictureLimitsText() {
    return "at most " + std::to_string(kLargestCommandPictureSide) + " pixels a side and " +
           inGroupsOfThreeDigits(kLargestCommandPicturePixels) + " pixels in all";
}

}  // namespace host
