/*
 * Writes and reads plug-in property lists in either byte order. Builder collects Property records
 * through typed add calls and records for each one how many zero bytes bring it to a four-byte
 * boundary. bytes() then writes a header (a 16-bit version, a 32-bit reserved word and a 32-bit
 * count) followed by each property's vendor, key, id, length, data and padding. decode walks the
 * same layout back into a Decoded and throws std::runtime_error when a field or data would run
 * past the end. describe turns each decoded property into one text line whose value format depends
 * on the key.
 */
#include "PiPL.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace pipl {
namespace {

uint32_t read32(const std::vector<uint8_t>& in, size_t at, ByteOrder order) {
    if (at + 4 > in.size()) throw std::runtime_error("property list ends inside a 32-bit field at " + std::to_string(at));
    // The top byte is widened to uint32_t before the shift by 24, because a uint8_t promotes to
    // int and a byte of 0x80 or more would overflow it. For bytes 01 02 03 04, little order gives
    // 0x04030201 and big order gives 0x01020304.
    if (order == ByteOrder::Little) return in[at] | in[at + 1] << 8 | in[at + 2] << 16 | uint32_t(in[at + 3]) << 24;
    return uint32_t(in[at]) << 24 | in[at + 1] << 16 | in[at + 2] << 8 | in[at + 3];
}

uint16_t read16(const std::vector<uint8_t>& in, size_t at, ByteOrder order) {
    if (at + 2 > in.size()) throw std::runtime_error("property list ends inside a 16-bit field at " + std::to_string(at));
    return order == ByteOrder::Little ? uint16_t(in[at] | in[at + 1] << 8) : uint16_t(in[at] << 8 | in[at + 1]);
}

// Rounds up to a multiple of four: 0 gives 0, 5 gives 8 and 8 gives 8.
size_t padded(size_t n) { return (n + 3) & ~size_t(3); }

std::string hex32(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", value);
    return text;
}

}  // namespace

