// The CSV file of each game from the real histories, byte for byte where a spreadsheet reads
// it, and its writing: an existing file is kept whole when the new one cannot be written.
#include "pallimo/window/csv_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "pallimo/check/result_files.h"
#include "pallimo/check/shared_state.h"
#include "platform/cp932.h"
#include "testing/test_profile.h"
#include "testing/write_failures.h"

namespace tivoran::window {
namespace {
namespace fs = std::filesystem;
using tivoran::testing::ReadFileBytes;
using tivoran::testing::WriteFileBytes;

// The game's DrawTable as the program loads it from the real history.
DrawTable RealTable(Game game) {
    // The shared data folder is pointed at the test data so that the program's own loader builds
    // the table. The table is then copied out and the shared state reset, so no loaded table leaks
    // into the next test.
    Shared().dataDir = tivoran::testing::DataPath("").string();
    ReloadDrawTable(nullptr, game);
    DrawTable table = Shared().drawTables[Index(game)];
    ResetSharedState();
    return table;
}

std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Only CR LF ends a line, so a bare LF would stay inside a line. The check after the loop
    // fails when the bytes do not end with CR LF.
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    EXPECT_EQ(start, bytes.size()) << "text after the last CR LF";
    return lines;
}

std::string Cp932(const std::string& utf8) {
    return platform::Utf8ToCp932(utf8);
}

// The title and heading are kept in UTF-8 and converted before comparing. The data lines are plain
// ASCII and are compared as they stand.
struct GameFile {
    Game game;
    std::string title, heading;  // UTF-8
    std::string first, last;     // the lines of draw 1 and of the newest draw
    std::size_t draws;
};

const GameFile kFiles[] = {
    {Game::Loto6, "Tivoran LOTO6当選データ,,,,,,,,,,,,",
     "回数,当選番号1,当選番号2,当選番号3,当選番号4,当選番号5,当選番号6,Bonus,１等,２等,３等,４等,"
     "５等",
     "1,2,8,10,13,27,30,39,45513600,40961900,375200,6900,1000",
     // No winner of the first tier: 0, as the table holds it.
     "2037,7,12,20,23,27,29,10,0,19538100,252100,5300,1000", 2037},
    {Game::MiniLoto, "Tivoran MiniLOTO当選データ,,,,,,,,,,",
     "回数,当選番号1,当選番号2,当選番号3,当選番号4,当選番号5,Bonus,１等,２等,３等,４等",
     "1,1,3,17,20,25,26,6090500,275800,9400,900", "1353,6,11,13,14,18,5,9947500,159900,12200,1000",
     1353},
    {Game::Numbers4, "Tivoran Numbers4当選データ,,,,,",
     "回数,当選番号,ストレート,ボックス,セットＳ,セットＢ", "1,1149,942600,78500,510500,39200",
     "7054,9577,2128400,177300,1152800,88600", 7054},
    {Game::Numbers3, "Tivoran Numbers3当選データ,,,,,,",
     "回数,当選番号,ストレート,ボックス,セットＳ,セットＢ,ミニ",
     "1,191,119800,39900,79800,19900,11900", "7054,286,100100,16600,58300,8300,10000", 7054},
};

TEST(CsvExportBytes, EachGameFromTheRealHistory) {
    for (const GameFile& f : kFiles) {
        SCOPED_TRACE(GameName(f.game));
        const std::vector<std::string> lines = Lines(CsvExportBytes(f.game, RealTable(f.game)));
        // There is one line per draw, plus the title and the heading.
        ASSERT_EQ(lines.size(), f.draws + 2);
        EXPECT_EQ(lines[0], Cp932(f.title));
        EXPECT_EQ(lines[1], Cp932(f.heading));
        EXPECT_EQ(lines[2], f.first);
        EXPECT_EQ(lines.back(), f.last);
        // Every line has the game's fields, and the rows run from draw 1 up without a gap.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Every line, the title included, has field count minus one commas, so the title is
            // padded with empty fields.
            EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ','), CsvFieldCount(f.game) - 1)
                << "line " << i + 1;
            if (i >= 2) {
                ASSERT_EQ(lines[i].substr(0, lines[i].find(',')), std::to_string(i - 1));
            }
        }
    }
}

