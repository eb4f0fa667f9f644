/*
 * Escapes outside text for messages. appendEscaped walks the bytes: it copies whole UTF-8
 * sequences that utf8Length accepts and turns every other byte it must not pass through into a
 * short escape. escaped and quoted both wrap appendEscaped, and quoted also escapes the chosen
 * quote character.
 */
#include "ShownText.h"

#include <cstdio>

namespace host {
namespace {

// The length of the UTF-8 sequence that starts at `at`, or 0 when none does (a stray or truncated byte, an
// overlong or surrogate encoding, or a C1 control character, which some terminals act on).
size_t utf8Length(const std::string& text, size_t at) {
    // Bytes are read as unsigned so that bytes of 0x80 and above compare as values over 127 rather
    // than as negative chars.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    unsigned long lowest = 0;
    // The lead byte sets the sequence length and the smallest code point that length may hold, so
    // an overlong form fails the check below. Leads 0xC0, 0xC1, 0xF5 and up, and any continuation
    // byte 0x80–0xBF standing first, all return 0.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, lowest = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, lowest = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, lowest = 0x10000;
    else return 0;
    if (at + length > text.size()) return 0;
    // 0x7F >> length keeps the lead's payload bits. For example, E2 82 AC starts with 0xE2 & 0x0F
    // = 2, grows to 0x82 and then to 0x20AC, which is at least 0x800, so 3 is returned.
    unsigned long code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    const bool valid = code >= lowest && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    // U+0080–U+009F arrive as C2 80 to C2 9F and are refused, so their bytes fall through to \x
    // escapes.
    const bool c1Control = code >= 0x80 && code <= 0x9F;
    return valid && !c1Control ? length : 0;
}

void appendEscaped(std::string& out, const std::string& text, char quote) {
    for (size_t at = 0; at < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c >= 0x80) {
            if (const size_t length = utf8Length(text, at)) {
                out.append(text, at, length);
                at += length;
                continue;
            }
        }
        // A refused sequence consumes only its first byte, so each following byte is looked at
        // again on its own.
        ++at;
        switch (c) {
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            case '\t': out += "\\t"; continue;
            case '\\': out += "\\\\"; continue;
            default: break;
        }
        // Other ASCII control characters, DEL and any high byte outside an accepted sequence
        // become \x plus two hex digits; the array holds those four characters and the terminator.
        if (c < 0x20 || c >= 0x7F) {
            char code[5];
            std::snprintf(code, sizeof(code), "\\x%02x", unsigned(c));
            out += code;
        } else {
            // escaped passes '\0', which never equals a printable character, so no quote is
            // escaped there.
            if (quote && char(c) == quote) out += '\\';
            out += char(c);
        }
    }
}

}  // namespace

std::string escaped(const std::string& text) {
    std::string out;
    appendEscaped(out, text, '\0');
    return out;
}

std::string quoted(const std::string& text, char quote) {
    std::string out(1, quote);
    appendEscaped(out, text, quote);
    out += quote;
    return out;
}

}  // namespace host
