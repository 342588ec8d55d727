/*
 * Tests the text helpers through tables of inputs and expected results. SafeSubStr cuts 1-based
 * fields. ExtractBetween finds text between two delimiters, forward or backward and ignoring case,
 * without splitting CP932 double-byte characters. RemoveCommas strips single-byte commas and
 * FormatFixed writes fixed-width digits.
 */
#include "pallimo/check/text_helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace tivoran {
namespace {

// CP932 characters whose second byte is an ASCII character that a plain byte search or
// upper-casing would take for itself.
const std::string kLongVowel = "\x81\x5B";  // "ー": second byte "["
const std::string kHyo = "\x95\x5C";        // "表": second byte "\\"
const std::string kDi = "\x83\x61";         // "ヂ": second byte "a"
const std::string kA = "\x83\x41";          // "ア": what "ヂ" would become if upper-cased

struct SubStrCase {
    int position, count;
    std::string expected;
};

// Positions count from 1, and a count of 0 or -1 takes the rest: (5, 0) gives "5". A field that
// runs past the end gives "" rather than a shorter piece, as (5, 2) and (1, 6) show, and position
// 0 also gives "".
TEST(SafeSubStr, CutsOnlyFieldsThatFitWhole) {
    const std::string text = "12345";
    const SubStrCase cases[] = {
        {1, 5, "12345"}, {3, 2, "34"},    {4, 2, "45"}, {5, 2, ""}, {5, 0, "5"},
        {6, 0, ""},      {2, -1, "2345"}, {1, 6, ""},   {0, 2, ""},
    };
    for (const SubStrCase& c : cases)
        EXPECT_EQ(SafeSubStr(text, c.position, c.count), c.expected)
            << "position " << c.position << " count " << c.count;
    EXPECT_EQ(SafeSubStr("", 1, 0), "");
    EXPECT_EQ(SafeSubStr("", 1, 3), "");
}

struct ExtractCase {
    const char* name;
    std::string text;
    int position;
    std::string opening, closing;
    bool backward;
    std::string expected;
};

TEST(ExtractBetween, Table) {
    const std::string links =
        "<a href=\"first.html\">x</a> <A HREF=\"second.html\">y</A> <IMG SRC=\"btn.gif\">";
    // find is 0-based, so adding 1 gives the 1-based position ExtractBetween expects.
    const int image = static_cast<int>(links.find("<IMG")) + 1;
    const int betweenLinks = static_cast<int>(links.find("<A HREF")) + 1;
    // A backward search takes the opening nearest before the position, and its closing may lie
    // after the position.
    const ExtractCase cases[] = {
        {"forward, any case, keeps the text's case", "<body>Hello World</Body>", 1, "<BODY>",
         "</BODY>", false, "Hello World"},
        {"forward from a position skips earlier matches", "[a][b]", 2, "[", "]", false, "b"},
        {"backward takes the nearer link", links, image, "HREF=\"", "\"", true, "second.html"},
        {"backward from between the links", links, betweenLinks, "HREF=\"", "\"", true,
         "first.html"},
        {"backward from position 1", links, 1, "HREF=\"", "\"", true, ""},
        {"backward from one past the end", "x[a]", 5, "[", "]", true, "a"},
        {"backward from further past the end", "x[a]", 6, "[", "]", true, ""},
        {"backward: closing may lie past the position", "[abc]", 3, "[", "]", true, "abc"},
        {"forward from past the end", "[a]", 9, "[", "]", false, ""},
        {"missing opening", "abc]", 1, "[", "]", false, ""},
        {"missing closing", "[abc", 1, "[", "]", false, ""},
        {"empty delimiter finds nothing", "[abc]", 1, "", "]", false, ""},
        {"adjacent delimiters", "<a href=\"\">", 1, "HREF=\"", "\"", false, ""},
        {"blanks are kept", "<TD> 1,234 </TD>", 1, "<TD>", "</TD>", false, " 1,234 "},
        {"cells in a row", "\"><STRONG>12</STRONG></TD>\"><STRONG>34</STRONG></TD>", 20,
         "\"><STRONG>", "</STRONG></TD>", false, "34"},
        // CP932: a delimiter byte that is the second byte of a double-byte character.
        {"opening inside a double-byte character", kLongVowel + "[abc]", 1, "[", "]", false, "abc"},
        {"closing inside a double-byte character", "[a" + kLongVowel + "b]", 1, "[", "]", false,
         "a" + kLongVowel + "b"},
        {"program base name behind a backslash", "C:\\tools\\" + kHyo + ".exe",
         static_cast<int>(("C:\\tools\\" + kHyo + ".exe").size()) + 1, "\\", ".EXE", true, kHyo},
        {"search from a second byte starts at the next character", kLongVowel + "[x]", 2, "[", "]",
         false, "x"},
        // Upper-casing leaves the second byte "a" of "ヂ" alone.
        {"double-byte character is not upper-cased", kDi + ":x;", 1, kA + ":", ";", false, ""},
        {"double-byte character matches itself", "<" + kDi + ":x;", 1, kDi + ":", ";", false, "x"},
    };
    for (const ExtractCase& c : cases)
        EXPECT_EQ(ExtractBetween(c.text, c.position, c.opening, c.closing, c.backward), c.expected)
            << c.name;
}

// Only single-byte commas go; both bytes of the double-byte comma stay.
TEST(RemoveCommas, RemovesOnlyAsciiCommas) {
    EXPECT_EQ(RemoveCommas("1,234,567"), "1234567");
    EXPECT_EQ(RemoveCommas("200000"), "200000");
    EXPECT_EQ(RemoveCommas(",,"), "");
    const std::string fullWidthComma = "\x81\x43";
    EXPECT_EQ(RemoveCommas("1" + fullWidthComma + "2,3"), "1" + fullWidthComma + "23");
}

// Values are padded with zeros, and a value too wide keeps its low digits: 123 in width 2 gives
// "23". A negative value puts its sign outside the width, as -5 in width 3 gives "-005". When the
// digits are cut, the sign is lost as well, so -123 in width 2 gives "23".
TEST(FormatFixed, Table) {
    const struct {
        int value, width;
        std::string expected;
    } cases[] = {
        {7, 2, "07"},
        {0, 5, "00000"},
        {123, 2, "23"},
        {2000, 4, "2000"},
        {-5, 3, "-005"},
        {-123, 2, "23"},
        {2000000000, 10, "2000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFixed(c.value, c.width), c.expected) << c.value << " / " << c.width;
}

}  // namespace
}  // namespace tivoran
