/*
 * Builds every text and view the check cycle shows from plain inputs: mode numbers, per-game
 * updated flags and a time, holding no state and touching no window. BracketCaption wraps a text
 * in the product name and brackets. CheckEndViewFor picks the page and caption, AnnouncementFor
 * joins one line per changed game, and BalloonText appends the formatted time to an announcement.
 */
#include "pallimo/check/cycle_texts.h"

#include <cstdio>
#include <ctime>

namespace tivoran {
namespace {

// The caption's brackets begin with an ideographic space.
constexpr const char* kCaptionOpen = "　【";
constexpr const char* kCaptionClose = "】";
constexpr const char* kUpdatedSuffix = " が更新されました";

std::string BracketCaption(const std::string& inside) {
    return std::string(kCycleProductName) + kCaptionOpen + inside + kCaptionClose;
}

// Indexed by Index(game), so each game's notice kind sits at that game's position.
constexpr std::array<int, 4> kNoticeKinds = {104, 103, 102, 101};
constexpr int kNumbersBothNotice = 100;

}  // namespace

std::string CheckingModeLabel(int checkMode) {
    switch (checkMode) {
        case 0:
            return "\n [起動モード]";
        case 1:
            return "\n [通常モード]";
        case 2:
            return "\n [特定モード]";
        case 3:
            return "\n [手動モード]";
    }
    // Any other mode number gives an empty label, so the hint then shows the product name alone.
    return {};
}

std::string IdleModeLabel(int checkMode) {
    // Modes 0 and 3 get no label while idle.
    return checkMode == 1 || checkMode == 2 ? CheckingModeLabel(checkMode) : std::string();
}

std::string CheckingTrayHint(int checkMode) {
    return kCycleProductName + CheckingModeLabel(checkMode) + "\n (最新DATAチェック中)";
}

std::string IdleTrayHint(int checkMode) {
    return IdleTrayHintWithLabel(IdleModeLabel(checkMode));
}

std::string IdleTrayHintWithLabel(const std::string& label) {
    return kCycleProductName + label + "\n (待機中)";
}

std::string CheckStartCaption(bool forceUpdate) {
    return BracketCaption(forceUpdate ? "強制DATA更新中" : "最新DATAチェック中");
}

CheckEndView CheckEndViewFor(const UpdatedFlags& updated, bool initialLoad, int scrollBarWidth) {
    CheckEndView view;
    view.caption = kCycleProductName;
    int page = -1;
    // A LOTO6 change or the first load wins; otherwise the first changed game from index 1 to 3 is
    // taken. For example, flags {false,false,true,true} pick page 2.
    if (updated[Index(Game::Loto6)] || initialLoad) {
        page = 0;
    } else {
        for (int g = 1; g < 4 && page < 0; ++g)
            if (updated[g]) page = g;
    }
    // Nothing changed and this is not the first load, so changePage stays false and the caption is
    // just the product name.
    if (page < 0) return view;

    view.changePage = true;
    view.clientWidth = scrollBarWidth + PageBaseWidth(kAllGames[static_cast<std::size_t>(page)]);
    view.pageControlWidth = view.clientWidth - 1;
    view.activePageIndex = page;
    // A first load without a LOTO6 change turns to page 0 but keeps the plain caption.
    if (updated[page]) {
        const Game game = kAllGames[page];
        // Numbers4 and Numbers3 together are named as one.
        const bool bothNumbers = game == Game::Numbers4 && updated[Index(Game::Numbers3)];
        view.caption =
            BracketCaption(std::string(bothNumbers ? "Numbers" : GameName(game)) + kUpdatedSuffix);
    }
    return view;
}

Announcement AnnouncementFor(const UpdatedFlags& updated) {
    Announcement out;
    for (Game game : kAllGames) {
        if (!updated[Index(game)]) continue;
        out.text += std::string(GameName(game)) + kUpdatedSuffix + "\n";
        // Later games overwrite earlier ones, so the last changed game decides the kind. For
        // example, flags {true,false,true,false} give two lines and kind 102.
        out.noticeKind = kNoticeKinds[Index(game)];
    }
    if (updated[Index(Game::Numbers4)] && updated[Index(Game::Numbers3)])
        out.noticeKind = kNumbersBothNotice;
    return out;
}

// The Japanese short date and long time ("yyyy/mm/dd h:nn:ss"); midnight shows the date alone.
std::string DateTimeToStr(const std::tm& when) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", when.tm_year + 1900, when.tm_mon + 1,
                  when.tm_mday);
    std::string out = text;
    if (when.tm_hour != 0 || when.tm_min != 0 || when.tm_sec != 0) {
        // The hour is not zero-padded, so nine o'clock prints as " 9:05:03".
        std::snprintf(text, sizeof text, " %d:%02d:%02d", when.tm_hour, when.tm_min, when.tm_sec);
        out += text;
    }
    return out;
}

std::string BalloonText(const std::string& announcement, const std::tm& when) {
    return announcement + " [" + DateTimeToStr(when) + "]";
}

std::tm LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills this local struct rather than the static buffer that std::localtime shares
    // between calls.
    localtime_r(&now, &local);
    return local;
}

}  // namespace tivoran
