// The CUDA form of the kernels and their launches. nvcc registers the compiled kernels with
// the CUDA runtime when the module loads.

#include "Quorvalline_Kernel.cl"

#include "Quorvalline_Kernel.h"

#include <cuda_runtime.h>

namespace {

dim3 gridFor(std::uint32_t width, std::uint32_t height, std::int32_t blockSize) {
    const std::uint32_t block = static_cast<std::uint32_t>(blockSize);
    return dim3((width + block - 1) / block, (height + block - 1) / block, 1);
}

}  // namespace

int launchMainKernel(const float* inCur, float* outDst, const KernelData* params, std::int32_t inCurPitch,
                     std::int32_t inDstPitch, std::int32_t in16f, std::uint32_t inWidth, std::uint32_t inHeight,
                     std::int32_t blockSize) {
    const dim3 block(blockSize, blockSize, 1);
    MainKernel<<<gridFor(inWidth, inHeight, blockSize), block, 0, 0>>>(
        reinterpret_cast<const float4*>(inCur), reinterpret_cast<float4*>(outDst), params, inCurPitch, inDstPitch,
        in16f, inWidth, inHeight);
    return static_cast<int>(cudaDeviceSynchronize());
}

int launchResizeKernel(const float* inSrc, float* outDst, std::int32_t inSrcPitch, std::int32_t inDstPitch,
                       std::int32_t in16f, std::uint32_t inWidth, std::uint32_t inHeight, std::uint32_t outWidth,
                       std::uint32_t outHeight, std::int32_t inOffsetX, std::int32_t inOffsetY,
                       std::int32_t blockSize) {
    const dim3 block(blockSize, blockSize, 1);
    ResizeKernel<<<gridFor(outWidth, outHeight, blockSize), block, 0, 0>>>(
        reinterpret_cast<const float4*>(inSrc), reinterpret_cast<float4*>(outDst), inSrcPitch, inDstPitch, in16f,
        inWidth, inHeight, outWidth, outHeight, inOffsetX, inOffsetY);
    return static_cast<int>(cudaDeviceSynchronize());
}
