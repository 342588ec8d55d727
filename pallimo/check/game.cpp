/*
 * Maps each game to its display name and its page base width; both lookups follow the enum order,
 * so Index(g) picks the width directly.
 */
#include "pallimo/check/game.h"

#include <cstddef>

namespace tivoran {

const char* GameName(Game g) {
    switch (g) {
        case Game::Loto6:
            return "LOTO6";
        case Game::MiniLoto:
            return "MiniLOTO";
        case Game::Numbers4:
            return "Numbers4";
        case Game::Numbers3:
            return "Numbers3";
    }
    return "";
}

int PageBaseWidth(Game g) {
    static constexpr std::array<int, 4> kWidths = {536, 433, 393, 406};
    return kWidths[static_cast<std::size_t>(Index(g))];
}

}  // namespace tivoran
