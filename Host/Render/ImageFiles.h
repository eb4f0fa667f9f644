// Pictures in files: PNG and JPEG read through stb_image, PNG written with 8 or 16 bits per channel. A written
// file appears whole or not at all.
#pragma once

#include <string>

#include "Image.h"

namespace host {

// Throws HostError naming the file and the reason when it cannot be read.
Image readImage(const std::string& path);

// Writes an RGBA PNG (values clamped to 0..1) through a temporary file in the same folder, renamed into place;
// throws HostError, leaving nothing behind, when it cannot.
void writePng(const Image& image, const std::string& path, int bitsPerChannel);

}  // namespace host
