// PNG encoding of a picture as RGBA with 8 or 16 bits per channel.
#pragma once

#include <cstdint>
#include <vector>

#include "Image.h"

namespace host {

std::vector<uint8_t> encodePng(const Image& image, int bitsPerChannel);

}  // namespace host
