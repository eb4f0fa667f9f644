// Names and values from outside, as messages show them.
#include <gtest/gtest.h>

#include "ShownText.h"

namespace {

TEST(ShownText, EscapesWhatATerminalWouldActOnAndKeepsTheRest) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"frame_0001.png", "frame_0001.png"},
        {"two\nlines", "two\\nlines"},
        {"tab\there\rreturn", "tab\\there\\rreturn"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7f", "del\\x7f"},
        {"back\\slash", "back\\\\slash"},           // so that a name holding "\n" never looks like a newline
        {"caf\xc3\xa9 \xe2\x9c\x93", "caf\xc3\xa9 \xe2\x9c\x93"},  // UTF-8 stays as it is
        {"c1 \xc2\x9b" "control", "c1 \\xc2\\x9bcontrol"},         // U+009B, a terminal's CSI
        {"stray \xff and cut \xe2\x9c", "stray \\xff and cut \\xe2\\x9c"},
        {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(host::escaped(c.text), c.shown) << c.shown;
}

TEST(ShownText, QuotesEscapeTheirOwnQuoteCharacter) {
    EXPECT_EQ(host::quoted("it's"), "'it\\'s'");
    EXPECT_EQ(host::quoted("say \"hi\"", '"'), "\"say \\\"hi\\\"\"");
    EXPECT_EQ(host::quoted("it's", '"'), "\"it's\"");
    EXPECT_EQ(host::quoted(""), "''");
}

}  // namespace
