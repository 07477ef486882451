// String utilities, as tables of cases.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "Foundation/String.h"

using namespace Veltrane;

namespace
{
    // The expected pieces for each Split case.
    typedef std::vector<std::string> Pieces;

    // Builds text from byte codes, so the cases can use bytes above 127 and embedded NULs.
    std::string Bytes(std::initializer_list<int> codes)
    {
        std::string text;
        for (const int code : codes) text += static_cast<char>(code);
        return text;
    }
}

// Asc gives the first byte as a signed char value: 233 gives -23, 128 gives -128 and 255 gives -1.
// An empty string gives 0, the same as a leading NUL.
TEST(StringTest, Asc)
{
    const struct
    {
        std::string text;
        int expected;
    } cases[] = {
        {"", 0}, {"A", 65}, {"abc", 97}, {Bytes({233, 65}), -23}, {Bytes({128}), -128},
        {Bytes({255}), -1}, {Bytes({127}), 127}, {std::string(1, '\0'), 0}, {" x", 32},
    };
    for (const auto& c : cases) EXPECT_EQ(String::Asc(c.text), c.expected) << c.text;
}

// Every byte value from 0 to 255, NUL included, comes back as exactly one char with the same code.
TEST(StringTest, Chr)
{
    for (int code = 0; code < 256; ++code)
    {
        const std::string text = String::Chr(static_cast<unsigned char>(code));
        ASSERT_EQ(text.size(), 1u);
        EXPECT_EQ(static_cast<unsigned char>(text[0]), code);
    }
}

