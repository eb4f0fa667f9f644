// Four-channel pixels in memory that someone else holds (a picture, a world read where it lies, a frame of a
// render): rows `rowBytes` apart, each pixel four 32-bit or 16-bit floats in the order given, 1 being full.
#pragma once

#include <cstddef>

#include "Image.h"

namespace host {

enum class ChannelOrder { RGBA, BGRA };
enum class SampleType { Float32, Float16 };

struct PixelLayout {
    int width = 0;
    int height = 0;
    size_t rowBytes = 0;
    ChannelOrder order = ChannelOrder::RGBA;
    SampleType sample = SampleType::Float32;

    // Rows one after another, with nothing between them.
    static PixelLayout packed(int width, int height, ChannelOrder order, SampleType sample);
    size_t pixelBytes() const { return sample == SampleType::Float32 ? 4 * sizeof(float) : 4 * sizeof(_Float16); }
    size_t bytes() const { return rowBytes * size_t(height); }
    bool isPacked() const { return rowBytes == pixelBytes() * size_t(width); }
};

struct PixelRows {
    const std::byte* data = nullptr;
    PixelLayout layout;

    PixelRows() = default;
    PixelRows(const std::byte* data, const PixelLayout& layout) : data(data), layout(layout) {}
    PixelRows(const Image& image);  // NOLINT: a picture's rows as they are (red, green, blue, alpha floats, packed)

    const std::byte* row(int y) const { return data + size_t(y) * layout.rowBytes; }
    // The `width` x `height` pixels from (x, y) on, in the same memory.
    PixelRows part(int x, int y, int width, int height) const;
};

// Writes the pixels into memory of another layout of the same size, converting the order and the samples (to the
// nearest half float); the bytes after each row's pixels are cleared. `to` may be the pixels' own memory when both
// layouts have the same pixel and row sizes. Large frames are converted on every core.
void convertPixels(const PixelRows& from, std::byte* to, const PixelLayout& toLayout);

// The pixels as a picture of the host's own (red, green, blue, alpha floats).
Image imageOf(const PixelRows& rows);

}  // namespace host
