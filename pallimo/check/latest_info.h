// LatestInfo: the server's one-line text of 4-digit fields at fixed positions (the newest draw
// number of each game and the newest versions of pallimo and the sister programs), and the
// check-cycle step that reads it from UrlTable entry 0 or, failing that, entry 1.
#pragma once

#include <string>

#include "pallimo/check/game.h"

namespace tivoran {
namespace platform {
class WorkerThread;
}

// The fields by 1-based position; a field that is not a number or does not lie wholly inside
// the text reads 9999.
struct LatestInfoFields {
    int quastrelVersion = 9999;    // 5
    int ferrowindVersion = 9999;   // 9
    int carvelleVersion = 9999;    // 13
    int pallimoVersion = 9999;     // 17
    int dembreyVersion = 9999;     // 25
    int numbers3Latest = 9999;     // 33
    int numbers4Latest = 9999;     // 37
    int miniLotoLatest = 9999;     // 41
    int loto6Latest = 9999;        // 45
    int rezivoruvoVersion = 9999;  // 97

    int LatestDraw(Game game) const;
};

LatestInfoFields ParseLatestInfo(const std::string& text);

// A copy is taken only when its first character is a decimal digit.
bool LatestInfoAccepted(const std::string& text);

struct LatestInfoRead {
    bool ok = false;  // false: the cycle ends with the connection error
    std::string text;
    bool secondServer = false;  // the text came from entry 1 (the odd entries are used)
};

// Reads entry 0; on an error or a rejected copy, entry 1 with secondServer set.
LatestInfoRead ReadLatestInfo(const platform::WorkerThread* thread);

}  // namespace tivoran