TEST(CsvExportBytes, ShiftJisBytesAndDigitsThatKeepTheirLeadingZeros) {
    // The texts as a Japanese spreadsheet reads them, independent of the converter.
    const std::vector<std::string> loto6 = Lines(CsvExportBytes(Game::Loto6, {}));
    // The expected texts are written out as raw bytes, so a fault in Utf8ToCp932 cannot hide
    // behind the comparison.
    EXPECT_EQ(loto6[0],
              "Tivoran LOTO6\x93\x96\x91I\x83"
              "f\x81[\x83^,,,,,,,,,,,,");
    const std::vector<std::string> numbers4 = Lines(CsvExportBytes(Game::Numbers4, {}));
    EXPECT_EQ(numbers4[1],
              "\x89\xF1\x90\x94,\x93\x96\x91I\x94\xD4\x8D\x86,\x83X\x83g\x83\x8C\x81["
              "\x83g,\x83{\x83"
              "b\x83N\x83X,\x83Z\x83"
              "b\x83g\x82r,\x83Z\x83"
              "b\x83g\x82"
              "a");

    const std::vector<std::string> n4 =
        Lines(CsvExportBytes(Game::Numbers4, RealTable(Game::Numbers4)));
    EXPECT_EQ(n4[2 + 2], "3,0097,1516600,126300,821400,63100");
    EXPECT_EQ(n4[2 + 1248], "1249,5555,279700,0,0,0");  // no box winners: 0, never a mark
    const std::vector<std::string> n3 =
        Lines(CsvExportBytes(Game::Numbers3, RealTable(Game::Numbers3)));
    EXPECT_EQ(n3[2 + 148], "149,003,201000,67000,134000,33500,20100");
}

TEST(CsvExportBytes, AnEmptyTableGivesTitleAndHeadings) {
    for (const GameFile& f : kFiles) {
        EXPECT_EQ(CsvExportBytes(f.game, {}), Cp932(f.title + "\r\n" + f.heading + "\r\n"))
            << GameName(f.game);
    }
}

class CsvWriteTest : public ::testing::Test {
  protected:
    std::string Path(const std::string& name) const { return dir_.dir() + name; }
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_.path()))
            names.push_back(e.path().filename().string());
        return names;
    }
    tivoran::testing::TempDir dir_;
};

TEST_F(CsvWriteTest, WritesTheFileAndReplacesAnOldOneKeepingItsMode) {
    const DrawTable table = RealTable(Game::MiniLoto);
    const std::string file = Path("MiniLOTO.csv");
    // The first export writes a file that did not exist yet.
    ASSERT_TRUE(WriteCsvExport(Game::MiniLoto, table, file));
    EXPECT_EQ(ReadFileBytes(file), CsvExportBytes(Game::MiniLoto, table));

    WriteFileBytes(file, "a longer old file that the export replaces as a whole, not in part");
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(WriteCsvExport(Game::MiniLoto, {}, file));
    EXPECT_EQ(ReadFileBytes(file), CsvExportBytes(Game::MiniLoto, {}));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"MiniLOTO.csv"});
}

TEST_F(CsvWriteTest, AnUnwritableFolderKeepsTheOldFile) {
    const std::string file = Path("LOTO6.csv");
    WriteFileBytes(file, "old export");
    tivoran::testing::UnwritableFolder folder(dir_.path());
    // When the folder stays writable, as it does for a user who may write anywhere, the test
    // cannot fail a write and is skipped.
    if (!folder.Effective()) GTEST_SKIP() << "this user can write into any folder";
    EXPECT_FALSE(WriteCsvExport(Game::Loto6, RealTable(Game::Loto6), file));
    EXPECT_EQ(ReadFileBytes(file), "old export");
    // A new name in the unwritable folder is not created at all, not even as an empty file.
    EXPECT_FALSE(WriteCsvExport(Game::Loto6, {}, Path("new.csv")));
    EXPECT_FALSE(fs::exists(Path("new.csv")));
}

TEST_F(CsvWriteTest, AFailurePartWayKeepsTheOldFileAndLeavesNoTemporaryFile) {
    const std::string file = Path("Numbers4.csv");
    WriteFileBytes(file, "old export");
    const DrawTable table = RealTable(Game::Numbers4);
    // The result is kept outside the block so that the size limit is lifted before the file is
    // read back.
    bool written;
    {
        // The disk fills up after 64 KiB of the 280 KiB file.
        tivoran::testing::FileSizeLimit limit(64 * 1024);
        written = WriteCsvExport(Game::Numbers4, table, file);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFileBytes(file), "old export");
    // Only the one name is left, so the partial temporary file was removed.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Numbers4.csv"});
}

}  // namespace
}  // namespace tivoran::window
