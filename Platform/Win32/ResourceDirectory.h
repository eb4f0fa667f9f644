// Layout of a module's compiled resources. The resource compiler writes one blob that the module carries as an
// ELF note (owner "QVRSRC"); the resource calls find that note in the loaded module's image.
//
// Blob, all fields little-endian 32-bit, offsets from the blob's start:
//   magic 'QVRS', entry count, then per entry: type key, name key, language, data offset, data size,
//   followed by the keys' strings and the data, each 4-byte aligned.
// A key is an id (high bit clear: the value itself) or a string (high bit set: offset of a NUL-terminated
// upper-case string).
#pragma once

#include <cstdint>

namespace qvrsrc {

constexpr uint32_t kMagic = 0x53525651;  // "QVRS"
constexpr uint32_t kStringKey = 0x80000000u;
constexpr const char kNoteOwner[] = "QVRSRC";
constexpr uint32_t kNoteType = 0x43525351;

struct Entry {
    uint32_t type;
    uint32_t name;
    uint32_t language;
    uint32_t offset;
    uint32_t size;
};

struct Header {
    uint32_t magic;
    uint32_t count;
};

}  // namespace qvrsrc
