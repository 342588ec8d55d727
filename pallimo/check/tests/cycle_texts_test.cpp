#include "pallimo/check/cycle_texts.h"

#include <gtest/gtest.h>

namespace tivoran {
namespace {

constexpr bool T = true, F = false;

struct EndViewCase {
    const char* name;
    UpdatedFlags updated;
    bool initialLoad;
    bool changePage;
    int clientWidth, pageControlWidth, page;  // before the scroll-bar width is added
    const char* caption;
};

TEST(CheckEndView, FirstChangedGameDecidesPageAndCaption) {
    const EndViewCase cases[] = {
        {"nothing", {F, F, F, F}, F, F, 0, 0, 0, "Tivoran"},
        {"initial load", {F, F, F, F}, T, T, 536, 535, 0, "Tivoran"},
        {"initial load is never announced", {F, T, F, F}, T, T, 536, 535, 0, "Tivoran"},
        {"LOTO6", {T, F, F, F}, F, T, 536, 535, 0, "Tivoran　【LOTO6 が更新されました】"},
        {"LOTO6 before Numbers3",
         {T, F, F, T},
         F,
         T,
         536,
         535,
         0,
         "Tivoran　【LOTO6 が更新されました】"},
        {"MiniLOTO before Numbers4",
         {F, T, T, F},
         F,
         T,
         433,
         432,
         1,
         "Tivoran　【MiniLOTO が更新されました】"},
        {"Numbers4 alone",
         {F, F, T, F},
         F,
         T,
         393,
         392,
         2,
         "Tivoran　【Numbers4 が更新されました】"},
        {"Numbers4 with Numbers3",
         {F, F, T, T},
         F,
         T,
         393,
         392,
         2,
         "Tivoran　【Numbers が更新されました】"},
        {"Numbers3", {F, F, F, T}, F, T, 406, 405, 3, "Tivoran　【Numbers3 が更新されました】"},
    };
    constexpr int kScrollBar = 17;
    for (const EndViewCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CheckEndView view = CheckEndViewFor(c.updated, c.initialLoad, kScrollBar);
        EXPECT_EQ(view.changePage, c.changePage);
        if (c.changePage) {
            EXPECT_EQ(view.clientWidth, kScrollBar + c.clientWidth);
            EXPECT_EQ(view.pageControlWidth, kScrollBar + c.pageControlWidth);
            EXPECT_EQ(view.activePageIndex, c.page);
        }
        EXPECT_EQ(view.caption, c.caption);
    }
}

TEST(Announcement, ListsEveryChangedGameAndTakesTheLastOnesKind) {
    const struct {
        UpdatedFlags updated;
        const char* text;
        int kind;
    } cases[] = {
        {{F, F, F, F}, "", 0},
        {{T, F, F, F}, "LOTO6 が更新されました\n", 104},
        {{F, T, F, F}, "MiniLOTO が更新されました\n", 103},
        {{F, F, T, F}, "Numbers4 が更新されました\n", 102},
        {{F, F, F, T}, "Numbers3 が更新されました\n", 101},
        {{F, F, T, T}, "Numbers4 が更新されました\nNumbers3 が更新されました\n", 100},
        {{T, T, T, T},
         "LOTO6 が更新されました\nMiniLOTO が更新されました\nNumbers4 が更新されました\n"
         "Numbers3 が更新されました\n",
         100},
        {{F, T, T, F}, "MiniLOTO が更新されました\nNumbers4 が更新されました\n", 102},
        {{T, F, F, T}, "LOTO6 が更新されました\nNumbers3 が更新されました\n", 101},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Announcement a = AnnouncementFor(c.updated);
        EXPECT_EQ(a.text, c.text);
        EXPECT_EQ(a.noticeKind, c.kind);
    }
}

TEST(Announcement, BalloonEndsWithTheBracketedDateAndTime) {
    std::tm when{};
    when.tm_year = 2024 - 1900;
    when.tm_mon = 0;
    when.tm_mday = 5;
    when.tm_hour = 9;
    when.tm_min = 3;
    when.tm_sec = 7;
    EXPECT_EQ(DateTimeToStr(when), "2024/01/05 9:03:07");
    EXPECT_EQ(BalloonText("LOTO6 が更新されました\nNumbers3 が更新されました\n", when),
              "LOTO6 が更新されました\nNumbers3 が更新されました\n [2024/01/05 9:03:07]");
    when.tm_hour = 21;
    EXPECT_EQ(DateTimeToStr(when), "2024/01/05 21:03:07");
    when.tm_hour = when.tm_min = when.tm_sec = 0;
    EXPECT_EQ(DateTimeToStr(when), "2024/01/05");
}

TEST(TrayTexts, ModeLabelsWhileCheckingAndIdle) {
    EXPECT_EQ(CheckingTrayHint(0), "Tivoran\n [起動モード]\n (最新DATAチェック中)");
    EXPECT_EQ(CheckingTrayHint(1), "Tivoran\n [通常モード]\n (最新DATAチェック中)");
    EXPECT_EQ(CheckingTrayHint(2), "Tivoran\n [特定モード]\n (最新DATAチェック中)");
    EXPECT_EQ(CheckingTrayHint(3), "Tivoran\n [手動モード]\n (最新DATAチェック中)");
    // Idle: the start-up mode has no label, and a manual check never leaves mode 3 behind.
    EXPECT_EQ(IdleTrayHint(0), "Tivoran\n (待機中)");
    EXPECT_EQ(IdleTrayHint(1), "Tivoran\n [通常モード]\n (待機中)");
    EXPECT_EQ(IdleTrayHint(2), "Tivoran\n [特定モード]\n (待機中)");
    EXPECT_EQ(IdleTrayHint(3), "Tivoran\n (待機中)");
}

TEST(Captions, CheckStartNamesForcedUpdate) {
    EXPECT_EQ(CheckStartCaption(false), "Tivoran　【最新DATAチェック中】");
    EXPECT_EQ(CheckStartCaption(true), "Tivoran　【強制DATA更新中】");
}

}  // namespace
}  // namespace tivoran
