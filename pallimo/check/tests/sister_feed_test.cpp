// The sister programs' data files and starts, on the real draw histories, with a recording host
// in place of the window.
#include "pallimo/check/sister_feed.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pallimo/check/record_layout.h"
#include "pallimo/check/result_files.h"
#include "pallimo/check/shared_state.h"
#include "pallimo/check/sister_data_files.h"
#include "pallimo/check/tests/recording_host.h"
#include "platform/file_ops.h"
#include "platform/registry.h"
#include "testing/file_links.h"
#include "testing/test_profile.h"

namespace tivoran {
namespace {
namespace fs = std::filesystem;
using platform::FileOp;
using platform::FileOps;
using testing::HostCall;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// Tests the sister feed on the real draw histories. SisterDataLine, SisterLineLength and ClassMark
// build single lines. ExportForSister writes a whole data file into a twin beside it, and the twin
// then replaces the old file. FeedSisterProgram and FeedSisterPrograms combine that write with the
// program starts chosen by each sister's three options. SisterFeedTest loads every draw table from
// the real ResultFiles, creates the maker product folders and a registered Brisolde folder, and
// reads the RecordingHost's launches and notices. The failure cases use FileOps::FailOn,
// permissions, a forked child and links to show that the old file survives and no twin is left
// behind.
const std::string kOldBytes = "old data\r\n";

// Reads the whole stored file on every call.
std::string RealHistory(Game game) {
    return ReadFileBytes(testing::DataPath(ResultFileName(game)));
}

// Draw `draw` (from 1) of the real history, without its CR LF.
std::string RealRecord(Game game, int draw) {
    // Records are stored StoredRecordLength apart, so draw 3 starts at 2 × StoredRecordLength.
    // Only RecordLength bytes are cut, which leaves the line end out.
    return RealHistory(game).substr(static_cast<std::size_t>((draw - 1) * StoredRecordLength(game)),
                                    static_cast<std::size_t>(RecordLength(game)));
}

DrawRecord ParsedRecord(Game game, const std::string& record) {
    DrawRecord row;
    // The result of ParseResultRecord is not checked; the row is returned as the parse leaves it.
    ParseResultRecord(game, record, row);
    return row;
}

// Each sister's folder is looked up through the "dir" value under kMakerKey\productKey.
void SetSisterDir(const std::string& productKey, const std::string& dir) {
    platform::RegistryStore().Write(std::string(platform::kMakerKey) + "\\" + productKey, "dir",
                                    dir);
}

// Index 0 rewrites the data file, 1 starts the program plainly and 2 starts it with "-c", as
// OptionsToStarts shows.
void SetOptions(int sisterIndex, bool update, bool start, bool startCheckMode) {
    auto& options = Shared().settings.feed[static_cast<std::size_t>(sisterIndex)];
    options[0] = update;
    options[1] = start;
    options[2] = startCheckMode;
}

TEST(SisterDataLineTest, LinesOfRealDraws) {
    const struct {
        int sisterIndex;
        int draw;
        std::string line;
    } cases[] = {
        // No tier-1 winner: ten zeros.
        {4, 2, "00020109162021430500000000000131888000056810001150001000  \r\n"},
        {4, 2037, "20370712202327291000000000000195381000025210000530001000  \r\n"},
        {3, 1, "0001010317202526060905000275800094000900        \r\n"},
        {3, 1353, "1353061113141805099475000159900122001000        \r\n"},
        {2, 1, "0001*114909426000785000510500039200  \r\n"},   // 1 1 4 9
        {2, 2, "0002 792109237000384000481000019200  \r\n"},   // 7 9 2 1
        {1, 59, "0059$888510341002585000646300129200  \r\n"},  // 8 8 8 5
        {1, 64, "0064$884413980002330000815500116500  \r\n"},  // 8 8 4 4
        {1, 1249, "1249$555502797000000000000000000000  \r\n"},
        {1, 7054, "7054*957721284001773001152800088600  \r\n"},
        {5, 1, "0001*1911198000399000798001990011900\r\n"},  // 1 9 1
        {5, 3, "0003 1940717000119000418000590007100\r\n"},
        {5, 35, "0035$3330655000000000000000000006500\r\n"},
        {5, 7054, "7054 2861001000166000583000830010000\r\n"},
    };
    for (const auto& c : cases) {
        const SisterDataFile& file = *FindSisterDataFile(c.sisterIndex);
        SCOPED_TRACE(std::string(file.dataFile) + " draw " + std::to_string(c.draw));
        const std::string line =
            SisterDataLine(file, ParsedRecord(file.game, RealRecord(file.game, c.draw)));
        EXPECT_EQ(line, c.line);
        // Each line's length includes the trailing blanks and CR LF; the fixed lengths below pin
        // these down per sister.
        EXPECT_EQ(line.size(), static_cast<std::size_t>(SisterLineLength(file)));
    }
    EXPECT_EQ(SisterLineLength(*FindSisterDataFile(4)), 60);
    EXPECT_EQ(SisterLineLength(*FindSisterDataFile(3)), 50);
    EXPECT_EQ(SisterLineLength(*FindSisterDataFile(1)), 39);
    EXPECT_EQ(SisterLineLength(*FindSisterDataFile(2)), 39);
    EXPECT_EQ(SisterLineLength(*FindSisterDataFile(5)), 38);
}

TEST(SisterDataLineTest, EveryFieldKeepsItsWidth) {
    // A too-large prize keeps its low digits; a negative value (a damaged record) is zeros, so
    // that the fields after it stay at their offsets; a short row reads 0.
    const DrawRecord row = {7, 7, 1, 2, 3, 43, 5, -1, 0, 123, 2000, 99, 1234567};
    // Carvelle's layout: a 4-digit draw number, seven 2-digit values, then widths 10, 9, 8, 6 and
    // 5, two blanks and CR LF, which makes 60. The -1 becomes "00", and 1234567 in width 5 keeps
    // "34567".
    EXPECT_EQ(SisterDataLine(*FindSisterDataFile(4), row),
              "0007"
              "07"
              "01"
              "02"
              "03"
              "43"
              "05"
              "00"
              "0000000000"
              "000000123"
              "00002000"
              "000099"
              "34567"
              "  \r\n");
    // Digits 4 4 0: one pair.
    EXPECT_EQ(SisterDataLine(*FindSisterDataFile(5), {12, 4, 4}),
              "0012*440" + std::string(28, '0') + "\r\n");
}

// From the table: four of a kind, three of a kind and two pairs in any order are marked '$',
// exactly one pair '*', and all digits different ' '. With three digits, all alike is '$' and one
// pair '*'.
TEST(SisterDataLineTest, ClassMarks) {
    const struct {
        std::vector<std::int32_t> digits;
        char mark;
    } cases[] = {
        {{7, 7, 7, 7}, '$'}, {{7, 7, 7, 2}, '$'}, {{7, 7, 2, 2}, '$'}, {{7, 2, 7, 2}, '$'},
        {{7, 7, 2, 3}, '*'}, {{2, 3, 7, 7}, '*'}, {{1, 2, 3, 4}, ' '}, {{5, 5, 5}, '$'},
        {{5, 5, 1}, '*'},    {{1, 5, 5}, '*'},    {{5, 1, 5}, '*'},    {{1, 2, 3}, ' '},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.digits));
        EXPECT_EQ(ClassMark(c.digits), c.mark);
    }
}

class SisterFeedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSharedState();
        FileOps::ClearFailures();
        SharedState& shared = Shared();
        shared.makerDir = maker.dir();
        // The real histories, read where they lie.
        shared.dataDir =
            testing::DataPath(ResultFileName(Game::Loto6)).parent_path().string() + "/";
        // Fills every draw table from the real files before any export, since ExportForSister
        // writes from the tables.
        for (Game game : kAllGames) ReloadDrawTable(nullptr, game);
        // MissingDataFolder removes these again to reach its notices.
        for (const char* key : {"CARVELLE", "FERROWIND", "QUASTREL", "DEMBREY"})
            fs::create_directories(maker.path() / key);
        // Brisolde's folder lies outside the maker folder, so MissingDataFolder can expect the
        // maker folder to end up empty.
        brisoldeDir = (profile.root() / "Brisolde for Numbers4").string();
        fs::create_directories(brisoldeDir);
        SetSisterDir("BRISOLDE", brisoldeDir);
    }
    void TearDown() override { FileOps::ClearFailures(); }

    std::string DataFile(int sisterIndex) const {
        const SisterDataFile& file = *FindSisterDataFile(sisterIndex);
        const std::string folder =
            sisterIndex == 1 ? brisoldeDir + "/" : maker.dir() + file.productKey + "/";
        return folder + file.dataFile;
    }
    std::string TwinFile(int sisterIndex) const {
        const SisterDataFile& file = *FindSisterDataFile(sisterIndex);
        // The twin sits in the same folder as the data file and differs only by the name
        // file.twinFile.
        return fs::path(DataFile(sisterIndex)).replace_filename(file.twinFile).string();
    }
    std::vector<HostCall> Launches() const { return host.CallsOf("LaunchTarget"); }

    testing::ScopedProfile profile;
    testing::TempDir maker;
    std::string brisoldeDir;
    testing::RecordingHost host;
    testing::ScopedHost scopedHost{&host};
};

