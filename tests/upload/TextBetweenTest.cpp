/*
 * Checks splitText, textBetween and linkBetween against tables of small inputs and against link
 * markers as they stand in reply pages. The two finders share one table, so each row shows where
 * they agree and where they part. Texts holding U+0000 are built with an explicit length, since a
 * plain literal would be cut at that character.
 */
#include <gtest/gtest.h>

#include <optional>

#include "upload/TextBetween.h"

namespace {

using Pieces = std::vector<std::u16string>;

struct SplitCase {
    std::u16string separator;
    std::u16string text;
    // 0 sets no limit, a positive number caps the pieces and leaves the rest unsplit in the last
    // one, and a negative number gives no pieces.
    int limit;
    Pieces expected;
};

// Empty pieces at the start and in the middle are kept, but one at the very end is dropped: "a,"
// gives only "a", and "," gives a single empty piece.
TEST(SplitText, FollowsTheSeparatorAndLimitRules)
{
    const SplitCase cases[] = {
        {u",", u"a,b", 0, {u"a", u"b"}},
        {u",", u",a", 0, {u"", u"a"}},
        {u",", u"a,,b", 0, {u"a", u"", u"b"}},
        {u",", u"a,", 0, {u"a"}},
        {u",", u",", 0, {u""}},
        {u",", u"abc", 0, {u"abc"}},
        {u",", u"a,b,c", 2, {u"a", u"b,c"}},
        {u",", u"a,b,c", 1, {u"a,b,c"}},
        {u",", u"", 0, {}},
        {u",", u"a,b", -1, {}},
        {u"", u"a,b", 0, {u"a,b"}},
        // The empty separator keeps the whole text, U+0000 included.
        {u"", std::u16string(u"a\0b", 3), 0, {std::u16string(u"a\0b", 3)}},
        // Scanning ends at U+0000.
        {u",", std::u16string(u"a,b\0,c", 6), 0, {u"a", u"b"}},
        {u",", std::u16string(u"\0a,b", 4), 0, {}},
        // A separator cut by U+0000 does not count.
        {u"<>", std::u16string(u"a<\0>b", 5), 0, {u"a<"}},
        {u"--", u"a----b", 0, {u"a", u"", u"b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitText(c.separator, c.text, c.limit), c.expected)
            << "text of " << c.text.size() << " units, limit " << c.limit;
}

struct BetweenCase {
    std::u16string text;
    // No value differs from an empty one: "x[]y" yields an empty text, while "x[" yields nothing.
    std::optional<std::u16string> expected;
    std::optional<std::u16string> link;  // LinkBetween: only what the end marker closes
};

// A second start marker also ends the text: in "x[ab[cd]" textBetween gives "ab", but linkBetween
// gives nothing because no end marker closed it. With nothing before that second marker, as in
// "x[[a]", neither finds a text.
TEST(TextBetween, CutsBetweenTheFirstStartMarkerAndTheEndMarker)
{
    const BetweenCase cases[] = {
        {u"x[abc]y", u"abc", u"abc"},
        {u"x[abc", u"abc", std::nullopt},
        {u"x[ab[cd]", u"ab", std::nullopt},
        {u"x[]y", u"", u""},
        {u"xyz", std::nullopt, std::nullopt},
        {u"x[", std::nullopt, std::nullopt},
        {u"x[[a]", std::nullopt, std::nullopt},
        {u"", std::nullopt, std::nullopt},
        {std::u16string(u"\0[a]", 4), std::nullopt, std::nullopt},
        {std::u16string(u"x[ab\0]", 6), u"ab", std::nullopt},
        {u"x[a]b]c[d]", u"a", u"a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(textBetween(u"[", u"]", c.text), c.expected) << "text of " << c.text.size() << " units";
        EXPECT_EQ(linkBetween(u"[", u"]", c.text), c.link) << "text of " << c.text.size() << " units";
    }
}

TEST(TextBetween, ComparesLetterCaseExactly)
{
    EXPECT_EQ(textBetween(u"<P>", u"</P>", u"<p>link</p>"), std::nullopt);
    EXPECT_EQ(textBetween(u"<p>", u"</p>", u"<p>link</p>"), u"link");
}

TEST(TextBetween, FindsTheHostsLinksInReplyPages)
{
    const std::u16string start1 = u"style=\"font-size: 15pt;\">Direct <a style='font-size: 15pt;' href='";
    EXPECT_EQ(textBetween(start1, u"'>link</a>", u"<td " + start1 + u"http://h.example/i/a.jpg'>link</a></td>"),
              u"http://h.example/i/a.jpg");
    const std::u16string start0 = u"<p><a class=\"miejsce_na_link\" href=\"/images/free";
    // Pins the marker's length, so a character lost from or added to the literal shows up here.
    EXPECT_EQ(start0.size(), 48u);
    // The page holds two links, and the first one is taken.
    EXPECT_EQ(textBetween(start0, u"\">", start0 + u"/abc.jpg\">x</a>" + start0 + u"/other\">"), u"/abc.jpg");
    // A page cut short after the link: no end marker, no link.
    EXPECT_EQ(linkBetween(start0, u"\">", start0 + u"/abc.jpg\r\n<script>x()</script>"), std::nullopt);
}

}  // namespace
