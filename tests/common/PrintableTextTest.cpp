// Outside text made safe for a terminal: every control character escaped,
// printable text (any script) and invalid bytes' neighbours untouched.
#include <gtest/gtest.h>

#include "common/PrintableText.h"

TEST(PrintableText, ControlsAreEscapedAndTheRestKept)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain text, 100% ok \\ / \"", "plain text, 100% ok \\ / \""},
        {"\x1b]0;owned\x07\x1b[2J", "\\e]0;owned\\a\\e[2J"},
        {"a\nb\r\n\tc\b\v\f", "a\\nb\\r\\n\\tc\\b\\v\\f"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\x01\x1f\x7f", "\\x01\\x1f\\x7f"},
        {"C1 \xc2\x9b"
         "31m \xc2\x85",
         "C1 \\x9b31m \\x85"},  // U+009B CSI, U+0085 NEL
        {"ok \xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x93\xb7", "ok \xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x93\xb7"},
        {"lone \x9b"
         "2J \xff",
         "lone \\x9b2J \\xff"},              // raw C1 byte, invalid byte
        {"cut \xe2\x82", "cut \\xe2\\x82"},  // truncated sequence
        {"overlong \xc0\x9b \xed\xa0\x80", "overlong \\xc0\\x9b \\xed\\xa0\\x80"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(printableText(c.in), c.out) << c.out;
}
