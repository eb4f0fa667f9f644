/*
 * Builds PNG files byte by byte: each chunk is a big-endian length, its four-letter type, its
 * data, and a zlib CRC-32 of type and data. pngOf writes the signature, IHDR, the caller's chunks,
 * one IDAT of the compressed rows and an empty IEND. The damaging helpers find the first chunk of
 * a type by walking chunk lengths from byte 8, then flip one bit either in its checksum or in its
 * data, recomputing the checksum in that case.
 */
#include "PictureFixtures.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include <zlib.h>

#include "Render/ImageFiles.h"

namespace qvtest {
namespace {

// Most significant byte first: 13 becomes 00 00 00 0D, as PNG lengths and checksums are stored.
void put32(Bytes& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

uint32_t get32(const Bytes& in, size_t at) {
    return uint32_t(in.at(at)) << 24 | uint32_t(in.at(at + 1)) << 16 | uint32_t(in.at(at + 2)) << 8 | in.at(at + 3);
}

uint32_t checksum(const uint8_t* typeAndData, size_t size) { return uint32_t(crc32(0, typeAndData, uInt(size))); }

void chunk(Bytes& out, const char* type, const Bytes& data) {
    put32(out, uint32_t(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, checksum(body.data(), body.size()));
}

// Where the first chunk of `type` begins (its length), and the length of its data.
std::pair<size_t, size_t> findChunk(const Bytes& png, const char* type) {
    // A chunk takes 12 bytes of length, type and checksum plus its data, so a 13-byte IHDR at 8
    // puts the next chunk at 33.
    for (size_t at = 8; at + 12 <= png.size(); at += 12 + get32(png, at)) {
        if (std::equal(type, type + 4, png.begin() + ptrdiff_t(at + 4))) return {at, get32(png, at)};
    }
    throw std::runtime_error(std::string("no ") + type + " chunk");
}

}  // namespace

Bytes pngOf(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType, const Bytes& rows,
            const std::vector<std::pair<const char*, Bytes>>& before) {
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put32(header, width);
    put32(header, height);
    // Depth and colour type, then compression, filter and interlace methods, all 0.
    header.insert(header.end(), {depth, colorType, 0, 0, 0});
    chunk(png, "IHDR", header);
    for (const auto& [type, data] : before) chunk(png, type, data);
    // compressBound leaves room for the worst case; size is cut back to what compress wrote.
    uLongf size = compressBound(uLong(rows.size()));
    Bytes deflated(size);
    if (compress(deflated.data(), &size, rows.data(), uLong(rows.size())) != Z_OK) throw std::runtime_error("zlib failed");
    deflated.resize(size);
    chunk(png, "IDAT", deflated);
    chunk(png, "IEND", {});
    return png;
}

Bytes withBadChecksum(Bytes png, const char* type) {
    const auto [at, length] = findChunk(png, type);
    // The checksum sits after the length, the type and the data.
    png[at + 8 + length] ^= 0x01;
    return png;
}

Bytes withLastByteChanged(Bytes png, const char* type) {
    const auto [at, length] = findChunk(png, type);
    if (length == 0) throw std::runtime_error(std::string("an empty ") + type + " chunk");
    png[at + 8 + length - 1] ^= 0x01;
    Bytes sum;
    // The CRC covers type and data: 4 + length bytes from at + 4.
    put32(sum, checksum(&png[at + 4], 4 + length));
    std::copy(sum.begin(), sum.end(), png.begin() + ptrdiff_t(at + 8 + length));
    return png;
}

void writeBytes(const std::filesystem::path& file, const Bytes& bytes) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void writePngFile(const host::Image& picture, int depth, const std::filesystem::path& file) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) throw std::runtime_error("cannot write " + file.string());
    host::writePng(picture, depth, out);
    // Buffered writes can first fail at close, so its result is checked too.
    if (std::fclose(out) != 0) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace qvtest
