// UTF-8 text into the 0-terminated UTF-16 text Drawbot draws, in the form this program is built as: through 32-bit
// wide characters and CoreFoundation on macOS, through the UTF-16 converter and the runtime's copy on Windows.
#include <gtest/gtest.h>

#include <stdexcept>

#include "Quorvalline_UI_Handler.h"
#if QV_TARGET_MACOS
#include "MacStandIn.h"
#endif

namespace {

// The units of a converted text up to and including its terminating 0.
std::u16string withTerminator(const ui::UTF16Char* units) {
    std::u16string text;
    do {
        text += char16_t(*units);
    } while (*units++ != 0);
    return text;
}

TEST(TextConversion, UTF8BecomesUTF16UnitsAndATerminator) {
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string units;  // without the terminator
    };
    const Case cases[] = {
        {"ASCII", "GPU:", u"GPU:"},
        {"empty", "", u""},
        {"two-byte sequences", "\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
        {"three-byte sequence", "\xE2\x84\xA2", u"\u2122"},
        {"outside the Basic Multilingual Plane", "G\xF0\x9F\x98\x80!", {u'G', 0xD83D, 0xDE00, u'!'}},
        {"the last code point", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
        {"the code points beside the surrogates", "\xED\x9F\xBF\xEE\x80\x80", {0xD7FF, 0xE000}},
        {"a 0 character ends the text", std::string("ab\0cd", 5), u"ab"},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<ui::UTF16Char[]> converted = ui::stringToUTF16Char(c.utf8);
        EXPECT_EQ(withTerminator(converted.get()), c.units + u'\0') << c.name;
    }
#if QV_TARGET_MACOS
    EXPECT_EQ(qvMacCFObjectsAlive(), 0);  // every CoreFoundation string made on the way was released
#endif
}

TEST(TextConversion, BytesThatAreNotUTF8Throw) {
    const std::string cases[] = {
        "\x80",                  // a continuation byte with no lead
        "\xFF",                  // never in UTF-8
        "\xC0\xAF",              // an overlong form of '/'
        "\xE2\x28\xA1",          // a lead byte followed by no continuation
        "\xF4\x90\x80\x80",      // beyond U+10FFFF
        "Acme Graphics \xE2\x82",  // ends in the middle of a sequence
        "\xED\xA0\x80",          // an encoded surrogate: U+D800
        "\xED\xBF\xBF",          // U+DFFF
        "GPU \xED\xA0\xBD\xED\xB8\x80",  // a surrogate pair as two three-byte sequences
    };
    for (const std::string& bytes : cases) {
        EXPECT_THROW(ui::stringToUTF16Char(bytes), std::range_error) << bytes;
    }
}

TEST(TextConversion, WideTextIsCopiedWithItsTerminator) {
#if QV_TARGET_WINDOWS
    const ui::WideChar text[] = u"G\U0001F600";  // already UTF-16 units
#else
    const ui::WideChar text[] = L"G\U0001F600";  // one 32-bit character each
#endif
    ui::UTF16Char out[5] = {9, 9, 9, 9, 9};  // room for the UTF-16 length plus one, and one unit to spare
    ui::stringLiteralIntoUTF16(text, out);
    EXPECT_EQ(withTerminator(out), (std::u16string{u'G', 0xD83D, 0xDE00, 0}));
    EXPECT_EQ(out[4], 9);
}

#if QV_TARGET_MACOS
// A 32-bit character that is no Unicode scalar value has no UTF-16 form: the text comes out empty, not garbled.
TEST(TextConversion, WideTextThatIsNotUnicodeComesOutEmpty) {
    for (const wchar_t bad : {wchar_t(0xD800), wchar_t(0x110000)}) {
        const wchar_t text[] = {L'a', bad, 0};
        ui::UTF16Char out[4] = {9, 9, 9, 9};
        ui::stringLiteralIntoUTF16(text, out);
        EXPECT_EQ(out[0], 0);
    }
    EXPECT_EQ(qvMacCFObjectsAlive(), 0);
}
#endif

}  // namespace
