// The decoders behind readImage: each reads an open file from its start, refuses a picture larger than the host
// takes from its header, and throws HostError with the reason (without the file's name) when it cannot decode.
#pragma once

#include <cstdio>

#include "Image.h"

namespace host {

Image decodePng(std::FILE* file);
Image decodeJpeg(std::FILE* file);

// The message for a picture of this size that the host does not take.
std::string tooLargeReason(int64_t width, int64_t height);

}  // namespace host
