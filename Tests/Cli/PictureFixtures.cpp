#include "PictureFixtures.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include <zlib.h>

#include "Render/ImageFiles.h"

namespace qvtest {
namespace {

void put32(Bytes& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

void chunk(Bytes& out, const char* type, const Bytes& data) {
    put32(out, uint32_t(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

}  // namespace

Bytes pngOf(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType, const Bytes& rows,
            const std::vector<std::pair<const char*, Bytes>>& before) {
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put32(header, width);
    put32(header, height);
    header.insert(header.end(), {depth, colorType, 0, 0, 0});
    chunk(png, "IHDR", header);
    for (const auto& [type, data] : before) chunk(png, type, data);
    uLongf size = compressBound(uLong(rows.size()));
    Bytes deflated(size);
    if (compress(deflated.data(), &size, rows.data(), uLong(rows.size())) != Z_OK) throw std::runtime_error("zlib failed");
    deflated.resize(size);
    chunk(png, "IDAT", deflated);
    chunk(png, "IEND", {});
    return png;
}

void writeBytes(const std::filesystem::path& file, const Bytes& bytes) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void writePngFile(const host::Image& picture, int depth, const std::filesystem::path& file) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) throw std::runtime_error("cannot write " + file.string());
    host::writePng(picture, depth, out);
    if (std::fclose(out) != 0) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace qvtest
