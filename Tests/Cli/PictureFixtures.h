// Picture files for the command line's tests: PNGs made byte by byte (to hold exactly the samples, checksums or
// sizes a test needs), damaged where a test says, and PNGs of a picture written by the host's own writer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

#include "Render/Image.h"

namespace qvtest {

using Bytes = std::vector<uint8_t>;

// The header, the chunks of `before` (PLTE, tRNS, ...) in order, one IDAT of the rows (each with its filter byte)
// and the end.
Bytes pngOf(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType, const Bytes& rows,
            const std::vector<std::pair<const char*, Bytes>>& before = {});

// The PNG with a bit of the checksum of its first chunk of `type` flipped.
Bytes withBadChecksum(Bytes png, const char* type);

// The PNG with a bit of the last byte of its first chunk of `type` flipped, and the chunk's checksum made to match:
// damage that only a check of the chunk's contents finds.
Bytes withLastByteChanged(Bytes png, const char* type);

void writeBytes(const std::filesystem::path& file, const Bytes& bytes);
void writePngFile(const host::Image& picture, int depth, const std::filesystem::path& file);

}  // namespace qvtest
