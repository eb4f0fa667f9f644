/*
 * Encodes an Image as PNG bytes in memory. 8-bit output goes through stb's writer after each
 * sample is clamped and rounded. 16-bit output is assembled here as signature, header, one
 * compressed data chunk and end chunk, with stb used only for the deflate step.
 */
#include "PngEncoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace host {
namespace {

uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    // Built once, on the first call, as the byte-at-a-time table for the CRC-32 that PNG chunks
    // carry.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // Inverting on entry and on exit lets a caller continue a sum by passing an earlier result as
    // crc.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

void chunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& data) {
    put32(out, uint32_t(data.size()));
    // The CRC covers the type and the data but not the length in front of them.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, crc32(out.data() + start, out.size() - start));
}

// 0.5 scales to 32767.5, and lround rounds halves away from zero, giving 32768; values outside
// 0..1 are clamped first.
uint16_t sample16(float value) { return uint16_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 65535.0f)); }
uint8_t sample8(float value) { return uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

// 16 bits per channel: big-endian samples, every row unfiltered.
std::vector<uint8_t> encodeDeep(const Image& image) {
    std::vector<uint8_t> raw;
    // Each row is a filter-type byte plus 8 bytes a pixel, so a row 1920 wide needs 15361 bytes.
    raw.reserve(size_t(image.height) * (1 + size_t(image.width) * 8));
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < image.width; ++x) {
            const float* p = image.pixel(x, y);
            for (int c = 0; c < 4; ++c) {
                const uint16_t s = sample16(p[c]);
                raw.push_back(uint8_t(s >> 8));
                raw.push_back(uint8_t(s));
            }
        }
    }
    int compressedSize = 0;
    unsigned char* compressed = stbi_zlib_compress(raw.data(), int(raw.size()), &compressedSize, 8);
    if (!compressed) throw std::runtime_error("PNG compression failed");
    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put32(header, uint32_t(image.width));
    put32(header, uint32_t(image.height));
    header.insert(header.end(), {16, 6, 0, 0, 0});  // depth, RGBA, deflate, no filter method, not interlaced
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", std::vector<uint8_t>(compressed, compressed + compressedSize));
    // The compressed buffer is freed only after the IDAT chunk has copied it.
    STBIW_FREE(compressed);
    chunk(png, "IEND", {});
    return png;
}

std::vector<uint8_t> encodeEight(const Image& image) {
    std::vector<uint8_t> samples(image.rgba.size());
    std::transform(image.rgba.begin(), image.rgba.end(), samples.begin(), sample8);
    int size = 0;
    unsigned char* png = stbi_write_png_to_mem(samples.data(), image.width * 4, image.width, image.height, 4, &size);
    if (!png) throw std::runtime_error("PNG encoding failed");
    std::vector<uint8_t> bytes(png, png + size);
    STBIW_FREE(png);
    return bytes;
}

}  // namespace

std::vector<uint8_t> encodePng(const Image& image, int bitsPerChannel) {
    if (image.width <= 0 || image.height <= 0) throw std::runtime_error("an empty picture has no PNG form");
    // Any depth other than 16 is written with 8 bits.
    return bitsPerChannel == 16 ? encodeDeep(image) : encodeEight(image);
}

}  // namespace host
