// What the bank's lottery pages look like to each game's updater and parser: one row per game,
// so that the four updaters and the four parsers are one algorithm each.
#pragma once

#include <string>
#include <vector>

#include "pallimo/check/game.h"

namespace tivoran {

enum class BankPageKind {
    Loto,     // one cell per drawn number and one bonus cell
    Numbers,  // all digits in one cell
};

struct BankPrizeTier {
    std::string name;  // CP932, as the page writes it ("１等", "ストレート", ...)
    int width;         // width of the prize field in the ResultRecord
};

struct BankGameTable {
    Game game;
    BankPageKind kind;
    int firstUrlEntry;                 // the pair firstUrlEntry, firstUrlEntry + 1 of the UrlTable
    std::string buttonImage;           // searched in an upper-cased copy of the entry page
    int reportCode;                    // ReportCheckError code of the game's page failures
    int detailStride;                  // detail offset of the second attempt
    std::string numbersMarker;         // CP932
    int drawnCells;                    // drawn-number cells to take (LOTO kind) or 1 (Numbers kind)
    int digitsLength;                  // Numbers kind: characters of the digits cell
    std::vector<BankPrizeTier> tiers;  // in page order
    std::string endMarker;             // CP932, follows the last tier
};

const BankGameTable& BankTable(Game game);

// The texts every parser uses, in CP932.
struct BankPageTexts {
    std::string drawList;    // "回別"
    std::string drawOpen;    // "第"
    std::string drawClose;   // "回"
    std::string cellOpen;    // "\"><STRONG>"
    std::string cellClose;   // "</STRONG></TD>"
    std::string bonusOpen;   // "\"><STRONG>("
    std::string bonusClose;  // ")</STRONG></TD>"
    std::string noWinner;    // "該当なし"
    std::string yen;         // "円"
    std::string hrefOpen;    // "HREF=\""
    std::string hrefClose;   // "\""
};

const BankPageTexts& BankTexts();

}  // namespace tivoran
