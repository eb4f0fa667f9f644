// Pictures in files: PNG (any colour type, 1 to 16 bits) and JPEG read, from a regular file, a pipe or a FIFO alike;
// PNG written as RGBA with 8 or 16 bits per channel. A picture larger than the host takes (PictureLimits.h) is
// refused from its header, before decoding.
#pragma once

#include <cstdio>
#include <string>

#include "Image.h"
#include "PixelRows.h"

namespace host {

// Throws HostError naming the file and the reason when it cannot be read (a folder, for one), is damaged (PNG
// checksums are checked), is too large, or is a progressive JPEG of more scans than the host reads.
Image readImage(const std::string& path);

// Encodes the pixels (values clamped to 0..1, rounded to the nearest step) into an open file as RGBA, converting
// them row by row; throws HostError with the reason when it cannot. The caller owns the file, its name and its fate.
void writePng(const PixelRows& pixels, int bitsPerChannel, std::FILE* file);

}  // namespace host
