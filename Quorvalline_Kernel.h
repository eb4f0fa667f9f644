#ifndef QUORVALLINE_KERNEL_H
#define QUORVALLINE_KERNEL_H

// Launches of the CUDA kernels (Windows form). Each runs one pass over a grid of
// blockSize x blockSize thread blocks covering the image, on the default stream, then waits
// for the device; the result is that wait's cudaError_t (0 when all went well). A launch that
// cannot start leaves its error as the runtime's last error.

#include "Kernel_Data.h"

#include <cstdint>

int launchMainKernel(const float* inCur, float* outDst, const KernelData* params, std::int32_t inCurPitch,
                     std::int32_t inDstPitch, std::int32_t in16f, std::uint32_t inWidth, std::uint32_t inHeight,
                     std::int32_t blockSize);

int launchResizeKernel(const float* inSrc, float* outDst, std::int32_t inSrcPitch, std::int32_t inDstPitch,
                       std::int32_t in16f, std::uint32_t inWidth, std::uint32_t inHeight, std::uint32_t outWidth,
                       std::uint32_t outHeight, std::int32_t inOffsetX, std::int32_t inOffsetY,
                       std::int32_t blockSize);

#endif  // QUORVALLINE_KERNEL_H
