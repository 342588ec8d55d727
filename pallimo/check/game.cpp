#include "pallimo/check/game.h"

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

}  // namespace tivoran