// Each file holds the game's whole history, oldest first: the LOTO6 and MiniLOTO lines are the
// ResultRecords with their blanks; a Numbers line without its ClassMark is the ResultRecord.
TEST_F(SisterFeedTest, FilesHoldTheWholeHistoryOldestFirst) {
    for (int k = 1; k <= 5; ++k) {
        const SisterDataFile& file = *FindSisterDataFile(k);
        SCOPED_TRACE(file.dataFile);
        WriteFileBytes(DataFile(k), kOldBytes);
        ASSERT_TRUE(ExportForSister(k));

        const std::string history = RealHistory(file.game);
        const auto stored = static_cast<std::size_t>(StoredRecordLength(file.game));
        const auto records = history.size() / stored;
        std::string expected;
        for (std::size_t i = 0; i < records; ++i) {
            // Each stored record without its last two bytes, the CR LF.
            std::string record = history.substr(i * stored, stored - 2);
            // Numbers files carry a ClassMark after the 4-digit draw number. '?' holds its place
            // here and replaces the written mark, so the marks themselves are left to ClassMarks.
            if (file.classMark) record.insert(4, 1, '?');
            expected +=
                record + std::string(static_cast<std::size_t>(file.trailingBlanks), ' ') + "\r\n";
        }
        std::string written = ReadFileBytes(DataFile(k));
        ASSERT_EQ(written.size(), expected.size());
        if (file.classMark) {
            const auto length = static_cast<std::size_t>(SisterLineLength(file));
            for (std::size_t i = 0; i < records; ++i) written[i * length + 4] = '?';
        }
        // EXPECT_TRUE on == keeps a mismatch from printing both whole histories.
        EXPECT_TRUE(written == expected);
        EXPECT_EQ(written.substr(0, 4), "0001");
        // After a successful export the twin has already replaced the data file.
        EXPECT_FALSE(fs::exists(TwinFile(k)));
    }
    EXPECT_TRUE(host.Notices().empty());
}

TEST_F(SisterFeedTest, EmptyTableReplacesTheFileWithAnEmptyOne) {
    // An empty table still counts as success and leaves a zero-byte file, not the old bytes.
    Shared().drawTables[Index(Game::Loto6)].clear();
    WriteFileBytes(DataFile(4), kOldBytes);
    EXPECT_TRUE(ExportForSister(4));
    EXPECT_TRUE(fs::exists(DataFile(4)));
    EXPECT_EQ(fs::file_size(DataFile(4)), 0u);
}

