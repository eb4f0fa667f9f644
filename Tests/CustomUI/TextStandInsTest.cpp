// The text services the two forms convert through: CoreFoundation strings from and to bytes (macOS), and the
// runtime library's checked wide-text copy (Windows).
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "CoreFoundation.h"
#include "MacStandIn.h"
#include "Win32.h"

namespace {

// Each character goes out as four bytes, lowest first, so U+00E9 becomes E9 00 00 00, the order
// kCFStringEncodingUTF32LE reads.
std::vector<UInt8> littleEndian32(const std::u32string& text) {
    std::vector<UInt8> bytes;
    for (char32_t c : text) {
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(UInt8(c >> shift));
    }
    return bytes;
}

// Gives the buffer room for maxUnits UTF-16 units (twice that in bytes), then trims the result to
// the bytes the call reports as used, halved into units; the call's own return, the count of
// characters converted, goes to converted when asked for.
std::u16string utf16Of(CFStringRef string, CFIndex maxUnits, CFIndex* converted = nullptr) {
    std::u16string out(size_t(maxUnits), u'\0');
    CFIndex used = -1;
    const CFIndex count =
        CFStringGetBytes(string, CFRangeMake(0, CFStringGetLength(string)), kCFStringEncodingUTF16, 0, false,
                         reinterpret_cast<UInt8*>(out.data()), maxUnits * 2, &used);
    if (converted) *converted = count;
    out.resize(size_t(used) / 2);
    return out;
}

// "G", U+00E9 and U+1F600 take four UTF-16 units, as the emoji needs a high and a low surrogate.
TEST(CoreFoundationText, UTF32BecomesUTF16InHostOrder) {
    const std::vector<UInt8> bytes = littleEndian32(U"G\u00E9\U0001F600");
    CFStringRef string = CFStringCreateWithBytes(kCFAllocatorDefault, bytes.data(), CFIndex(bytes.size()),
                                                 kCFStringEncodingUTF32LE, false);
    ASSERT_NE(string, nullptr);
    EXPECT_EQ(CFStringGetLength(string), 4);  // the emoji is a surrogate pair
    CFIndex converted = 0;
    EXPECT_EQ(utf16Of(string, 4, &converted), (std::u16string{u'G', 0x00E9, 0xD83D, 0xDE00}));
    EXPECT_EQ(converted, 4);

    // Only whole units that fit are written; a null buffer measures.
    EXPECT_EQ(utf16Of(string, 3, &converted), (std::u16string{u'G', 0x00E9, 0xD83D}));
    EXPECT_EQ(converted, 3);
    CFIndex needed = 0;
    // The range 1..3 covers U+00E9 and both surrogates: three units, six bytes, measured without
    // writing.
    EXPECT_EQ(CFStringGetBytes(string, CFRangeMake(1, 3), kCFStringEncodingUTF16, 0, false, nullptr, 0, &needed), 3);
    EXPECT_EQ(needed, 6);
    // A range beyond the string converts nothing.
    EXPECT_EQ(CFStringGetBytes(string, CFRangeMake(2, 3), kCFStringEncodingUTF16, 0, false, nullptr, 0, &needed), 0);

    // External representation: a byte-order mark first.
    std::vector<UInt8> marked(10);
    // Asking for the external representation puts a two-byte mark before the four units, so ten
    // bytes are needed and exactly fit.
    EXPECT_EQ(CFStringGetBytes(string, CFRangeMake(0, 4), kCFStringEncodingUTF16, 0, true, marked.data(), 10, &needed),
              4);
    EXPECT_EQ(needed, 10);
    // The mark read low byte first is 0xFEFF, so the units follow in that same order.
    EXPECT_EQ(marked[0] | marked[1] << 8, 0xFEFF);
    CFRelease(string);
    EXPECT_EQ(qvMacCFObjectsAlive(), 0);
}

TEST(CoreFoundationText, BytesThatAreNotTextInTheEncodingMakeNoString) {
    struct Case {
        const char* name;
        std::vector<UInt8> bytes;
        CFStringEncoding encoding;
    };
    // None of these byte runs is valid text in its encoding, so each call must return null.
    const Case cases[] = {
        {"a UTF-32 surrogate", {0x41, 0, 0, 0, 0x00, 0xD8, 0, 0}, kCFStringEncodingUTF32LE},
        {"beyond U+10FFFF", {0x00, 0x00, 0x11, 0x00}, kCFStringEncodingUTF32LE},
        {"a partial UTF-32 unit", {0x41, 0, 0}, kCFStringEncodingUTF32LE},
        {"a lone UTF-16 surrogate", {0x3D, 0xD8, 0x41, 0x00}, kCFStringEncodingUTF16LE},
        {"an overlong UTF-8 form", {0xC0, 0xAF}, kCFStringEncodingUTF8},
        {"non-ASCII in ASCII", {0x41, 0xE9}, kCFStringEncodingASCII},
    };
    for (const Case& c : cases) {
        const CFIndex size = CFIndex(c.bytes.size());
        EXPECT_EQ(CFStringCreateWithBytes(kCFAllocatorDefault, c.bytes.data(), size, c.encoding, false), nullptr)
            << c.name;
    }
}

TEST(CoreFoundationText, OtherEncodingsBothWays) {
    // Big-endian UTF-16 in, UTF-8 and ASCII with a loss byte out.
    const std::vector<UInt8> big{0x00, 'h', 0x00, 0xE9, 0xD8, 0x3D, 0xDE, 0x00};
    CFStringRef string =
        CFStringCreateWithBytes(kCFAllocatorDefault, big.data(), CFIndex(big.size()), kCFStringEncodingUTF16BE, false);
    ASSERT_NE(string, nullptr);
    char utf8[16] = {};
    ASSERT_TRUE(CFStringGetCString(string, utf8, sizeof(utf8), kCFStringEncodingUTF8));
    EXPECT_STREQ(utf8, "h\xC3\xA9\xF0\x9F\x98\x80");

    UInt8 ascii[8] = {};
    CFIndex used = 0;
    // With '?' as the loss byte all four units convert, but the surrogate pair yields one '?', so
    // three bytes are used.
    EXPECT_EQ(CFStringGetBytes(string, CFRangeMake(0, 4), kCFStringEncodingASCII, '?', false, ascii, 8, &used), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ascii), size_t(used)), "h??");
    // With loss byte 0 the conversion stops at U+00E9, after one unit.
    EXPECT_EQ(CFStringGetBytes(string, CFRangeMake(0, 4), kCFStringEncodingASCII, 0, false, ascii, 8, &used), 1);

    // A marked external UTF-32 text in the other byte order.
    const std::vector<UInt8> marked{0x00, 0x00, 0xFE, 0xFF, 0x00, 0x00, 0x00, 'k'};
    CFStringRef fromMarked = CFStringCreateWithBytes(kCFAllocatorDefault, marked.data(), CFIndex(marked.size()),
                                                     kCFStringEncodingUTF32, true);
    ASSERT_NE(fromMarked, nullptr);
    EXPECT_EQ(utf16Of(fromMarked, 2), u"k");
    CFRelease(fromMarked);
    CFRelease(string);
}

TEST(RuntimeWideText, CopiesTheTextAndItsTerminatorWhenItFits) {
    WCHAR out[4] = {9, 9, 9, 9};
    // "abc" plus its terminator needs four units, exactly the room given.
    EXPECT_EQ(wcscpy_s(out, 4, u"abc"), 0);
    EXPECT_EQ(std::u16string(out), u"abc");

    // Three units or fewer cannot hold the terminator, and the destination is left starting with
    // 0.
    for (size_t room : {size_t(3), size_t(1)}) {
        WCHAR small[4] = {9, 9, 9, 9};
        EXPECT_EQ(wcscpy_s(small, room, u"abc"), ERANGE) << room;
        EXPECT_EQ(small[0], 0) << room;
    }
    EXPECT_EQ(wcscpy_s(out, 0, u"abc"), EINVAL);
    EXPECT_EQ(wcscpy_s(nullptr, 4, u"abc"), EINVAL);
    EXPECT_EQ(wcscpy_s(out, 4, nullptr), EINVAL);
    // After the failed calls, out begins with 0 rather than the "abc" copied earlier.
    EXPECT_EQ(out[0], 0);
}

}  // namespace