// Find gives the zero-based byte index of the first match, or -1 if there is none. It is
// case-sensitive, and an empty part matches at 0 even in empty text. Length counts bytes, so
// embedded NULs count and two bytes above 127 give 2.
TEST(StringTest, FindAndLength)
{
    const struct
    {
        std::string text, part;
        int expected;
    } cases[] = {
        {"hello", "l", 2}, {"hello", "lo", 3}, {"hello", "hello", 0}, {"hello", "x", -1},
        {"hello", "hello!", -1}, {"hello", "", 0}, {"", "", 0}, {"", "a", -1},
        {"aXbX", "X", 1}, {"Hello", "h", -1}, {std::string("a\0b", 3), "b", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(String::Find(c.text, c.part), c.expected) << c.text << " / " << c.part;

    EXPECT_EQ(String::Length(""), 0);
    EXPECT_EQ(String::Length("abc"), 3);
    EXPECT_EQ(String::Length(std::string("a\0b", 3)), 3);
    EXPECT_EQ(String::Length(Bytes({233, 200})), 2);
}

// Left and Right clamp the count to the length. A negative count is not symmetric: Left returns
// the whole string and Right returns an empty one.
TEST(StringTest, LeftRightMid)
{
    const struct
    {
        std::string text;
        int count;
        std::string left, right;
    } cases[] = {
        {"hello", 2, "he", "lo"},     {"hello", 0, "", ""},           {"hello", 5, "hello", "hello"},
        {"hello", 9, "hello", "hello"}, {"hello", -1, "hello", ""},   {"hello", 4, "hell", "ello"},
        {"", 0, "", ""},              {"", 3, "", ""},                {"", -1, "", ""},
        {"a", 1, "a", "a"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(String::Left(c.text, c.count), c.left) << c.text << " " << c.count;
        EXPECT_EQ(String::Right(c.text, c.count), c.right) << c.text << " " << c.count;
    }

    // Start is zero-based, and a start at or past the length gives "". A negative or too large
    // count takes the rest of the string. A negative start acts like 0 here, so (-2, 2) gives
    // "he".
    const struct
    {
        std::string text;
        int start, count;
        std::string expected;
    } mids[] = {
        {"hello", 1, 3, "ell"},  {"hello", 0, 5, "hello"}, {"hello", 2, 99, "llo"}, {"hello", 2, -1, "llo"},
        {"hello", 5, 1, ""},     {"hello", 7, 2, ""},      {"hello", 4, 1, "o"},    {"hello", 1, 0, ""},
        {"", 0, 1, ""},          {"", 0, -1, ""},          {"hello", -2, 2, "he"},  {"hello", -1, -1, "hello"},
    };
    for (const auto& c : mids) EXPECT_EQ(String::Mid(c.text, c.start, c.count), c.expected) << c.text << " " << c.start << " " << c.count;
    // Without a count, Mid takes the rest from the start, so from index 3 of "hello" it gives
    // "lo".
    EXPECT_EQ(String::Mid("hello", 3), "lo");
    EXPECT_EQ(String::Right("hello", -3), "");
}

// Only the ASCII letters change case. The bytes 233, 201 and 255 are kept as they are, and so are
// '@', '[', '`' and '{', which sit just outside the letter ranges.
TEST(StringTest, UpperLower)
{
    const struct
    {
        std::string text, upper, lower;
    } cases[] = {
        {"", "", ""},
        {"Hello, World 42!", "HELLO, WORLD 42!", "hello, world 42!"},
        {"azAZ@[`{", "AZAZ@[`{", "azaz@[`{"},
        {Bytes({'a', 233, 'B', 201, 255}), Bytes({'A', 233, 'B', 201, 255}), Bytes({'a', 233, 'b', 201, 255})},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(String::Upper(c.text), c.upper);
        EXPECT_EQ(String::Lower(c.text), c.lower);
    }
}

// Only space, tab, LF, VT, FF and CR are stripped. The bytes 160 and 133 are kept, and RTrim stops
// at 133 once the trailing space is gone. A NUL stops trimming on both sides.
TEST(StringTest, Trim)
{
    const struct
    {
        std::string text, left, right, both;
    } cases[] = {
        {"", "", "", ""},
        {"abc", "abc", "abc", "abc"},
        {"  abc  ", "abc  ", "  abc", "abc"},
        {" \t\n\v\f\r", "", "", ""},
        {"\t a b \r\n", "a b \r\n", "\t a b", "a b"},
        {Bytes({160, 'x', 160}), Bytes({160, 'x', 160}), Bytes({160, 'x', 160}), Bytes({160, 'x', 160})},
        {Bytes({133, ' '}), Bytes({133, ' '}), Bytes({133}), Bytes({133})},
        {std::string("\0 x", 3), std::string("\0 x", 3), std::string("\0 x", 3), std::string("\0 x", 3)},
    };
    for (const auto& c : cases)
    {
        std::string argument = c.text;
        EXPECT_EQ(String::LTrim(argument), c.left);
        EXPECT_EQ(String::RTrim(argument), c.right);
        EXPECT_EQ(String::Trim(argument), c.both);
        // The functions return new strings; the argument is passed in and then checked for
        // changes.
        EXPECT_EQ(argument, c.text);  // the argument is never changed
    }
}

// Matches are found from left to right and do not overlap, so "aaa" with "aa" gives "ba" and
// "aaaa" gives "bb". Scanning resumes after the inserted text. A find string longer than the text
// leaves the text as it is.
TEST(StringTest, Replace)
{
    const struct
    {
        std::string text, find, replacement, expected;
    } cases[] = {
        {"a//b//c", "//", "/", "a/b/c"},
        {"a/b/c", "//", "/", "a/b/c"},
        {"ab/", "//", "/", "ab/"},  // ends in the first byte of find
        {"aaa", "aa", "b", "ba"},
        {"aaaa", "aa", "b", "bb"},
        {"abc", "b", "bb", "abbc"},  // replaced text is not searched again
        {"abab", "ab", "", ""},
        {"", "a", "b", ""},
        {"x", "x", "yz", "yz"},
        {"hello", "xyz", "q", "hello"},
        {"short", "longer than text", "q", "short"},
        {"\\a\\b", "\\", "/", "/a/b"},
        {"abc", "", "x", "abc"},  // left open: replaces nothing
    };
    for (const auto& c : cases) EXPECT_EQ(String::Replace(c.text, c.find, c.replacement), c.expected) << c.text << " " << c.find;
}

// With a delimiter, a leading delimiter gives a leading empty piece, and one trailing empty piece
// is dropped: "a|" gives {a}, "a||" gives {a, ""} and "|" gives {""}. A multi-byte delimiter is
// matched from the left, so "a:::b" gives {a, ":b"}. An empty delimiter splits on runs of spaces
// and tabs, but not newlines. A leading run gives one empty piece and a trailing run gives none.
TEST(StringTest, Split)
{
    const struct
    {
        std::string text, delimiter;
        Pieces expected;
    } cases[] = {
        {"a|b", "|", {"a", "b"}},
        {"a||b", "|", {"a", "", "b"}},
        {"|a", "|", {"", "a"}},
        {"a|", "|", {"a"}},
        {"a||", "|", {"a", ""}},
        {"|", "|", {""}},
        {"||", "|", {"", ""}},
        {"", "|", {}},
        {"abc", "|", {"abc"}},
        {"1,2,3", ",", {"1", "2", "3"}},
        {"/usr/local/lib", "/", {"", "usr", "local", "lib"}},
        {"/a/b", "/", {"", "a", "b"}},
        {"/a", "/", {"", "a"}},
        {"a::b::", "::", {"a", "b"}},
        {"a:::b", "::", {"a", ":b"}},
        {"ab", "abc", {"ab"}},
        {"one two", "", {"one", "two"}},
        {"\t  word", "", {"", "word"}},
        {"a \t b\t\tc", "", {"a", "b", "c"}},
        {"  a  b  ", "", {"", "a", "b"}},
        {"word", "", {"word"}},
        {"", "", {}},
        {" ", "", {""}},
        {"\t\t", "", {""}},
        {"a\nb c", "", {"a\nb", "c"}},
    };
    for (const auto& c : cases) EXPECT_EQ(String::Split(c.text, c.delimiter), c.expected) << "'" << c.text << "' at '" << c.delimiter << "'";
}

// Int skips leading whitespace, takes an optional sign and stops at the first non-digit, so "3.9"
// gives 3. Decimal values clamp to INT_MAX or INT_MIN. Only a lowercase "0x" starts hex, so "0X1F"
// stops after the 0. Hex values above 0x7fffffff give INT_MAX, and a sign or a space after "0x" is
// accepted. A space between the sign and the digits gives 0.
TEST(StringTest, Int)
{
    const struct
    {
        std::string text;
        int expected;
    } cases[] = {
        {"0", 0}, {"42", 42}, {"-12abc", -12}, {"abc", 0}, {"", 0}, {"  17", 17}, {"\t\n-3", -3},
        {"+8", 8}, {"3.9", 3}, {"0x1F", 31}, {"0x1f", 31}, {"0X1F", 0}, {"0x", 0}, {"0xg", 0},
        {"0x7fffffff", 2147483647}, {"0xFFFFFFFF", 2147483647}, {"0x80000000", 2147483647},
        {"0x-10", -16}, {"0x 10", 16}, {"0xffffffffffffffffffff", 2147483647},
        {"2147483647", 2147483647}, {"2147483648", 2147483647}, {"99999999999999999999", 2147483647},
        {"-2147483648", INT_MIN}, {"-2147483649", INT_MIN}, {"-99999999999999999999", INT_MIN},
        {"4294967296", 2147483647}, {"007", 7}, {" - 5", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(String::Int(c.text), c.expected) << c.text;
}

TEST(StringTest, Float)
{
    const struct
    {
        std::string text;
        float expected;
    } cases[] = {
        {"1.5e2", 150.0f}, {" 2.5", 2.5f}, {"x", 0.0f}, {"", 0.0f}, {"-0.25abc", -0.25f},
        {"3", 3.0f}, {"0.1", 0.1f}, {".5", 0.5f}, {"1e-3", 0.001f}, {"+7.", 7.0f},
        {"0x10", 16.0f}, {"1,5", 1.0f},
    };
    for (const auto& c : cases) EXPECT_EQ(String::Float(c.text), c.expected) << c.text;
    EXPECT_EQ(String::Float("0.1"), static_cast<float>(0.1));
    EXPECT_TRUE(std::isinf(String::Float("1e100")));
}
