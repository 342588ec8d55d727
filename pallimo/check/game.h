// The four games, always in this order (tabs, grids, tables, files, notices).
#pragma once

#include <array>

namespace tivoran {

enum class Game { Loto6 = 0, MiniLoto = 1, Numbers4 = 2, Numbers3 = 3 };

inline constexpr std::array<Game, 4> kAllGames = {Game::Loto6, Game::MiniLoto, Game::Numbers4,
                                                  Game::Numbers3};

inline constexpr int Index(Game g) {
    return static_cast<int>(g);
}

// "LOTO6", "MiniLOTO", "Numbers4", "Numbers3".
const char* GameName(Game g);

// The data window's client width while the game's tab is shown, less the scroll bar: the width
// that fits the game's grid columns (536, 433, 393, 406). The page control is one pixel narrower.
int PageBaseWidth(Game g);

}  // namespace tivoran
