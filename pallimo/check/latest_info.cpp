/*
 * Reads the server's LatestInfo text and picks out its fixed-position four-digit fields.
 * ReadLatestInfo downloads UrlTable entry 0 and falls back to entry 1 when that download throws or
 * its copy fails LatestInfoAccepted. ParseLatestInfo then cuts an accepted text with Field, so any
 * unreadable field becomes 9999.
 */
#include "pallimo/check/latest_info.h"

#include <optional>

#include "pallimo/check/download.h"
#include "pallimo/check/shared_state.h"
#include "pallimo/check/text_helpers.h"
#include "platform/text.h"

namespace tivoran {
namespace {

constexpr int kMissing = 9999;

// Reads the four characters starting at the 1-based position, so Field(text, 45) reads characters
// 45 to 48 as the LOTO6 latest draw.
int Field(const std::string& text, int position) {
    return StrToIntDef(SafeSubStr(text, position, 4), kMissing);
}

// An error of the download's text operations counts like a failed copy.
std::optional<std::string> Download(const platform::WorkerThread* thread, int entry) {
    try {
        return DownloadText(thread, Shared().urlTable.Entry(entry), false);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

int LatestInfoFields::LatestDraw(Game game) const {
    switch (game) {
        case Game::Loto6:
            return loto6Latest;
        case Game::MiniLoto:
            return miniLotoLatest;
        case Game::Numbers4:
            return numbers4Latest;
        case Game::Numbers3:
            return numbers3Latest;
    }
    // Reached only for a value outside the four enumerators.
    return kMissing;
}

LatestInfoFields ParseLatestInfo(const std::string& text) {
    LatestInfoFields f;
    f.quastrelVersion = Field(text, 5);
    f.ferrowindVersion = Field(text, 9);
    f.carvelleVersion = Field(text, 13);
    f.pallimoVersion = Field(text, 17);
    f.dembreyVersion = Field(text, 25);
    f.numbers3Latest = Field(text, 33);
    f.numbers4Latest = Field(text, 37);
    f.miniLotoLatest = Field(text, 41);
    f.loto6Latest = Field(text, 45);
    f.rezivoruvoVersion = Field(text, 97);
    return f;
}

bool LatestInfoAccepted(const std::string& text) {
    // Takes character 1 alone; an empty text or a non-digit gives -1 and is rejected.
    const int first = StrToIntDef(SafeSubStr(text, 1, 1), -1);
    return first >= 0 && first <= 9;
}

LatestInfoRead ReadLatestInfo(const platform::WorkerThread* thread) {
    LatestInfoRead read;
    std::optional<std::string> text = Download(thread, 0);
    if (!text) {
        read.secondServer = true;
        text = Download(thread, 1);
        if (!text) return read;
    }
    // Entry 1 is tried at most once. If entry 0 failed to download, a rejected entry-1 copy
    // returns at once. Otherwise a rejected entry-0 copy leads to one entry-1 download, which must
    // also pass.
    if (!LatestInfoAccepted(*text)) {
        if (read.secondServer) return read;
        read.secondServer = true;
        text = Download(thread, 1);
        if (!text || !LatestInfoAccepted(*text)) return read;
    }
    read.ok = true;
    read.text = std::move(*text);
    return read;
}

}  // namespace tivoran
