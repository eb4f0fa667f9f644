#include "WorldPixels.h"

#include <algorithm>
#include <cmath>

namespace host {
namespace {

template <typename Channel>
Channel quantize(float value, float full) {
    return static_cast<Channel>(std::lround(std::clamp(value, 0.0f, 1.0f) * full));
}

template <typename Pixel>
Pixel* row(PF_EffectWorld& world, int y) {
    return reinterpret_cast<Pixel*>(static_cast<char*>(world.data) + ptrdiff_t(y) * world.rowbytes);
}
template <typename Pixel>
const Pixel* row(const PF_EffectWorld& world, int y) {
    return reinterpret_cast<const Pixel*>(static_cast<const char*>(world.data) + ptrdiff_t(y) * world.rowbytes);
}

template <typename Pixel, typename Channel>
void writeIntegerPixels(const Image& image, PF_EffectWorld& world, float full) {
    for (int y = 0; y < image.height; ++y) {
        Pixel* out = row<Pixel>(world, y);
        for (int x = 0; x < image.width; ++x) {
            const float* p = image.pixel(x, y);
            out[x] = Pixel{quantize<Channel>(p[3], full), quantize<Channel>(p[0], full), quantize<Channel>(p[1], full),
                           quantize<Channel>(p[2], full)};
        }
    }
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
        default:
            return sizeof(PF_PixelFloat);
    }
}

void writeCpuPixels(const Image& image, int depth, PF_EffectWorld& world) {
    if (depth == 8) {
        writeIntegerPixels<PF_Pixel, A_u_char>(image, world, 255.0f);
    } else if (depth == 16) {
        writeIntegerPixels<PF_Pixel16, A_u_short>(image, world, 32768.0f);
    } else {
        for (int y = 0; y < image.height; ++y) {
            PF_PixelFloat* out = row<PF_PixelFloat>(world, y);
            for (int x = 0; x < image.width; ++x) {
                const float* p = image.pixel(x, y);
                out[x] = PF_PixelFloat{p[3], p[0], p[1], p[2]};
            }
        }
    }
}

Image readCpuPixels(const PF_EffectWorld& world, int depth) {
    if (depth == 8) return readPixels<PF_Pixel>(world, 255.0f);
    if (depth == 16) return readPixels<PF_Pixel16>(world, 32768.0f);
    return readPixels<PF_PixelFloat>(world, 1.0f);
}

std::vector<float> toGpuPixels(const Image& image) {
    std::vector<float> pixels(image.rgba.size());
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        pixels[i] = image.rgba[i + 2];
        pixels[i + 1] = image.rgba[i + 1];
        pixels[i + 2] = image.rgba[i];
        pixels[i + 3] = image.rgba[i + 3];
    }
    return pixels;
}

Image fromGpuPixels(std::span<const float> pixels, int width, int height) {
    Image image(width, height);
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        image.rgba[i] = pixels[i + 2];
        image.rgba[i + 1] = pixels[i + 1];
        image.rgba[i + 2] = pixels[i];
        image.rgba[i + 3] = pixels[i + 3];
    }
    return image;
}

}  // namespace host
