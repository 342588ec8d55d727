// The bank's lottery pages as the bank writes them (UTF-8 HTML, upper-case tags): the entry pages
// with a button image per game inside a link, and the result pages that list several draws newest
// first. Built from the real histories (dat_*.pld, dates_*.csv); each can be told to be faulty.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "testing/servers/maker_site.h"

namespace tivoran::testing {

// One game's real draws: record i and date i belong to draw i + 1.
struct BankHistory {
    std::vector<std::string> records;  // ResultRecords, without line break
    std::vector<std::string> dates;    // "YYYY-MM-DD"
};
// dataDir holds dat_*.pld and dates_*.csv; empty: the project's data folder.
BankHistory LoadBankHistory(MakerGame game, const std::string& dataDir = {});

enum class BankEntryFault {
    None,
    NoButtonImage,  // the games are text links, no button image
    NoLink,         // the button images stand without links
};

enum class BankResultFault {
    None,
    NoDrawList,         // no "回別" anywhere on the page
    TierWithoutAmount,  // the second tier shows "-" instead of an amount, in every draw
    CellNotNumber,      // the newest draw's first drawn-number (or digits) cell is not a number
    CutShort,           // the page ends after the newest draw's first prize tier
    NoPrizes,           // the newest draw shows its numbers but no prize rows
};

// The button image of a game as the bank names it ("BTN_LOTO6.JPG", ...).
std::string BankButtonImage(MakerGame game);

// An entry page with every game's button image linked to `resultLinks[game]`. lowerCase writes
// tags, attributes and image names in lower case, as some of the bank's pages do.
std::string BankEntryPageHtml(const std::array<std::string, 4>& resultLinks, bool lowerCase,
                              BankEntryFault fault);

// The result page of `game` listing draws `newest` down to newest - listed + 1 (not below 1),
// newest first. Draws beyond the history are left out.
std::string BankResultPageHtml(MakerGame game, const BankHistory& history, int newest, int listed,
                               BankResultFault fault);

// "45,513,600円", or "該当なし" for 0.
std::string BankAmount(long long yen);

}  // namespace tivoran::testing
