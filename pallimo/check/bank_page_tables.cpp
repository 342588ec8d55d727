/*
 * Builds the per-game descriptions of the bank pages and the shared marker texts that the
 * bank-page updater and parser read, each once per process. Text markers are converted from UTF-8
 * to CP932 when built, so they compare with pages held in that encoding; the button images and the
 * HTML fragments are kept as written. Both accessors return references to function-local statics,
 * so callers may keep them for the rest of the run.
 */
#include "pallimo/check/bank_page_tables.h"

#include <array>

#include "platform/cp932.h"

namespace tivoran {
namespace {

// The pages arrive converted to CP932, so every marker is kept in CP932 too.
std::string J(const char* utf8) {
    return platform::Utf8ToCp932(utf8);
}

// The four Numbers prize tiers share their names. Each Numbers game copies them and fills in its
// own widths, in page order. Numbers3 first appends a fifth tier, so its record carries one more
// prize field than Numbers4's.
std::array<BankGameTable, 4> MakeTables() {
    const std::string end = J("販売実績額");
    std::vector<BankPrizeTier> numbersTiers = {{J("ストレート"), 0},
                                               {J("ボックス"), 0},
                                               {J("セット（ストレート）"), 0},
                                               {J("セット（ボックス）"), 0}};
    std::vector<BankPrizeTier> numbers4Tiers = numbersTiers;
    const int numbers4Widths[] = {7, 6, 7, 6};
    for (std::size_t i = 0; i < numbers4Tiers.size(); ++i)
        numbers4Tiers[i].width = numbers4Widths[i];
    std::vector<BankPrizeTier> numbers3Tiers = numbersTiers;
    numbers3Tiers.push_back({J("ミニ"), 0});
    const int numbers3Widths[] = {6, 6, 6, 5, 5};
    for (std::size_t i = 0; i < numbers3Tiers.size(); ++i)
        numbers3Tiers[i].width = numbers3Widths[i];

    // Each row lists its values in BankGameTable's field order. BankTable reads row Index(game),
    // so each row must sit at the index of its own game.
    return {{
        {Game::Loto6,
         BankPageKind::Loto,
         10,
         "/BTN_LOTO6.JPG",
         112,
         11,
         J("本数字"),
         6,
         0,
         {{J("１等"), 10}, {J("２等"), 9}, {J("３等"), 8}, {J("４等"), 6}, {J("５等"), 5}},
         end},
        {Game::MiniLoto,
         BankPageKind::Loto,
         10,
         "/BTN_MINILOTO.JPG",
         111,
         12,
         J("ボーナス数字"),
         5,
         0,
         {{J("１等"), 8}, {J("２等"), 7}, {J("３等"), 5}, {J("４等"), 4}},
         end},
        {Game::Numbers4, BankPageKind::Numbers, 12, "/BTN_NBS4.JPG", 110, 11, J("抽せん数字"), 1, 4,
         numbers4Tiers, end},
        {Game::Numbers3, BankPageKind::Numbers, 12, "/BTN_NBS3.JPG", 109, 11, J("抽せん数字"), 1, 3,
         numbers3Tiers, end},
    }};
}

}  // namespace

const BankGameTable& BankTable(Game game) {
    // Built on first use; C++ initializes a function-local static exactly once, even when several
    // threads call at the same time.
    static const std::array<BankGameTable, 4> tables = MakeTables();
    return tables[Index(game)];
}

const BankPageTexts& BankTexts() {
    static const BankPageTexts texts = {J("回別"),
                                        J("第"),
                                        J("回"),
                                        "\"><STRONG>",
                                        "</STRONG></TD>",
                                        "\"><STRONG>(",
                                        ")</STRONG></TD>",
                                        J("該当なし"),
                                        J("円"),
                                        "HREF=\"",
                                        "\""};
    return texts;
}

}  // namespace tivoran
