// The decoders behind readImage: each reads a picture's bytes from their start, refuses a picture larger than the
// host takes from its header, and throws HostError with the reason (without the file's name) when it cannot decode.
#pragma once

#include <cstdint>
#include <string>

#include "Image.h"
#include "PictureSource.h"

namespace host {

Image decodePng(PictureSource& source);
Image decodeJpeg(PictureSource& source);

// The message for a picture of this size that the host does not take.
std::string tooLargeReason(int64_t width, int64_t height);

}  // namespace host