// The inverse of code(), highest byte first, so codeText(code("kind")) is "kind".
std::string codeText(uint32_t value) {
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

void Builder::put32(std::vector<uint8_t>& out, uint32_t value) const {
    for (int i = 0; i < 4; ++i) {
        const int shift = order == ByteOrder::Little ? 8 * i : 8 * (3 - i);
        out.push_back(uint8_t(value >> shift));
    }
}

void Builder::put16(std::vector<uint8_t>& out, uint16_t value) const {
    if (order == ByteOrder::Little) {
        out.push_back(uint8_t(value));
        out.push_back(uint8_t(value >> 8));
    } else {
        out.push_back(uint8_t(value >> 8));
        out.push_back(uint8_t(value));
    }
}

// With padInside the zeros become part of the data and its counted length, and paddingAfterData is
// 0. Without it the data keeps its length and the zeros are written after it. For example,
// addShort gives 2 data bytes with paddingAfterData 2, and "Abcde" as a counted string grows from
// 6 bytes to 8 counted bytes.
Builder& Builder::add(const char (&key)[5], std::vector<uint8_t> data, bool padInside) {
    Property property;
    property.key = code(key);
    if (padInside) data.resize(padded(data.size()), 0);
    property.paddingAfterData = padded(data.size()) - data.size();
    property.data = std::move(data);
    properties.push_back(std::move(property));
    return *this;
}

// A four-character code is stored as a number, so it is written in the target's byte order just
// like a long.
Builder& Builder::addCode(const char (&key)[5], uint32_t value) { return addLong(key, value); }

Builder& Builder::addLong(const char (&key)[5], uint32_t value) {
    std::vector<uint8_t> data;
    put32(data, value);
    return add(key, std::move(data), false);
}

Builder& Builder::addShortPair(const char (&key)[5], uint16_t first, uint16_t second) {
    std::vector<uint8_t> data;
    put16(data, first);
    put16(data, second);
    return add(key, std::move(data), false);
}

Builder& Builder::addShort(const char (&key)[5], uint16_t value) {
    std::vector<uint8_t> data;
    put16(data, value);
    return add(key, std::move(data), false);
}

Builder& Builder::addCountedString(const char (&key)[5], const std::string& text) {
    // The length has to fit in the single leading byte.
    if (text.size() > 255) throw std::invalid_argument("counted string longer than 255 characters");
    std::vector<uint8_t> data{uint8_t(text.size())};
    data.insert(data.end(), text.begin(), text.end());
    return add(key, std::move(data), true);
}

Builder& Builder::addCString(const char (&key)[5], const std::string& text) {
    std::vector<uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    return add(key, std::move(data), true);
}

std::vector<uint8_t> Builder::bytes() const {
    std::vector<uint8_t> out;
    // The header is 10 bytes, which is why decode starts reading properties at offset 10.
    put16(out, 1);  // format version
    put32(out, 0);  // reserved
    put32(out, uint32_t(properties.size()));
    for (const Property& p : properties) {
        put32(out, p.vendor);
        put32(out, p.key);
        put32(out, p.id);
        // The length counts the data only, not the padding written after it.
        put32(out, uint32_t(p.data.size()));
        out.insert(out.end(), p.data.begin(), p.data.end());
        out.insert(out.end(), p.paddingAfterData, 0);
    }
    return out;
}

Decoded decode(const std::vector<uint8_t>& bytes, ByteOrder order) {
    Decoded list;
    list.formatVersion = read16(bytes, 0, order);
    list.reserved = read32(bytes, 2, order);
    const uint32_t count = read32(bytes, 6, order);
    size_t at = 10;
    for (uint32_t i = 0; i < count; ++i) {
        Property p;
        p.vendor = read32(bytes, at, order);
        p.key = read32(bytes, at + 4, order);
        p.id = read32(bytes, at + 8, order);
        const uint32_t length = read32(bytes, at + 12, order);
        at += 16;
        // This is written as size minus at so that at plus length cannot overflow. at is no more
        // than the size here, because the read of the length field at at + 12 succeeded.
        if (length > bytes.size() - at) throw std::runtime_error("property " + codeText(p.key) + " runs past the end");
        p.data.assign(bytes.begin() + long(at), bytes.begin() + long(at + length));
        p.paddingAfterData = padded(length) - length;
        // After the last property, at may pass the end without any check. A shortfall would only
        // be noticed by the next property's read32.
        at += padded(length);
        list.properties.push_back(std::move(p));
    }
    return list;
}

std::vector<std::string> describe(const Decoded& list, ByteOrder order) {
    std::vector<std::string> lines;
    for (const Property& p : list.properties) {
        const std::string key = codeText(p.key);
        std::string value;
        const auto& d = p.data;
        // A four-character code stored as a long is shown as text, so code("eFKT") prints as eFKT.
        if (key == "kind" && d.size() == 4) {
            value = codeText(read32(d, 0, order));
        } else if ((key == "name" || key == "catg" || key == "eMNA" || key == "mi64" || key == "ma64") && !d.empty()) {
            // A counted string: the first byte is the length, clamped to the bytes present. For
            // example, {3,'A','b','c',0} shows as "Abc".
            value = "\"" + std::string(d.begin() + 1, d.begin() + 1 + std::min<size_t>(d[0], d.size() - 1)) + "\"";
        } else if (key == "8664" && !d.empty()) {
            // A C string, read up to its first NUL or to the end of the data if it has none.
            value = "\"" + std::string(reinterpret_cast<const char*>(d.data()), strnlen(reinterpret_cast<const char*>(d.data()), d.size())) + "\"";
        } else if ((key == "ePVR" || key == "eSVR") && d.size() == 4) {
            // Two 16-bit halves are shown as major.minor: the halves 13 and 2 show as "13.2".
            value = std::to_string(read16(d, 0, order)) + "." + std::to_string(read16(d, 2, order));
        } else if (key == "eINF" && d.size() == 2) {
            value = std::to_string(read16(d, 0, order));
        } else if (d.size() == 4) {
            value = hex32(read32(d, 0, order));
        } else {
            value = std::to_string(d.size()) + " bytes";
        }
        lines.push_back(key + "  " + value);
    }
    return lines;
}

}  // namespace pipl
