// The plug-in property list (PiPL) that hosts read from a plug-in before loading its code: a header and a run
// of properties, each a vendor code, a key, an id and its data, padded to multiples of four bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pipl {

enum class ByteOrder { Little, Big };

// A four-character code as the host's 32-bit value: the first character in the highest byte.
constexpr uint32_t code(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
           uint32_t(uint8_t(text[3]));
}
std::string codeText(uint32_t value);

constexpr uint32_t kVendor = code("8BIM");

struct Property {
    uint32_t vendor = kVendor;
    uint32_t key = 0;
    uint32_t id = 0;
    std::vector<uint8_t> data;     // the counted data
    size_t paddingAfterData = 0;   // zero bytes that follow the data up to the next multiple of four
};

// Builds properties in the byte order of the target.
class Builder {
public:
    explicit Builder(ByteOrder order) : order(order) {}
    Builder& addCode(const char (&key)[5], uint32_t value);
    Builder& addLong(const char (&key)[5], uint32_t value);
    Builder& addShortPair(const char (&key)[5], uint16_t first, uint16_t second);
    Builder& addShort(const char (&key)[5], uint16_t value);
    // A counted string: length byte and characters, zero-padded to a multiple of four within the data.
    Builder& addCountedString(const char (&key)[5], const std::string& text);
    // A NUL-terminated string, zero-padded to a multiple of four within the data.
    Builder& addCString(const char (&key)[5], const std::string& text);
    std::vector<uint8_t> bytes() const;

private:
    void put32(std::vector<uint8_t>& out, uint32_t value) const;
    void put16(std::vector<uint8_t>& out, uint16_t value) const;
    Builder& add(const char (&key)[5], std::vector<uint8_t> data, bool padInside);

    ByteOrder order;
    std::vector<Property> properties;
};

struct Decoded {
    uint16_t formatVersion = 0;
    uint32_t reserved = 0;
    std::vector<Property> properties;
};

// Reads a property list; throws std::runtime_error naming the fault when the bytes are not one.
Decoded decode(const std::vector<uint8_t>& bytes, ByteOrder order);

// One line per property, values shown by key: "kind  eFKT", "name  \"Quorvalline\"", "eVER  0x00088001".
std::vector<std::string> describe(const Decoded& list, ByteOrder order);

}  // namespace pipl