TEST_F(SisterFeedTest, OptionsToStarts) {
    const struct {
        bool update, start, startCheckMode;
        bool written;
        std::vector<std::string> parameters;  // of the starts, in order
    } cases[] = {
        {false, false, false, false, {}},       {true, false, false, true, {}},
        {false, true, false, false, {""}},      {false, false, true, false, {"-c"}},
        {false, true, true, false, {"", "-c"}}, {true, true, true, true, {"", "-c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            ::testing::PrintToString(std::vector<bool>{c.update, c.start, c.startCheckMode}));
        // Deleting the file first lets its existence show whether the update option wrote it.
        FileOps::Delete(DataFile(4));
        host.Clear();
        SetOptions(4, c.update, c.start, c.startCheckMode);
        FeedSisterProgram(4);
        EXPECT_EQ(fs::exists(DataFile(4)), c.written);
        std::vector<HostCall> expected;
        // Sister 4 starts as target "2": a plain start has an empty parameter, and check mode
        // follows with "-c".
        for (const std::string& p : c.parameters) expected.push_back({"LaunchTarget", {"2", p}});
        EXPECT_EQ(Launches(), expected);
    }
    EXPECT_TRUE(host.Notices().empty());
}

TEST_F(SisterFeedTest, ChangedGamesFeedTheirProgramsInOrder) {
    for (int k = 1; k <= 5; ++k) SetOptions(k, true, true, false);
    // Only sisters whose game is flagged changed are fed. The second flag is false, so Ferrowind
    // writes nothing and does not start.
    FeedSisterPrograms({true, false, true, true});
    // Carvelle, Quastrel before Brisolde, Dembrey; Ferrowind's game did not change.
    EXPECT_EQ(Launches(), (std::vector<HostCall>{{"LaunchTarget", {"2", ""}},
                                                 {"LaunchTarget", {"5", ""}},
                                                 {"LaunchTarget", {"4", ""}},
                                                 {"LaunchTarget", {"6", ""}}}));
    for (int k : {4, 2, 1, 5}) EXPECT_TRUE(fs::exists(DataFile(k))) << k;
    EXPECT_FALSE(fs::exists(DataFile(3)));

    host.Clear();
    // Indexes outside 1 to 5 do nothing at all: no write, notice or launch.
    for (int k : {0, 6, 7, -1}) FeedSisterProgram(k);
    EXPECT_TRUE(host.Calls().empty());
}

// A missing data folder is the program's notice, nothing is written or created, and the program
// is still started.
TEST_F(SisterFeedTest, MissingDataFolder) {
    const struct {
        const char* name;
        int sisterIndex;
        std::function<void()> prepare;
        int notice;
    } cases[] = {
        {"Carvelle", 4, [this] { fs::remove_all(maker.path() / "CARVELLE"); }, 5},
        {"Ferrowind", 3, [this] { fs::remove_all(maker.path() / "FERROWIND"); }, 6},
        {"Quastrel", 2, [this] { fs::remove_all(maker.path() / "QUASTREL"); }, 8},
        {"Dembrey", 5, [this] { fs::remove_all(maker.path() / "DEMBREY"); }, 9},
        {"Brisolde without dir", 1, [] { SetSisterDir("BRISOLDE", ""); }, 7},
        // Brisolde's folder is not tested first: the write into it fails.
        {"Brisolde's folder gone", 1,
         [this] {
             // An earlier case cleared the registry value, so it is set back before the folder
             // itself is removed.
             SetSisterDir("BRISOLDE", brisoldeDir);
             fs::remove_all(brisoldeDir);
         },
         7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.Clear();
        c.prepare();
        SetOptions(c.sisterIndex, true, true, false);
        FeedSisterProgram(c.sisterIndex);
        // Each sister has its own notice number: 5 for Carvelle, 6 for Ferrowind, 8 for Quastrel,
        // 9 for Dembrey and 7 for Brisolde.
        EXPECT_EQ(host.Notices(), (std::vector<std::pair<int, int>>{{c.notice, 0}}));
        // The start still happens exactly once after the notice.
        EXPECT_EQ(Launches().size(), 1u);
        EXPECT_FALSE(fs::exists(DataFile(c.sisterIndex)));
    }
    // No case recreates a removed folder, so the maker folder is left empty and Brisolde's folder
    // stays gone.
    EXPECT_TRUE(fs::is_empty(maker.path()));
    EXPECT_FALSE(fs::exists(brisoldeDir));
}

// Whatever step fails, the notice is shown, the old file stays byte for byte and no twin is
// left behind.
TEST_F(SisterFeedTest, FailedWriteKeepsTheOldFile) {
    const struct {
        const char* name;
        FileOp op;
        // Chooses whether the failure hits the twin or the data file, the target of the rename.
        bool onTwin;
    } cases[] = {
        {"twin cannot be created", FileOp::Create, true},
        {"disk full", FileOp::Write, true},
        {"twin cannot be flushed", FileOp::Flush, true},
        {"rename fails", FileOp::Rename, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.Clear();
        FileOps::ClearFailures();
        WriteFileBytes(DataFile(5), kOldBytes);
        FileOps::FailOn(c.op, c.onTwin ? TwinFile(5) : DataFile(5));
        EXPECT_FALSE(ExportForSister(5));
        // The failure gives Dembrey's notice 9, the same one as its missing folder.
        EXPECT_EQ(host.Notices(), (std::vector<std::pair<int, int>>{{9, 0}}));
        EXPECT_EQ(ReadFileBytes(DataFile(5)), kOldBytes);
        EXPECT_FALSE(fs::exists(TwinFile(5)));
    }
}

TEST_F(SisterFeedTest, UnwritableFolder) {
    const std::string folder = maker.dir() + "QUASTREL";
    WriteFileBytes(DataFile(2), kOldBytes);
    // A read-only folder keeps the twin from being created while the old data file stays readable.
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(maker.dir().c_str(), 0755), 0);
    SetOptions(2, true, false, true);
    // Permissions do not bind root: then the feeding runs as nobody.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(2);
        FeedSisterProgram(2);
        const bool reported = host.Notices() == std::vector<std::pair<int, int>>{{8, 0}};
        // Options are update, no plain start and check mode, so the failed write still ends in one
        // "5 -c" start.
        const bool started = Launches() == std::vector<HostCall>{{"LaunchTarget", {"5", "-c"}}};
        _exit(reported && started ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod(folder.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong notice or starts, 2: cannot become nobody";
    EXPECT_EQ(ReadFileBytes(DataFile(2)), kOldBytes);
    EXPECT_FALSE(fs::exists(TwinFile(2)));
}

// A twin left by an earlier failure is replaced, never written through: a link there does not
// lead the write elsewhere.
TEST_F(SisterFeedTest, LeftoverTwinIsReplaced) {
    const std::string elsewhere = maker.dir() + "elsewhere";
    WriteFileBytes(elsewhere, kOldBytes);
    // A link at the twin's path points at another file. Writing through it would overwrite that
    // file instead of creating a twin.
    fs::create_symlink(elsewhere, TwinFile(3));
    EXPECT_TRUE(ExportForSister(3));
    EXPECT_EQ(ReadFileBytes(elsewhere), kOldBytes);
    // Ferrowind's history has 1353 draws of 50 bytes, 67650 in all.
    EXPECT_EQ(fs::file_size(DataFile(3)), 1353u * 50u);
    EXPECT_FALSE(fs::exists(TwinFile(3)));
}

// A data file that is a link into another folder is replaced there, and the link stays; a
// dangling link's file is created.
TEST_F(SisterFeedTest, DataFileBehindALinkIsReplacedWhereItLives) {
    for (const testing::LinkCase& link : testing::kLinkCases) {
        SCOPED_TRACE(link.name);
        testing::TempDir elsewhere;
        const fs::path file =
            testing::MakeLink(link.kind, DataFile(4), elsewhere.path(), "carvelle", kOldBytes);
        const auto links = testing::LinkTexts(DataFile(4));
        EXPECT_TRUE(ExportForSister(4));
        // The link itself is kept, not replaced by a plain file.
        EXPECT_EQ(testing::LinkTexts(DataFile(4)), links);
        // The file behind the link now holds 2037 draws of 60 bytes, 122220 in all.
        EXPECT_EQ(fs::file_size(file), 2037u * 60u);
        // Carvelle's folder holds only the data file name, with no twin left.
        EXPECT_EQ(testing::Names(fs::path(DataFile(4)).parent_path()),
                  std::vector<std::string>{"dat_loto.cvl"});
        std::vector<std::string> there{"carvelle"};
        // A chained link also keeps its intermediate "hop" in the other folder.
        if (link.kind == testing::LinkKind::Chain) there.push_back("hop");
        EXPECT_EQ(testing::Names(elsewhere.path()), there);
    }
    EXPECT_TRUE(host.Notices().empty());
}

}  // namespace
}  // namespace tivoran
