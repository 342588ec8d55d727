// What the check cycle shows: the captions, tray hints, the page it turns to at the end and the
// announcement of new data. Pure functions of the cycle's flags, so that the window's steps only
// apply them. Texts are UTF-8 ("\n" is a line feed).
#pragma once

#include <array>
#include <ctime>
#include <string>

#include "pallimo/check/game.h"

namespace tivoran {

// One flag per game in game order: the game's ResultFile changed in this cycle.
using UpdatedFlags = std::array<bool, 4>;

inline constexpr const char* kCycleProductName = "Tivoran";

// The tray hint's mode label while checking: 0 "\n [起動モード]" ... 3 "\n [手動モード]".
std::string CheckingModeLabel(int checkMode);
// The label while idle: only the normal and the daily-window mode are named.
std::string IdleModeLabel(int checkMode);
std::string CheckingTrayHint(int checkMode);
std::string IdleTrayHint(int checkMode);
// The idle hint with a given label (at start the label follows the start-up delay instead).
std::string IdleTrayHintWithLabel(const std::string& label);

// "Tivoran　【最新DATAチェック中】", or "強制DATA更新中" inside the brackets when forced.
std::string CheckStartCaption(bool forceUpdate);

// The end step's page and caption. changePage false leaves the window's size and page alone.
struct CheckEndView {
    bool changePage = false;
    int clientWidth = 0;
    int pageControlWidth = 0;
    int activePageIndex = 0;
    std::string caption;
};
CheckEndView CheckEndViewFor(const UpdatedFlags& updated, bool initialLoad, int scrollBarWidth);

// The announcement of the changed games: one line "<game> が更新されました" per game, and the
// notice kind of the last changed game (LOTO6 104, MiniLOTO 103, Numbers4 102, Numbers3 101; 100
// for Numbers4 and Numbers3 together). Kind 0 and an empty text when nothing changed.
struct Announcement {
    std::string text;
    int noticeKind = 0;
};
Announcement AnnouncementFor(const UpdatedFlags& updated);

// The date and time as "yyyy/mm/dd hh:nn:ss".
std::string DateTimeToStr(const std::tm& when);
// The balloon: the announcement, " [", the date and time and "]".
std::string BalloonText(const std::string& announcement, const std::tm& when);
// The local time now.
std::tm LocalTimeNow();

}  // namespace tivoran
