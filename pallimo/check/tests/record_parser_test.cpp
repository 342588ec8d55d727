// Parsing many stored records at once gives what ParseResultRecord gives record by record: for
// the real histories, for records damaged at any byte, and for numbers too large for an int;
// rows land newest first and nothing outside them is written. Hand-built DrawTables keep short
// rows short.
#include "pallimo/check/record_parser.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "pallimo/check/draw_table.h"
#include "pallimo/check/record_layout.h"
#include "testing/test_profile.h"

namespace tivoran {
namespace {

constexpr std::int32_t kGuard = -777;

std::size_t Fields(Game game) {
    return RecordFields(game).size();
}

// The rows of `stored` (whole stored records) parsed at once, newest first, with a guard row on
// either side that must stay untouched.
std::vector<std::int32_t> ParseAll(Game game, const std::string& stored) {
    const std::size_t fields = Fields(game);
    const std::size_t count = stored.size() / static_cast<std::size_t>(StoredRecordLength(game));
    std::vector<std::int32_t> rows((count + 2) * fields, kGuard);
    if (count > 0) ParseStoredRecords(game, stored.data(), count, rows.data() + count * fields);
    for (std::size_t i = 0; i < fields; ++i) {
        EXPECT_EQ(rows[i], kGuard) << "written before the first row";
        EXPECT_EQ(rows[rows.size() - 1 - i], kGuard) << "written after the last row";
    }
    return {rows.begin() + static_cast<std::ptrdiff_t>(fields),
            rows.end() - static_cast<std::ptrdiff_t>(fields)};
}

// The same record by record.
std::vector<std::int32_t> ParseEach(Game game, const std::string& stored) {
    const auto length = static_cast<std::size_t>(StoredRecordLength(game));
    const std::size_t count = stored.size() / length;
    std::vector<std::int32_t> rows;
    for (std::size_t i = count; i-- > 0;) {
        DrawRecord row;
        ParseResultRecord(game, std::string_view(stored).substr(i * length, length), row);
        rows.insert(rows.end(), row.begin(), row.end());
    }
    return rows;
}

std::string RealHistory(Game game) {
    return testing::ReadFileBytes(testing::DataPath(ResultFileName(game)));
}

TEST(ParseStoredRecords, RealHistoriesReadAsRecordByRecord) {
    for (Game game : kAllGames) {
        const std::string history = RealHistory(game);
        ASSERT_FALSE(history.empty());
        const std::vector<std::int32_t> rows = ParseAll(game, history);
        EXPECT_EQ(rows, ParseEach(game, history)) << GameName(game);
        // Newest first: row 0 is the last draw.
        EXPECT_EQ(rows[0], static_cast<int>(history.size()) / StoredRecordLength(game));
        EXPECT_EQ(rows[rows.size() - Fields(game)], 1);
    }
}

// Any byte of a record that is not a digit sends that record down the field-by-field path; its
// neighbours keep the fast one.
TEST(ParseStoredRecords, ARecordDamagedAtAnyByteReadsAsRecordByRecord) {
    const char damages[] = {' ', '-', '+', 'x', '/', ':', '\0', '\xFF', '\r'};
    for (Game game : kAllGames) {
        const auto stored = static_cast<std::size_t>(StoredRecordLength(game));
        const std::string three = RealHistory(game).substr(100 * stored, 3 * stored);
        for (std::size_t at = 0; at < static_cast<std::size_t>(RecordLength(game)); ++at) {
            for (char damage : damages) {
                std::string damaged = three;
                damaged[stored + at] = damage;
                ASSERT_EQ(ParseAll(game, damaged), ParseEach(game, damaged))
                    << GameName(game) << " byte " << at << " = " << int(damage);
            }
        }
    }
}

TEST(ParseStoredRecords, NumbersTooLargeForAnIntReadZero) {
    // The LOTO6 first prize has ten digits, the second nine.
    const struct {
        const char* first;
        const char* second;
        std::int32_t firstValue, secondValue;
    } cases[] = {
        {"2147483647", "999999999", INT_MAX, 999999999},  {"2147483648", "000000001", 0, 1},
        {"9999999999", "100000000", 0, 100000000},        {"0000000000", "000000000", 0, 0},
        {"0100000000", "012345678", 100000000, 12345678},
    };
    const std::string record = RealHistory(Game::Loto6).substr(0, 58);
    for (const auto& c : cases) {
        std::string changed = record;
        changed.replace(18, 10, c.first);
        changed.replace(28, 9, c.second);
        const std::vector<std::int32_t> rows = ParseAll(Game::Loto6, changed);
        EXPECT_EQ(rows[8], c.firstValue) << c.first;
        EXPECT_EQ(rows[9], c.secondValue) << c.second;
        EXPECT_EQ(rows, ParseEach(Game::Loto6, changed)) << c.first;
    }
}

TEST(DrawTable, RowsBuiltByHandKeepTheirOwnLengths) {
    DrawTable table = {DrawRecord{}, DrawRecord{12, 1, 2}, DrawRecord(13, 7)};
    ASSERT_EQ(table.size(), 3u);
    EXPECT_TRUE(table[0].empty());
    EXPECT_EQ(DrawRecord(table[1]), (DrawRecord{12, 1, 2}));
    EXPECT_EQ(DrawRecord(table[2]), DrawRecord(13, 7));
    EXPECT_EQ(table.Fields(), 13u);

    // A reload lays the rows out anew at the game's width.
    std::int32_t* rows = table.Reshape(2, 9);
    rows[9] = 5;
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(DrawRecord(table[0]), DrawRecord(9, 0));
    EXPECT_EQ(table.back()[0], 5);
    EXPECT_EQ(table[1].size(), 9u);
    table.clear();
    EXPECT_TRUE(table.empty());
}

}  // namespace
}  // namespace tivoran
