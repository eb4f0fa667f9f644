// The CPU fallback's building blocks: the pixel-format depth table, the parallel row loop and its pixel function.
#pragma once

#include "AE_Effect.h"

// A function run for every output pixel: context, column, row, input pixel, output pixel.
template <typename T>
using PixelFunction = int (*)(void* context, int x, int y, T* in, T* out);

// Bits per channel of a pixel format in the calling host: 8, 10, 12, 16, 32, or 0 when unknown.
int GetBitDepth(PF_InData* in_data, A_long pixelFormat);

// Runs the function over every output pixel, rows in parallel; 516 when an argument is missing.
template <typename T>
PF_Err iterateParallel(PixelFunction<T> function, void* context, PF_LayerDef* input, PF_LayerDef* output,
                       PF_InData* in_data);

// Copies alpha and halves red, green and blue.
template <typename T>
int dim(void* context, int x, int y, T* in, T* out);
