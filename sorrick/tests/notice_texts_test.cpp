/*
 * Tests how the notice arguments become a notice code and detail, which codes have no notice
 * message, and how times, versions and the notice line are formatted.
 */
#include "sorrick/notice_texts.h"

#include <gtest/gtest.h>

namespace tivoran::sorrick {
namespace {

// Each argument is taken only as a whole decimal int with at most one leading sign; anything else,
// an empty string or a missing argument gives 99 for that field alone, so {"12","5"} gives 12 and
// 5 while {"4x","3 "} gives 99 and 99.
TEST(SorrickArguments, DecimalNumbersOnlyElse99) {
    struct Case {
        std::vector<std::string> arguments;
        int code, detail;
    } cases[] = {
        {{}, 99, 99},
        {{"6"}, 6, 99},
        {{"12", "5"}, 12, 5},
        {{"-1"}, -1, 99},
        {{"+7"}, 7, 99},
        {{"abc", "x"}, 99, 99},
        {{"4x", "3 "}, 99, 99},
        {{""}, 99, 99},
        {{"0x0A"}, 99, 99},
        {{"99999999999"}, 99, 99},  // beyond 32 bits
        {{"2147483647", "-2147483648"}, 2147483647, -2147483648},
        {{"+-3"}, 99, 99},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseNoticeArguments(c.arguments);
        EXPECT_EQ(parsed.noticeCode, c.code) << testing::PrintToString(c.arguments);
        EXPECT_EQ(parsed.noticeDetail, c.detail) << testing::PrintToString(c.arguments);
    }
}

TEST(SorrickTexts, NoticeMessageCodesWithoutNoticeHaveNone) {
    // Among these are both int extremes and 99, the fallback value, and each one yields a false
    // NoticeMessage result.
    for (int code : {-1, 5, 14, 15, 99, -2147483647 - 1, 2147483647})
        EXPECT_FALSE(NoticeMessage(code, 0)) << code;
}

TEST(SorrickTexts, TimeOfDayTwoDigitHourAndMinute) {
    EXPECT_EQ(TimeOfDayText(9, 5), "09時05分");
    EXPECT_EQ(TimeOfDayText(0, 0), "00時00分");
    EXPECT_EQ(TimeOfDayText(23, 59), "23時59分");
}

TEST(SorrickTexts, VersionPointBeforeLastDigit) {
    // The last digit goes after the point and leading zeros before it are dropped: "0051" gives
    // 5.1, while "0007" leaves nothing before the point.
    EXPECT_EQ(VersionShown("0051"), "5.1");
    EXPECT_EQ(VersionShown("0007"), ".7");
    EXPECT_EQ(VersionShown("0"), ".0");
    EXPECT_EQ(VersionShown("9999"), "999.9");
    EXPECT_EQ(VersionShown("0123"), "12.3");
    // Not a number: shown like a missing value, not a failure.
    EXPECT_EQ(VersionShown("abc"), "999.9");
    EXPECT_EQ(VersionShown(""), "999.9");
    // The product line puts the shown version straight after "Ver".
    EXPECT_EQ(ProductVersionLine("0051"), "Tivoran Ver5.1");
}

TEST(SorrickTexts, NoticeLineFollowsTheYear) {
    EXPECT_EQ(NoticeLine(2031), "Copyright (C) 2031 QuillmossSoft");
}

}  // namespace
}  // namespace tivoran::sorrick
