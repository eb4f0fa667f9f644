/*
 * Describes and converts four-channel float pixel memory. PixelLayout gives sizes and order, and
 * PixelRows points at rows laid out that way. convertPixels rewrites rows into another layout,
 * band by band on all cores through forEachBand, choosing a plain copy or a per-row conversion
 * once before the bands start. imageOf uses it to copy any rows into a fresh packed RGBA float
 * Image.
 */
#include "PixelRows.h"

#include <algorithm>
#include <cstring>

#include "ParallelBands.h"

namespace host {
namespace {

// Frames are converted in bands of at least this many pixels, on every core.
constexpr size_t kPixelsPerBand = size_t(1) << 18;

template <typename From, typename To>
void convertRow(const std::byte* from, std::byte* to, int width, bool swapRedBlue) {
    const From* in = reinterpret_cast<const From*>(from);
    To* out = reinterpret_cast<To*>(to);
    // With swapRedBlue, input channels 2 and 0 land in output 0 and 2, turning BGRA into RGBA or
    // back; green and alpha stay where they are.
    const int first = swapRedBlue ? 2 : 0, third = swapRedBlue ? 0 : 2;
    for (size_t i = 0; i < size_t(width) * 4; i += 4) {
        // The whole pixel is read before it is written: the rows may be the same memory.
        const float red = static_cast<float>(in[i + first]), green = static_cast<float>(in[i + 1]),
                    blue = static_cast<float>(in[i + third]), alpha = static_cast<float>(in[i + 3]);
        out[i] = static_cast<To>(red);
        out[i + 1] = static_cast<To>(green);
        out[i + 2] = static_cast<To>(blue);
        out[i + 3] = static_cast<To>(alpha);
    }
}

using RowConversion = void (*)(const std::byte*, std::byte*, int, bool);

// Picks the instantiation for the target sample type, so the per-pixel loop has no type branches.
template <typename From>
RowConversion conversionTo(SampleType to) {
    return to == SampleType::Float32 ? convertRow<From, float> : convertRow<From, _Float16>;
}

}  // namespace

PixelLayout PixelLayout::packed(int width, int height, ChannelOrder order, SampleType sample) {
    PixelLayout layout{width, height, 0, order, sample};
    layout.rowBytes = layout.pixelBytes() * size_t(width);
    return layout;
}

PixelRows::PixelRows(const Image& image)
    : data(reinterpret_cast<const std::byte*>(image.rgba.data())),
      layout(PixelLayout::packed(image.width, image.height, ChannelOrder::RGBA, SampleType::Float32)) {}

PixelRows PixelRows::part(int x, int y, int width, int height) const {
    PixelLayout partLayout = layout;
    partLayout.width = width;
    partLayout.height = height;
    // The part keeps the parent's rowBytes, so its rows stay spaced as in the parent even though
    // fewer pixels of each row are used.
    return PixelRows(row(y) + size_t(x) * layout.pixelBytes(), partLayout);
}

void convertPixels(const PixelRows& from, std::byte* to, const PixelLayout& toLayout) {
    const PixelLayout& in = from.layout;
    const size_t rowPixelBytes = toLayout.pixelBytes() * size_t(toLayout.width);
    const bool copyAsIs = in.order == toLayout.order && in.sample == toLayout.sample;
    const bool swap = in.order != toLayout.order;
    const RowConversion convert = in.sample == SampleType::Float32 ? conversionTo<float>(toLayout.sample)
                                                                   : conversionTo<_Float16>(toLayout.sample);
    // The +1 keeps a band at least one row long for very wide frames; 1920 wide gives 262144 /
    // 1920 + 1 = 137 rows a band.
    const size_t rowsPerBand = kPixelsPerBand / std::max<size_t>(size_t(toLayout.width), 1) + 1;
    forEachBand(size_t(toLayout.height), rowsPerBand, [&](size_t first, size_t end) {
        for (int y = int(first); y < int(end); ++y) {
            std::byte* out = to + size_t(y) * toLayout.rowBytes;
            if (copyAsIs) {
                // memmove rather than memcpy, since the target may be the source's own memory.
                std::memmove(out, from.row(y), rowPixelBytes);
            } else {
                convert(from.row(y), out, toLayout.width, swap);
            }
            std::memset(out + rowPixelBytes, 0, toLayout.rowBytes - rowPixelBytes);
        }
    });
}

Image imageOf(const PixelRows& rows) {
    Image image(rows.layout.width, rows.layout.height);
    convertPixels(rows, reinterpret_cast<std::byte*>(image.rgba.data()), PixelRows(image).layout);
    return image;
}

}  // namespace host
