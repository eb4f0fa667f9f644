/*
 * Moves pixels between PixelRows and After Effects worlds at 8, 16 or float depth. Writing walks
 * the source rows as RGBA floats, converting a row at a time only when the layout needs it, and
 * stores each pixel alpha first. Reading scales each world channel back into a float Image.
 */
#include "WorldPixels.h"

#include <algorithm>
#include <cmath>

namespace host {
namespace {

template <typename Channel>
Channel quantize(float value, float full) {
    // At 8 bits, 0.5 scales to 127.5, which lround turns into 128; values outside 0..1 are clamped
    // first.
    return static_cast<Channel>(std::lround(std::clamp(value, 0.0f, 1.0f) * full));
}

template <typename Pixel>
Pixel* row(PF_EffectWorld& world, int y) {
    // Rows are found by byte offset y * rowbytes, so any padding a world keeps after each row is
    // skipped.
    return reinterpret_cast<Pixel*>(static_cast<char*>(world.data) + ptrdiff_t(y) * world.rowbytes);
}
template <typename Pixel>
const Pixel* row(const PF_EffectWorld& world, int y) {
    return reinterpret_cast<const Pixel*>(static_cast<const char*>(world.data) + ptrdiff_t(y) * world.rowbytes);
}

// Writes each row of the pixels, as red, green, blue and alpha floats, with `write(row, y)`.
template <typename Write>
void forEachRgbaRow(const PixelRows& pixels, Write write) {
    // Rows of RGBA 32-bit floats are handed over where they lie; any other layout is converted
    // into the one-row Image, which is reused for every row.
    const bool asIs = pixels.layout.order == ChannelOrder::RGBA && pixels.layout.sample == SampleType::Float32;
    Image row(pixels.layout.width, 1);
    for (int y = 0; y < pixels.layout.height; ++y) {
        if (asIs) {
            write(reinterpret_cast<const float*>(pixels.row(y)), y);
            continue;
        }
        convertPixels(pixels.part(0, y, pixels.layout.width, 1), reinterpret_cast<std::byte*>(row.rgba.data()),
                      PixelRows(row).layout);
        write(row.rgba.data(), y);
    }
}

template <typename Pixel, typename Channel>
void writeIntegerPixels(const PixelRows& pixels, PF_EffectWorld& world, float full) {
    forEachRgbaRow(pixels, [&](const float* rgba, int y) {
        Pixel* out = row<Pixel>(world, y);
        for (int x = 0; x < pixels.layout.width; ++x) {
            const float* p = rgba + size_t(x) * 4;
            // The world's pixel type lists alpha first, so the RGBA floats are reordered as alpha,
            // red, green, blue.
            out[x] = Pixel{quantize<Channel>(p[3], full), quantize<Channel>(p[0], full), quantize<Channel>(p[1], full),
                           quantize<Channel>(p[2], full)};
        }
    });
}

template <typename Pixel>
Image readPixels(const PF_EffectWorld& world, float full) {
    Image image(world.width, world.height);
    for (int y = 0; y < world.height; ++y) {
        const Pixel* in = row<Pixel>(world, y);
        for (int x = 0; x < world.width; ++x) {
            float* p = image.pixel(x, y);
            p[0] = float(in[x].red) / full;
            p[1] = float(in[x].green) / full;
            p[2] = float(in[x].blue) / full;
            p[3] = float(in[x].alpha) / full;
        }
    }
    return image;
}

}  // namespace

size_t cpuPixelBytes(int depth) {
    switch (depth) {
        case 8:
            return sizeof(PF_Pixel);
        case 16:
            return sizeof(PF_Pixel16);
        // Any depth other than 8 or 16 is taken as float, here and in the writer and reader below.
        default:
            return sizeof(PF_PixelFloat);
    }
}

void writeCpuPixels(const PixelRows& pixels, int depth, PF_EffectWorld& world) {
    if (depth == 8) {
        writeIntegerPixels<PF_Pixel, A_u_char>(pixels, world, 255.0f);
    } else if (depth == 16) {
        // Here 1.0 becomes 32768, and readCpuPixels divides by the same 32768 to get it back.
        writeIntegerPixels<PF_Pixel16, A_u_short>(pixels, world, 32768.0f);
    } else {
        forEachRgbaRow(pixels, [&](const float* rgba, int y) {
            PF_PixelFloat* out = row<PF_PixelFloat>(world, y);
            for (int x = 0; x < pixels.layout.width; ++x) {
                const float* p = rgba + size_t(x) * 4;
                out[x] = PF_PixelFloat{p[3], p[0], p[1], p[2]};
            }
        });
    }
}

Image readCpuPixels(const PF_EffectWorld& world, int depth) {
    if (depth == 8) return readPixels<PF_Pixel>(world, 255.0f);
    if (depth == 16) return readPixels<PF_Pixel16>(world, 32768.0f);
    return readPixels<PF_PixelFloat>(world, 1.0f);
}

}  // namespace host
