// Pixels between the host's pictures and the worlds it hands the effect: CPU worlds of 8, 16 or 32 bits per
// channel (alpha, red, green, blue; 16-bit channels run to 32768 as in After Effects).
#pragma once

#include "AE_Effect.h"
#include "Image.h"
#include "PixelRows.h"

namespace host {

// Bytes of one pixel of a CPU world of the depth (8, 16 or 32).
size_t cpuPixelBytes(int depth);

// Writes the picture into a CPU world's memory (rows `world.rowbytes` apart) and reads it back.
void writeCpuPixels(const PixelRows& pixels, int depth, PF_EffectWorld& world);
Image readCpuPixels(const PF_EffectWorld& world, int depth);

}  // namespace host
