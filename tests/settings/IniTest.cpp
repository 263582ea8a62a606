/*
 * Pins down how INI text is read and rewritten, entirely in memory. Reading goes from text to
 * section and key, then through the lenient integer rules, and falls back to the caller's default
 * when a key is missing or its number is malformed. Writing changes one key in the held text, and
 * text() returns the result, in which lines other than the written one survive apart from their
 * line ends. The cases are tables of input and exact expected output, so a change of rule shows up
 * as a changed row.
 */
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

#include "settings/Ini.h"

namespace {

// An empty value means the text must be rejected, which is not the same as reading 0.
struct IntCase {
    const char* text;
    std::optional<int32_t> value;
};

// The accepted form is leading blanks, one sign, then decimal digits or a hex prefix with digits;
// trailing blanks are refused. Hex digits give a 32-bit pattern to which the sign is applied
// afterwards: $FFFFFFFF is -1, so -$FFFFFFFF is 1, and -$80000000 wraps back to INT32_MIN. The
// limit is on the value and not on the digit count, so $000000001 passes while $100000000 does
// not.
TEST(IniReadRules, LenientIntegerForms)
{
    const IntCase cases[] = {
        {"7", 7},
        {"  7", 7},
        {"\t7", 7},
        {"+7", 7},
        {"-7", -7},
        {"0", 0},
        {"007", 7},
        {"0x20", 32},
        {"0X20", 32},
        {"$20", 32},
        {"x20", 32},
        {"X20", 32},
        {"$fF", 255},
        {"-$20", -32},
        {"+0x20", 32},
        {"-x1", -1},
        {"$FFFFFFFF", -1},
        {"$80000000", INT32_MIN},
        {"0x7fffffff", INT32_MAX},
        {"-$FFFFFFFF", 1},
        {"-$80000000", INT32_MIN},
        {"$000000001", 1},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"$100000000", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"x", std::nullopt},
        {"7 ", std::nullopt},
        {"7a", std::nullopt},
        {"$1g", std::nullopt},
        {"00x1", std::nullopt},
        {"true", std::nullopt},
        {"yes", std::nullopt},
        {"1.5", std::nullopt},
        {"--1", std::nullopt},
        {"0x-1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseInteger(c.text), c.value) << "'" << c.text << "'";
}

TEST(IniReadRules, StrictConversionAcceptsTheSameFormsAndNamesTheText)
{
    EXPECT_EQ(strToInt("$20"), 32);
    EXPECT_EQ(strToInt(" -12"), -12);
    // 4294967296 is 2 to the power 32, which would turn into 0 if it were cut to 32 bits instead
    // of refused.
    for (const char* bad : {"", "12px", "4294967296", "-"}) {
        try {
            strToInt(bad);
            ADD_FAILURE() << "accepted '" << bad << "'";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("''") + bad + "'' is not a valid integer value");
        }
    }
    // The length 3 keeps the NUL inside the string, so a parser that stops at the NUL would
    // wrongly accept this as 1. The literal is split because \02 would be read as a single octal
    // escape.
    EXPECT_THROW(strToInt(std::string("1\0"
                                      "2",
                                      3)),
                 std::runtime_error);
}

TEST(IniReadRules, KeysSectionsAndValues)
{
    const IniFile ini(
        "; comment=1\n"
        "orphan=before any section\n"
        "[Settings]\n"
        "ScreenDir =  /home/a b/shots/  \n"
        "empty=\n"
        "showwindow=yes\n"
        "copylink=-1\n"
        ";server=1\n"
        "[ rect ]\r\n"
        "X=0x20\r\n"
        "y=$20\r\n"
        "width= 7\r\n"
        "height=12abc\r\n"
        "[general]\n"
        "compression=10");  // no final line end
    // Blanks around the value are dropped and the one inside the path stays.
    EXPECT_EQ(ini.readString("settings", "screendir", "d"), "/home/a b/shots/");
    // A key with an empty value is present, so the default is not used.
    EXPECT_EQ(ini.readString("SETTINGS", "EMPTY", "d"), "");
    EXPECT_EQ(ini.readString("settings", "missing", "d"), "d");
    EXPECT_EQ(ini.readString("settings", "orphan", "d"), "d");
    EXPECT_EQ(ini.readInteger("settings", "server", 0), 0);  // commented out
    // A boolean is read as an integer, and "yes" is not one. Asking with both defaults shows that
    // the default comes back, not a fixed answer.
    EXPECT_TRUE(ini.readBool("settings", "showwindow", true));
    EXPECT_FALSE(ini.readBool("settings", "showwindow", false));
    // Nonzero counts as true, including -1.
    EXPECT_TRUE(ini.readBool("settings", "copylink", false));
    // Found although the header is written "[ rect ]" and its lines end in CR LF: blanks inside
    // the brackets and the CR are not part of the names or values.
    EXPECT_EQ(ini.readInteger("rect", "x", 0), 32);
    EXPECT_EQ(ini.readInteger("rect", "y", 0), 32);
    EXPECT_EQ(ini.readInteger("rect", "width", 300), 7);
    // A number with trailing letters is refused as a whole; the leading 12 is not salvaged.
    EXPECT_EQ(ini.readInteger("rect", "height", 300), 300);
    EXPECT_EQ(ini.readInteger("general", "compression", 8), 10);
}

TEST(IniReadRules, TextsAreCutTo2047CharactersAndAtANul)
{
    std::string longAscii(3000, 'a');
    // Two-byte characters: the cut counts characters, never splits one.
    std::string longUtf8;
    for (int i = 0; i < 2100; ++i) longUtf8 += "\xC3\xA9";
    // The explicit length 7 keeps the part after the NUL, which the constructor would otherwise
    // leave out.
    std::string withNul = std::string("abc\0def", 7);
    const IniFile ini("[s]\na=" + longAscii + "\nb=" + longUtf8 + "\nc=" + withNul + "\n");
    EXPECT_EQ(ini.readString("s", "a", ""), std::string(2047, 'a'));
    // 2100 characters of two bytes are cut to 2047 characters, which is 4094 bytes.
    EXPECT_EQ(ini.readString("s", "b", "").size(), 2047u * 2);
    EXPECT_EQ(ini.readString("s", "c", ""), "abc");
}

TEST(IniReadRules, DuplicatesFirstOneWins)
{
    const IniFile ini("[a]\nk=1\nk=2\n[A]\nk=3\nj=4\n");
    EXPECT_EQ(ini.readInteger("a", "k", 0), 1);
    EXPECT_EQ(ini.readInteger("a", "j", 0), 4);  // later same-named section still searched
}

struct WriteCase {
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

// Each row writes one key into the text before and compares the whole result. Line breaks inside a
// value turn into one space per character, so the CR LF in the injection row leaves two spaces. A
// new key goes after the last nonblank line of its section, which keeps the blank line between
// sections.
TEST(IniWriteRules, ReplaceAppendAndKeepForeignLines)
{
    const WriteCase cases[] = {
        {"new file", "", "settings", "screendir", "x", "[settings]\nscreendir=x\n"},
        {"replace in place, spelling and comments kept", "; mine\n[Settings]\nScreenDir = old\nother=1\n", "settings",
         "screendir", "new", "; mine\n[Settings]\nScreenDir = new\nother=1\n"},
        {"append at the end of its section, before blank lines", "[settings]\na=1\n\n[rect]\nx=1\n", "settings",
         "server", "0", "[settings]\na=1\nserver=0\n\n[rect]\nx=1\n"},
        {"missing section at the end, no final newline", "[settings]\na=1", "general", "filetype", "1",
         "[settings]\na=1\n\n[general]\nfiletype=1\n"},
        {"CR LF becomes LF", "[rect]\r\nx=1\r\ny=2\r\n", "rect", "x", "5", "[rect]\nx=5\ny=2\n"},
        {"stray CRs at line ends go too", "[a]\r\r\nz=1\r\r\n", "a", "k", "5", "[a]\nz=1\nk=5\n"},
        {"first duplicate written", "[a]\nk=1\nk=2\n[a]\nk=3\n", "A", "K", "9", "[a]\nk=9\nk=2\n[a]\nk=3\n"},
        {"appended to the first duplicate section", "[a]\nk=1\n[a]\nk=3\n", "a", "n", "9", "[a]\nk=1\nn=9\n[a]\nk=3\n"},
        {"a commented key is not the key", "[a]\n;k=1\n", "a", "k", "2", "[a]\n;k=1\nk=2\n"},
        {"line breaks cannot inject lines", "[a]\n", "a", "k", "x\n[b]\r\ny=1", "[a]\nk=x [b]  y=1\n"},
        {"UTF-8 BOM kept", "\xEF\xBB\xBF[a]\nk=1\n", "a", "k", "\xC3\xA9", "\xEF\xBB\xBF[a]\nk=\xC3\xA9\n"},
    };
    for (const auto& c : cases) {
        IniFile ini(c.before);
        ini.writeString(c.section, c.key, c.value);
        EXPECT_EQ(ini.text(), c.after) << c.name;
    }
}

TEST(IniWriteRules, GarbageLinesSurviveARewrite)
{
    // The length is given because the bytes contain NULs. They also contain an equals sign, so the
    // line looks partly like a key and must still be kept.
    std::string junk("\x01\x02\xff\xfe\0\0zz=\x80", 10);
    std::string longLine(200000, 'q');
    std::string before = junk + "\n[settings]\n" + longLine + "\nscreendir=a\n\x7f\x7f[x\n";
    IniFile ini(before);
    ini.writeString("settings", "screendir", "b");
    // This section does not exist yet, so it is added after the unclosed bracket line, which must
    // not be taken for a header.
    ini.writeString("rect", "x", "1");
    std::string after = ini.text();
    EXPECT_EQ(after.substr(0, junk.size() + 1), junk + "\n");
    EXPECT_NE(after.find(longLine + "\nscreendir=b\n"), std::string::npos);
    EXPECT_NE(after.find("\x7f\x7f[x\n"), std::string::npos);
    // Parsing the output again shows that the junk does not hide the new section from a reader.
    EXPECT_EQ(IniFile(after).readString("rect", "x", ""), "1");
}

}  // namespace
