/*
 * Checks the decimal conversions and Trim against tables of cases. The cases cover whole-text
 * parsing with an optional sign, leading spaces skipped but trailing ones rejected, the exact
 * edges of the int range, and blanks trimmed from both ends.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace tivoran {
namespace {

TEST(StrToIntDef, WholeDecimalTextOrDefault) {
    const struct {
        std::string text;
        int expected;
    } cases[] = {
        {"0042", 42},      {"-7", -7},
        {"+7", 7},         {"", 0},
        {"  ", 0},         {"12a", 0},
        {" 1", 1},         {"1 ", 0},
        {"-", 0},          {"2147483647", INT_MAX},
        {"2147483648", 0}, {"-2147483648", INT_MIN},
        {"9999999999", 0},
    };
    // Each case passes 0 as the default, so a rejected text shows up as 0. "2147483648" fails
    // because only a following minus sign may bring INT_MAX+1 back into range, while "-2147483648"
    // yields INT_MIN.
    for (const auto& c : cases) EXPECT_EQ(StrToIntDef(c.text, 0), c.expected) << c.text;
    // A default other than 0 shows that a rejected text returns the caller's own value.
    EXPECT_EQ(StrToIntDef("x", -1), -1);
}

TEST(StrToIntView, NoNumberIsNoValue) {
    EXPECT_EQ(StrToIntView("-1"), -1);
    EXPECT_EQ(StrToIntView("x"), std::nullopt);
    // substr(1, 2) of "12345" is "23": the parse stops at the view's own end, not at the string's.
    EXPECT_EQ(StrToIntDefView(std::string_view("12345").substr(1, 2), -1), 23);
}

TEST(Trim, BlanksAndControlCharactersAtBothEnds) {
    const struct {
        std::string text, expected;
    } cases[] = {
        {" \t\r\n a b \x01", "a b"},
        {"   ", ""},
        {"", ""},
        {"key = value\r", "key = value"},
        // Bytes above 0x7F are never blanks: an ideographic space (UTF-8) and the CP932 "ー",
        // whose second byte 0x5B is no blank either, stay.
        {"\xe3\x80\x80x", "\xe3\x80\x80x"},
        {" \x81\x5B\x81\x40 ", "\x81\x5B\x81\x40"},
    };
    for (const auto& c : cases) EXPECT_EQ(Trim(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace tivoran
