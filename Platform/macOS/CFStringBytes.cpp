// Strings to and from bytes in the Unicode encodings and ASCII. A string keeps its text as UTF-8; its characters,
// as CoreFoundation counts them, are UTF-16 code units.
#include <algorithm>
#include <bit>
#include <optional>
#include <string>
#include <vector>

#include "CFObjects.h"

namespace {

// How the UTF-16 and UTF-32 encodings lay out their code units.
struct UnitForm {
    int size;          // bytes per unit
    bool bigEndian;
    bool unmarked;     // host order, and may carry a byte-order mark
};

constexpr bool kHostBigEndian = std::endian::native == std::endian::big;
constexpr char32_t kByteOrderMark = 0xFEFF;

// UTF-16 and UTF-32 without a stated order use the host's order and are the only forms that take a
// byte-order mark. UTF-8, ASCII and other encodings get no form and are handled by the callers.
std::optional<UnitForm> unitForm(CFStringEncoding encoding) {
    switch (encoding) {
        case kCFStringEncodingUTF16: return UnitForm{2, kHostBigEndian, true};
        case kCFStringEncodingUTF16BE: return UnitForm{2, true, false};
        case kCFStringEncodingUTF16LE: return UnitForm{2, false, false};
        case kCFStringEncodingUTF32: return UnitForm{4, kHostBigEndian, true};
        case kCFStringEncodingUTF32BE: return UnitForm{4, true, false};
        case kCFStringEncodingUTF32LE: return UnitForm{4, false, false};
        default: return std::nullopt;
    }
}

// Surrogates D800–DFFF and anything above 10FFFF are not characters, so the decoders reject them
// and UTF-32 output stops at them.
bool isScalarValue(char32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }
bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Assembles one unit from form.size bytes; e.g. bytes 12 34 read as 0x1234 big-endian and as
// 0x3412 little-endian. The caller must have form.size bytes available.
char32_t readUnit(const UInt8* bytes, const UnitForm& form) {
    char32_t value = 0;
    for (int i = 0; i < form.size; ++i) {
        const int shift = 8 * (form.bigEndian ? form.size - 1 - i : i);
        value |= char32_t(bytes[i]) << shift;
    }
    return value;
}

// The inverse of readUnit: appends the low form.size bytes of value in the form's byte order.
void writeUnit(std::vector<UInt8>& out, char32_t value, const UnitForm& form) {
    for (int i = 0; i < form.size; ++i) {
        const int shift = 8 * (form.bigEndian ? form.size - 1 - i : i);
        out.push_back(UInt8(value >> shift));
    }
}

// Encodes one code point in 1 to 4 bytes, chosen by range; e.g. 0xE9 becomes C3 A9 (0xC0|0x03,
// then 0x80|0x29).
void appendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The length of the UTF-8 sequence a lead byte begins; 0 for a byte that begins none.
int sequenceLength(UInt8 lead) {
    if (lead < 0x80) return 1;
    // Lead bytes 110xxxxx, 1110xxxx and 11110xxx begin 2-, 3- and 4-byte sequences. Continuation
    // bytes 80–BF and bytes F8–FF begin none.
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 0;
}

// The code points of UTF-8 bytes; none when they are not well-formed UTF-8.
std::optional<std::u32string> decodeUTF8(const UInt8* bytes, size_t size) {
    std::u32string text;
    for (size_t i = 0; i < size;) {
        const UInt8 lead = bytes[i];
        const int length = sequenceLength(lead);
        if (length == 0 || i + size_t(length) > size) return std::nullopt;
        // Masks off the length marker: 0x7F>>length keeps 5, 4 or 3 bits for lengths 2, 3 and 4.
        // For example, C3 A9 gives 0x03, then (0x03<<6)|0x29 = 0xE9.
        char32_t c = length == 1 ? lead : char32_t(lead & (0x7F >> length));
        for (int k = 1; k < length; ++k) {
            const UInt8 next = bytes[i + size_t(k)];
            if ((next & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (next & 0x3F);
        }
        constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms, such as C0 80, which decodes to 0, below the 0x80 minimum for
        // two bytes. It also rejects encoded surrogates and values past 10FFFF.
        if (c < kSmallest[length] || !isScalarValue(c)) return std::nullopt;
        text += c;
        i += size_t(length);
    }
    return text;
}

// The code points of UTF-16 or UTF-32 bytes; none when they are not well-formed text.
std::optional<std::u32string> decodeUnits(const UInt8* bytes, size_t size, UnitForm form, bool external) {
    // A trailing partial unit makes the bytes invalid, e.g. 3 bytes of UTF-16.
    if (size % size_t(form.size) != 0) return std::nullopt;
    size_t at = 0;
    if (external && form.unmarked && size >= size_t(form.size)) {
        // Only an external, unmarked form may begin with a mark. The byte order that reads the
        // first unit as FEFF is adopted and the mark skipped; otherwise host order applies and the
        // first unit is text.
        for (const bool big : {false, true}) {
            const UnitForm marked{form.size, big, true};
            if (readUnit(bytes, marked) == kByteOrderMark) {
                form = marked;
                at = size_t(form.size);
                break;
            }
        }
    }
    std::u32string text;
    for (; at < size; at += size_t(form.size)) {
        char32_t c = readUnit(bytes + at, form);
        // As size is a multiple of 2, at + 2 < size means a following unit exists. A high
        // surrogate followed by a low one combines; e.g. D83D DE00 gives 0x10000 + (0x3D<<10) +
        // 0x200 = 0x1F600. An unpaired surrogate then fails the scalar check below.
        if (form.size == 2 && isHighSurrogate(c) && at + 2 < size) {
            const char32_t low = readUnit(bytes + at + 2, form);
            if (isLowSurrogate(low)) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                at += 2;
            }
        }
        if (!isScalarValue(c)) return std::nullopt;
        text += c;
    }
    return text;
}

// Yields the string's characters as CoreFoundation indexes them: the stored UTF-8 is decoded and
// code points above FFFF are split into pairs, e.g. 0x1F600 becomes D83D DE00. Text that does not
// decode gives no units.
std::u16string utf16Units(const std::string& utf8) {
    const std::optional<std::u32string> text = decodeUTF8(reinterpret_cast<const UInt8*>(utf8.data()), utf8.size());
    std::u16string units;
    for (char32_t c : text.value_or(std::u32string())) {
        if (c < 0x10000) {
            units += char16_t(c);
        } else {
            units += char16_t(0xD800 + ((c - 0x10000) >> 10));
            units += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return units;
}

// One character's bytes in a byte encoding (ASCII or UTF-8); none when the encoding cannot hold it.
std::optional<std::string> byteCharacter(char32_t c, CFStringEncoding encoding, UInt8 lossByte) {
    std::string bytes;
    // A lone surrogate, as left when a range cuts a pair, is not a scalar value, so UTF-8 cannot
    // hold it either. A lossByte of 0 means there is no substitute.
    if (encoding == kCFStringEncodingUTF8 && isScalarValue(c)) {
        appendUTF8(bytes, c);
        return bytes;
    }
    if (encoding == kCFStringEncodingASCII && c < 0x80) return std::string(1, char(c));
    if (lossByte != 0) return std::string(1, char(lossByte));
    return std::nullopt;
}

}  // namespace

extern "C" CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex numBytes,
                                               CFStringEncoding encoding, Boolean isExternalRepresentation) {
    // Negative counts, and a null pointer with a positive count, are refused; zero bytes make an
    // empty string.
    if (numBytes < 0 || (numBytes > 0 && !bytes)) return nullptr;
    const size_t size = size_t(numBytes);
    std::optional<std::u32string> text;
    if (const std::optional<UnitForm> form = unitForm(encoding)) {
        text = decodeUnits(bytes, size, *form, isExternalRepresentation);
    } else if (encoding == kCFStringEncodingUTF8) {
        text = decodeUTF8(bytes, size);
    } else if (encoding == kCFStringEncodingASCII) {
        text.emplace();
        for (size_t i = 0; i < size && text; ++i) {
            if (bytes[i] < 0x80) text->push_back(bytes[i]);
            else text.reset();
        }
    }
    // An encoding none of the branches handles leaves text unset and also yields null. Otherwise
    // the decoded code points are re-encoded as the UTF-8 the string stores.
    if (!text) return nullptr;
    std::string utf8;
    for (char32_t c : *text) appendUTF8(utf8, c);
    return qvcf::createString(std::move(utf8));
}

extern "C" CFIndex CFStringGetBytes(CFStringRef string, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
                                    Boolean isExternalRepresentation, UInt8* buffer, CFIndex maxBufLen,
                                    CFIndex* usedBufLen) {
    // Cleared first so each early return reports no bytes used.
    if (usedBufLen) *usedBufLen = 0;
    if (!string) return 0;
    const std::optional<UnitForm> form = unitForm(encoding);
    if (!form && encoding != kCFStringEncodingUTF8 && encoding != kCFStringEncodingASCII) return 0;
    const std::u16string units = utf16Units(qvcf::stringText(string));
    // The range is in UTF-16 units, the same units CFStringGetLength counts.
    if (range.location < 0 || range.length < 0 || range.location + range.length > CFIndex(units.size())) return 0;

    std::vector<UInt8> out;
    // Without a buffer nothing limits the output and maxBufLen is ignored, so the call measures
    // the whole range.
    const auto fits = [&](size_t more) { return !buffer || CFIndex(out.size() + more) <= maxBufLen; };
    if (form && form->unmarked && isExternalRepresentation) {
        // The mark is written in host order. If even the mark exceeds maxBufLen (e.g. 1 byte for
        // UTF-16), nothing is converted.
        writeUnit(out, kByteOrderMark, *form);
        if (!fits(0)) return 0;
    }
    const size_t end = size_t(range.location + range.length);
    CFIndex converted = 0;
    for (size_t i = size_t(range.location); i < end;) {
        // A character: one unit, or a surrogate pair inside the range taken whole where the encoding needs it.
        char32_t c = units[i];
        size_t taken = 1;
        // UTF-16 targets copy each unit as it is, so a pair goes out as two units. UTF-32, UTF-8
        // and ASCII need the pair joined into one code point, which counts as two converted units.
        if (isHighSurrogate(c) && i + 1 < end && isLowSurrogate(units[i + 1]) && !(form && form->size == 2)) {
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00);
            taken = 2;
        }
        std::vector<UInt8> bytes;
        if (form && form->size == 2) {
            writeUnit(bytes, c, *form);
        } else if (form) {
            // UTF-32 cannot hold a lone surrogate, and lossByte does not apply to it, so
            // conversion stops there.
            if (!isScalarValue(c)) break;
            writeUnit(bytes, c, *form);
        } else if (const std::optional<std::string> character = byteCharacter(c, encoding, lossByte)) {
            bytes.assign(character->begin(), character->end());
        } else {
            break;
        }
        // A character that does not fit stops the conversion and keeps those before it. For
        // example, a followed by U+1F600 into UTF-8 with maxBufLen 4: a takes 1 byte and the pair
        // needs 4 more, so 1 unit is converted and usedBufLen is 1.
        if (!fits(bytes.size())) break;
        out.insert(out.end(), bytes.begin(), bytes.end());
        converted += CFIndex(taken);
        i += taken;
    }
    // The bytes are built aside and copied at the end, so the buffer receives only whole
    // characters.
    if (buffer) std::copy(out.begin(), out.end(), buffer);
    if (usedBufLen) *usedBufLen = CFIndex(out.size());
    return converted;
}
