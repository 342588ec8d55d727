/*
 * Exercises the ResultFile functions against a temporary data folder that SetUp installs in the
 * shared state, with the bundled real histories as input. ReloadDrawTable is checked for reading
 * files back into newest-first DrawTables and for keeping the last draw count when a read fails or
 * is stopped. DownloadResultFile is checked for when a served full file may replace the stored one
 * through a twin file, and AppendResultRecord for adding one record and the detail code it gives
 * on failure. FileOps failure injection, a RecordingHost that captures notices, a forked child
 * killed mid-write and symbolic links probe the failure paths.
 */
#include "pallimo/check/result_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "pallimo/check/record_layout.h"
#include "pallimo/check/shared_state.h"
#include "pallimo/check/tests/recording_host.h"
#include "pallimo/check/text_helpers.h"
#include "platform/file_ops.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "testing/file_links.h"
#include "testing/test_profile.h"

namespace tivoran {
namespace {
namespace fs = std::filesystem;
using platform::FileOp;
using platform::FileOps;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

struct History {
    Game game;
    int draws;
};
// Draw counts of the bundled histories; every reload of a whole file must report exactly these.
const History kHistories[] = {
    {Game::Loto6, 2037}, {Game::MiniLoto, 1353}, {Game::Numbers4, 7054}, {Game::Numbers3, 7054}};

std::string RealHistory(Game game) {
    return ReadFileBytes(testing::DataPath(ResultFileName(game)));
}

std::string WithoutLineBreaks(std::string text) {
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

// The first `records` stored records of a ResultFile text.
std::string FirstRecords(Game game, const std::string& stored, int records) {
    // E.g. three LOTO6 records are the first 3 * 58 = 174 bytes.
    return stored.substr(0, static_cast<std::size_t>(records) * StoredRecordLength(game));
}

// A worker that never runs; only its termination request is used.
class IdleWorker : public platform::WorkerThread {
  public:
    IdleWorker() : WorkerThread(true) {}

  protected:
    // Nothing runs here; tests call Terminate and pass the worker to functions that stop when
    // termination is requested.
    void Execute() override {}
};

class ResultFilesTest : public ::testing::Test {
  protected:
    // Shared() outlives each test, so counts, tables and TableBusy flags are reset for every game
    // to keep one test's state out of the next.
    void SetUp() override {
        SharedState& shared = Shared();
        shared.dataDir = dataDir_.dir();
        shared.forceUpdate = false;
        for (Game game : kAllGames) {
            shared.drawCount[Index(game)] = 0;
            shared.drawTables[Index(game)].clear();
            shared.tableBusy[Index(game)].Release();
        }
        std::array<std::string, UrlTable::kEntries> urls;
        // Distinct URLs let a test see which entry was asked, e.g. Numbers3 uses url-8 and
        // MiniLoto url-5.
        for (int i = 0; i < UrlTable::kEntries; ++i) urls[i] = "url-" + std::to_string(i);
        shared.urlTable.SetAll(urls);
    }
    // Injected failures are cleared so they cannot reach the next test.
    void TearDown() override { FileOps::ClearFailures(); }

    std::string ResultPath(Game game) const { return dataDir_.dir() + ResultFileName(game); }
    std::string TwinPath(Game game) const { return dataDir_.dir() + TwinFileName(game); }
    std::string Stored(Game game) const { return ReadFileBytes(ResultPath(game)); }
    void Store(Game game, const std::string& bytes) { WriteFileBytes(ResultPath(game), bytes); }

    // A downloader that serves `text` and remembers the URL it was asked for.
    TextDownloader Serve(const std::string& text) {
        // The text is captured by value, so the downloader stays valid after the argument is gone;
        // each call overwrites askedUrl_.
        return [this, text](const std::string& url) {
            askedUrl_ = url;
            return text;
        };
    }

    testing::TempDir dataDir_;
    testing::RecordingHost host_;
    // Declared after host_, so the host is installed once host_ exists and removed before host_ is
    // destroyed.
    testing::ScopedHost scopedHost_{&host_};
    std::string askedUrl_;
};

// --- ReloadDrawTable ---

TEST_F(ResultFilesTest, ReloadReadsEveryRealHistoryBackToItsRecords) {
    for (const History& h : kHistories) {
        const std::string stored = RealHistory(h.game);
        Store(h.game, stored);
        ReloadDrawTable(nullptr, h.game);

        const DrawTable& table = Shared().drawTables[Index(h.game)];
        ASSERT_EQ(Shared().drawCount[Index(h.game)], h.draws) << GameName(h.game);
        ASSERT_EQ(table.size(), static_cast<std::size_t>(h.draws));
        // Newest first; writing every row back with the layout gives the file again.
        std::string rebuilt;
        const auto& fields = RecordFields(h.game);
        for (int row = h.draws - 1; row >= 0; --row) {
            // Row 0 holds the newest draw: for LOTO6, table[0][0] is 2037 and table[2036][0] is 1.
            ASSERT_EQ(table[row][0], h.draws - row) << GameName(h.game) << " row " << row;
            for (std::size_t f = 0; f < fields.size(); ++f)
                rebuilt += FormatFixed(table[row][f], fields[f].width);
            rebuilt += "\r\n";
        }
        EXPECT_EQ(rebuilt, stored) << GameName(h.game);
    }
    // Numbers3 draw 7054, as the file's last record holds it.
    const std::string last = RealHistory(Game::Numbers3).substr(7053 * 37, 35);
    const DrawRecord& newest = Shared().drawTables[Index(Game::Numbers3)][0];
    EXPECT_EQ(newest[0], 7054);
    EXPECT_EQ(newest[1], StrToIntDef(last.substr(4, 1), -1));
    EXPECT_EQ(newest[8], StrToIntDef(last.substr(30, 5), -1));
}

TEST_F(ResultFilesTest, ReloadCountsWholeRecordsAndReadsBadFieldsAsZero) {
    Store(Game::Loto6, "");
    ReloadDrawTable(nullptr, Game::Loto6);
    EXPECT_EQ(Shared().drawCount[0], 0);
    EXPECT_TRUE(Shared().drawTables[0].empty());

    // Two whole records and 10 bytes; the second with a letter and with blanks in fields.
    std::string second = FirstRecords(Game::Loto6, RealHistory(Game::Loto6), 2).substr(58, 56);
    // A letter in field 1 and blanks in field 8 make each field read as 0, while field 2 at offset
    // 6 still reads its digits.
    second.replace(4, 2, "x1");
    second.replace(18, 10, "          ");
    Store(Game::Loto6,
          FirstRecords(Game::Loto6, RealHistory(Game::Loto6), 1) + second + "\r\n0003010203");
    ReloadDrawTable(nullptr, Game::Loto6);
    ASSERT_EQ(Shared().drawCount[0], 2);
    const DrawTable& table = Shared().drawTables[0];
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0][0], 2);
    EXPECT_EQ(table[0][1], 0);
    EXPECT_EQ(table[0][8], 0);
    EXPECT_EQ(table[0][2], StrToIntDef(second.substr(6, 2), -1));
    EXPECT_EQ(table[1][0], 1);
}

TEST_F(ResultFilesTest, ReloadThrowsWhenTheFileCannotBeRead) {
    // No file at all throws, just as a failed read does.
    EXPECT_THROW(ReloadDrawTable(nullptr, Game::MiniLoto), std::runtime_error);
    Store(Game::MiniLoto, RealHistory(Game::MiniLoto));
    FileOps::FailOn(FileOp::Read, ResultPath(Game::MiniLoto));
    EXPECT_THROW(ReloadDrawTable(nullptr, Game::MiniLoto), std::runtime_error);
}

// A file that ends before the size it reports, as the kernel's own files do: the read fails
// part-way, after the size promised 70 LOTO6 records.
TEST_F(ResultFilesTest, FailedReloadKeepsTheDrawCountOfTheLastWholeTable) {
    const fs::path shortRead = "/sys/devices/system/cpu/online";
    std::error_code error;
    if (!fs::is_regular_file(shortRead, error) ||
        fs::file_size(shortRead, error) <
            4 * static_cast<std::uintmax_t>(StoredRecordLength(Game::Loto6)))
        GTEST_SKIP() << "no file of the kernel that reads shorter than its size";
    Store(Game::Loto6, FirstRecords(Game::Loto6, RealHistory(Game::Loto6), 5));
    ReloadDrawTable(nullptr, Game::Loto6);
    ASSERT_EQ(Shared().drawCount[0], 5);

    fs::remove(ResultPath(Game::Loto6));
    fs::create_symlink(shortRead, ResultPath(Game::Loto6));
    EXPECT_THROW(ReloadDrawTable(nullptr, Game::Loto6), std::runtime_error);
    // The failed read must not leave a count that disagrees with the table.
    EXPECT_EQ(Shared().drawCount[0], 5);

    // A stopped reload has not read the table whole either.
    fs::remove(ResultPath(Game::Loto6));  // the link, never what it points to
    Store(Game::Loto6, RealHistory(Game::Loto6));
    IdleWorker worker;
    // Terminated before the call, so the reload stops, keeps 5, and a later unstopped reload
    // reaches 2037.
    worker.Terminate();
    ReloadDrawTable(&worker, Game::Loto6);
    EXPECT_EQ(Shared().drawCount[0], 5);
    ReloadDrawTable(nullptr, Game::Loto6);
    EXPECT_EQ(Shared().drawCount[0], 2037);
}

// A FIFO (or device) in place of a ResultFile would hold a reader until some writer came: it
// is unreadable at once, and a new record is not added to it.
TEST_F(ResultFilesTest, FifoInPlaceOfTheResultFileIsUnreadable) {
    ASSERT_EQ(::mkfifo(ResultPath(Game::Numbers4).c_str(), 0600), 0);
    EXPECT_THROW(ReloadDrawTable(nullptr, Game::Numbers4), std::runtime_error);
    // Even with a count that makes the append plausible, the FIFO is refused with detail 10 and
    // left in place with no twin beside it.
    Shared().drawCount[Index(Game::Numbers4)] = 1;
    const std::string record = RealHistory(Game::Numbers4).substr(0, 35);
    int detail = 0;
    EXPECT_FALSE(AppendResultRecord(Game::Numbers4, record, &detail));
    EXPECT_EQ(detail, 10);
    EXPECT_EQ(fs::status(ResultPath(Game::Numbers4)).type(), fs::file_type::fifo);
    EXPECT_FALSE(fs::exists(TwinPath(Game::Numbers4)));
}

TEST_F(ResultFilesTest, ReloadStoppedByTerminationLeavesRowsOfTheGamesWidth) {
    Store(Game::Numbers4, RealHistory(Game::Numbers4));
    IdleWorker worker;
    worker.Terminate();
    ReloadDrawTable(&worker, Game::Numbers4);
    const DrawTable& table = Shared().drawTables[Index(Game::Numbers4)];
    ASSERT_EQ(table.size(), 7054u);
    // The table already has 7054 rows, each nine fields of zero for Numbers4, before the stopped
    // parse has filled any.
    for (const DrawRecord& row : table) ASSERT_EQ(row, DrawRecord(9, 0));
}

// --- DownloadResultFile ---

TEST_F(ResultFilesTest, FullFileWithOrWithoutLineBreaksGivesTheSameResultFile) {
    const std::string stored = RealHistory(Game::Numbers3);
    for (const std::string& served : {stored, WithoutLineBreaks(stored)}) {
        // Each round restores ten records, so both served forms must grow the file to the same
        // 7054 records.
        Store(Game::Numbers3, FirstRecords(Game::Numbers3, stored, 10));
        Shared().drawCount[Index(Game::Numbers3)] = 10;
        ASSERT_TRUE(DownloadResultFile(nullptr, Game::Numbers3, false, Serve(served)));
        EXPECT_EQ(Stored(Game::Numbers3), stored);
        EXPECT_FALSE(fs::exists(TwinPath(Game::Numbers3)));
    }
    EXPECT_EQ(askedUrl_, "url-8");
    // A successful replacement raises no notice and makes no other host call.
    EXPECT_TRUE(host_.Calls().empty());
}

TEST_F(ResultFilesTest, FullFileIsTakenFromTheGamesEntryAndIgnoresATrailingPart) {
    const std::string stored = RealHistory(Game::MiniLoto);
    const std::string served = WithoutLineBreaks(FirstRecords(Game::MiniLoto, stored, 5));
    // The five characters after the five whole records are ignored, and the file is written with
    // CR LF after each record.
    ASSERT_TRUE(DownloadResultFile(nullptr, Game::MiniLoto, true, Serve(served + "00061")));
    EXPECT_EQ(askedUrl_, "url-5");
    EXPECT_EQ(Stored(Game::MiniLoto), FirstRecords(Game::MiniLoto, stored, 5));
}

TEST_F(ResultFilesTest, FullFileThatIsNotAheadOrNotRecordsChangesNothing) {
    const std::string stored = RealHistory(Game::Loto6);
    const std::string first3 = WithoutLineBreaks(FirstRecords(Game::Loto6, stored, 3));
    std::string withLetter = first3;
    // Offset 60 falls in the second record's field at offset 4.
    withLetter[60] = 'A';
    const struct {
        const char* name;
        std::string served;
        bool force;
    } cases[] = {
        {"as many records as stored", first3, false},
        {"empty download", "", true},
        {"shorter than one record, forced", first3.substr(0, 55), true},
        {"error page",
         "<HTML><HEAD><TITLE>404 Not Found</TITLE></HEAD><BODY>The requested URL was not "
         "found on this server.</BODY></HTML>",
         true},
        {"a letter in a record", withLetter, true},
        {"a draw missing", first3.substr(0, 56) + first3.substr(112) + first3.substr(112), true},
        {"not starting at draw 1", first3.substr(56), true},
    };
    const std::string old = FirstRecords(Game::Loto6, stored, 3);
    for (const auto& c : cases) {
        Store(Game::Loto6, old);
        Shared().drawCount[0] = 3;
        Shared().forceUpdate = c.force;
        EXPECT_FALSE(DownloadResultFile(nullptr, Game::Loto6, false, Serve(c.served))) << c.name;
        EXPECT_EQ(Stored(Game::Loto6), old) << c.name;
        EXPECT_FALSE(fs::exists(TwinPath(Game::Loto6))) << c.name;
    }
    EXPECT_TRUE(host_.Calls().empty());

    // A downloader that throws gives false rather than letting the exception through.
    auto throwing = [](const std::string&) -> std::string { throw std::runtime_error("down"); };
    EXPECT_FALSE(DownloadResultFile(nullptr, Game::Loto6, false, throwing));
}

// From draw 10000 on the four-digit draw field wraps round: 9999 is followed by 0000, 0001.
TEST_F(ResultFilesTest, FullFilePastDraw9999IsAccepted) {
    const std::string real = WithoutLineBreaks(RealHistory(Game::Numbers3));
    std::string served;
    for (int i = 0; i < 10005; ++i)
        served += FormatFixed(i + 1, 4) + real.substr((i % 7054) * 35 + 4, 31);
    Store(Game::Numbers3, "");
    ASSERT_TRUE(DownloadResultFile(nullptr, Game::Numbers3, false, Serve(served)));
    ReloadDrawTable(nullptr, Game::Numbers3);
    const DrawTable& table = Shared().drawTables[Index(Game::Numbers3)];
    ASSERT_EQ(Shared().drawCount[Index(Game::Numbers3)], 10005);
    // Row 0 is draw 10005, whose four-digit field reads 5.
    EXPECT_EQ(table[0][0], 5);     // draw 10005
    EXPECT_EQ(table[5][0], 0);     // draw 10000
    EXPECT_EQ(table[6][0], 9999);  // draw 9999

    // The wrap is no licence to restart: a second draw 1 after draw 1 stays refused.
    Store(Game::Numbers3, "");
    Shared().drawCount[Index(Game::Numbers3)] = 0;
    // Draws 1, 2, 3 followed by 1 again.
    const std::string restarted = served.substr(0, 35 * 3) + served.substr(0, 35);
    EXPECT_FALSE(DownloadResultFile(nullptr, Game::Numbers3, false, Serve(restarted)));
}

TEST_F(ResultFilesTest, ForceUpdateReplacesByAShorterFullFile) {
    const std::string stored = RealHistory(Game::Numbers4);
    Store(Game::Numbers4, stored);
    Shared().drawCount[Index(Game::Numbers4)] = 7054;
    Shared().forceUpdate = true;
    const std::string shorter = FirstRecords(Game::Numbers4, stored, 7000);
    // Force lets 7000 records replace 7054; without it a shorter file is refused.
    ASSERT_TRUE(DownloadResultFile(nullptr, Game::Numbers4, false, Serve(shorter)));
    EXPECT_EQ(Stored(Game::Numbers4), shorter);
}

TEST_F(ResultFilesTest, FailedReplacementShowsNotice108AndKeepsTheOldFile) {
    const std::string stored = RealHistory(Game::Numbers3);
    const std::string old = FirstRecords(Game::Numbers3, stored, 100);
    const struct {
        FileOp op;
        bool onTwin;
    } cases[] = {
        {FileOp::Create, true}, {FileOp::Write, true},   {FileOp::Flush, true},
        {FileOp::Rename, true}, {FileOp::Rename, false},
    };
    // Each case fails one step of the replacement: create, write, flush or rename of the twin, or
    // the rename onto the ResultFile.
    for (const auto& c : cases) {
        Store(Game::Numbers3, old);
        Shared().drawCount[Index(Game::Numbers3)] = 100;
        // Host calls and injected failures are cleared each round, so exactly one notice (108, 0)
        // is expected per failure.
        host_.Clear();
        FileOps::ClearFailures();
        FileOps::FailOn(c.op, c.onTwin ? TwinPath(Game::Numbers3) : ResultPath(Game::Numbers3));
        const std::string what = "op " + std::to_string(static_cast<int>(c.op));
        EXPECT_FALSE(DownloadResultFile(nullptr, Game::Numbers3, false, Serve(stored))) << what;
        EXPECT_EQ(Stored(Game::Numbers3), old) << what;
        EXPECT_FALSE(fs::exists(TwinPath(Game::Numbers3))) << what;
        EXPECT_EQ(host_.Notices(), (std::vector<std::pair<int, int>>{{108, 0}})) << what;
    }
}

TEST_F(ResultFilesTest, ReplacementStoppedByTerminationKeepsTheOldFile) {
    const std::string stored = RealHistory(Game::Numbers3);
    const std::string old = FirstRecords(Game::Numbers3, stored, 100);
    Store(Game::Numbers3, old);
    WriteFileBytes(TwinPath(Game::Numbers3), "left over");
    Shared().drawCount[Index(Game::Numbers3)] = 100;
    IdleWorker worker;
    worker.Terminate();
    // Stopped by termination, the replacement fails without a notice, and the twin left from
    // before is removed too.
    EXPECT_FALSE(DownloadResultFile(&worker, Game::Numbers3, false, Serve(stored)));
    EXPECT_EQ(Stored(Game::Numbers3), old);
    EXPECT_FALSE(fs::exists(TwinPath(Game::Numbers3)));
    EXPECT_TRUE(host_.Calls().empty());
}

// A replacement killed at any moment leaves the old or the new file, never none and never a
// mixture.
TEST_F(ResultFilesTest, ReplacementKilledMidwayLeavesTheOldOrTheNewFile) {
    const std::string stored = RealHistory(Game::Numbers3);
    const std::string shorter = FirstRecords(Game::Numbers3, stored, 7000);
    Store(Game::Numbers3, stored);
    Shared().forceUpdate = true;
    for (int round = 0; round < 12; ++round) {
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Replace back and forth until killed (bounded, should the parent go first); tell
            // the parent once the first replacement is done, so the kill lands in the loop.
            close(started[0]);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            bool flip = false;
            auto alternate = [&](const std::string&) {
                flip = !flip;
                return flip ? shorter : stored;
            };
            // Each call swaps between the 7000-record file and the full one, so the file changes
            // on every pass while the parent waits to kill.
            for (bool told = false; std::chrono::steady_clock::now() < end; told = true) {
                DownloadResultFile(nullptr, Game::Numbers3, false, alternate);
                // The first pass ends before the parent is told, so the kill never lands before
                // any replacement has happened.
                if (!told && write(started[1], "x", 1) != 1) _exit(1);
            }
            // _exit skips the exit handlers the forked copy inherited from the test process.
            _exit(0);
        }
        close(started[1]);
        char byte = 0;
        EXPECT_EQ(read(started[0], &byte, 1), 1);
        close(started[0]);
        // The delay grows by 700 microseconds a round, from 0 to 7.7 ms, to hit different points
        // in the write and rename.
        usleep(static_cast<useconds_t>(round * 700));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;
        const std::string now = Stored(Game::Numbers3);
        ASSERT_TRUE(now == stored || now == shorter)
            << "round " << round << ": " << now.size() << " bytes";
    }
}

// --- AppendResultRecord ---

TEST_F(ResultFilesTest, AppendAddsOneStoredRecordAndRaisesDrawCount) {
    const std::string stored = RealHistory(Game::Numbers4);
    const std::string old = FirstRecords(Game::Numbers4, stored, 20);
    Store(Game::Numbers4, old);
    WriteFileBytes(TwinPath(Game::Numbers4), "left over from a failure");
    Shared().drawCount[Index(Game::Numbers4)] = 20;
    // Record 21 starts at 20 * 36; the 34 bytes leave out its CR LF, which the append adds.
    const std::string record21 = stored.substr(20 * 36, 34);
    int detail = -1;
    ASSERT_TRUE(AppendResultRecord(Game::Numbers4, record21, &detail));
    EXPECT_EQ(Stored(Game::Numbers4), FirstRecords(Game::Numbers4, stored, 21));
    EXPECT_EQ(Shared().drawCount[Index(Game::Numbers4)], 21);
    EXPECT_FALSE(fs::exists(TwinPath(Game::Numbers4)));
    // detail is left untouched on success.
    EXPECT_EQ(detail, -1);
}

TEST_F(ResultFilesTest, FailedAppendReportsItsDetailAndKeepsTheOldFile) {
    const struct {
        Game game;
        FileOp op;
        bool onTwin;
        int detail;
    } cases[] = {
        {Game::Loto6, FileOp::Copy, false, 10},    {Game::Loto6, FileOp::Write, true, 10},
        {Game::Loto6, FileOp::Flush, true, 10},    {Game::Loto6, FileOp::Rename, false, 11},
        {Game::MiniLoto, FileOp::Write, true, 11}, {Game::MiniLoto, FileOp::Rename, true, 12},
        {Game::Numbers3, FileOp::Copy, true, 10},  {Game::Numbers3, FileOp::Rename, true, 11},
    };
    for (const auto& c : cases) {
        const std::string stored = RealHistory(c.game);
        const std::string old = FirstRecords(c.game, stored, 5);
        Store(c.game, old);
        Shared().drawCount[Index(c.game)] = 5;
        FileOps::ClearFailures();
        FileOps::FailOn(c.op, c.onTwin ? TwinPath(c.game) : ResultPath(c.game));
        const std::string what =
            std::string(GameName(c.game)) + " op " + std::to_string(static_cast<int>(c.op));
        int detail = 0;
        EXPECT_FALSE(AppendResultRecord(
            c.game, stored.substr(5u * StoredRecordLength(c.game), RecordLength(c.game)), &detail))
            << what;
        EXPECT_EQ(detail, c.detail) << what;
        EXPECT_EQ(Stored(c.game), old) << what;
        // A failed append leaves both the file and the draw count as they were, and reports only
        // through detail, never a host call.
        EXPECT_EQ(Shared().drawCount[Index(c.game)], 5) << what;
        EXPECT_FALSE(fs::exists(TwinPath(c.game))) << what;
    }
    EXPECT_TRUE(host_.Calls().empty());
}

// A last record without its CR LF, or cut short, is not counted by the reload; the append goes
// after the whole records, so every later reload reads the right draws.
TEST_F(ResultFilesTest, AppendAfterACutLastRecordKeepsEveryDrawInItsPlace) {
    const std::string stored = RealHistory(Game::Loto6);
    const std::string whole = FirstRecords(Game::Loto6, stored, 20);
    const std::string record21 = stored.substr(20 * 58, 56);
    const std::string record22 = stored.substr(21 * 58, 56);
    const struct {
        const char* name;
        std::string tail;
    } cases[] = {
        {"last record without CR LF", record21},
        {"last record cut short", record21.substr(0, 10)},
        {"a CR alone", "\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Store(Game::Loto6, whole + c.tail);
        ReloadDrawTable(nullptr, Game::Loto6);
        ASSERT_EQ(Shared().drawCount[0], 20);
        int detail = 0;
        // The reload counted 20 whole records, so record 21 is written at byte 20 * 58 = 1160 over
        // the partial tail rather than after it.
        ASSERT_TRUE(AppendResultRecord(Game::Loto6, record21, &detail));
        ASSERT_TRUE(AppendResultRecord(Game::Loto6, record22, &detail));
        EXPECT_EQ(Stored(Game::Loto6), FirstRecords(Game::Loto6, stored, 22));
        ReloadDrawTable(nullptr, Game::Loto6);
        const DrawTable& table = Shared().drawTables[0];
        ASSERT_EQ(table.size(), 22u);
        // Row 21 - i must hold draw i + 1.
        for (int i = 0; i < 22; ++i) ASSERT_EQ(table[21 - i][0], i + 1) << "row of draw " << i + 1;
    }

    // A file that holds fewer whole records than DrawCount says is not appended to.
    Store(Game::Loto6, FirstRecords(Game::Loto6, stored, 19));
    Shared().drawCount[0] = 20;
    int detail = 0;
    // With count 20 but only 19 whole records, the append would put record 21 in place 20.
    EXPECT_FALSE(AppendResultRecord(Game::Loto6, record21, &detail));
    EXPECT_EQ(detail, 10);
    EXPECT_EQ(Stored(Game::Loto6), FirstRecords(Game::Loto6, stored, 19));
    EXPECT_EQ(Shared().drawCount[0], 20);
}

TEST_F(ResultFilesTest, AppendRefusesAMissingFileAndARecordOfAnotherLength) {
    int detail = 0;
    // Missing file: detail 11, and the append does not create it.
    EXPECT_FALSE(AppendResultRecord(Game::MiniLoto, std::string(40, '0'), &detail));
    EXPECT_EQ(detail, 11);
    EXPECT_FALSE(fs::exists(ResultPath(Game::MiniLoto)));

    const std::string old = FirstRecords(Game::Numbers3, RealHistory(Game::Numbers3), 2);
    Store(Game::Numbers3, old);
    // Numbers3 records are 35 bytes, so 34 and 36 are both refused with detail 10 and the file is
    // unchanged.
    for (const std::string& record : {std::string(34, '0'), std::string(36, '0')}) {
        detail = 0;
        EXPECT_FALSE(AppendResultRecord(Game::Numbers3, record, &detail));
        EXPECT_EQ(detail, 10);
        EXPECT_EQ(Stored(Game::Numbers3), old);
    }
}

// --- Through symbolic links ---

// A ResultFile that is a link onto another folder is replaced there: the full-file step and
// the append write the twin beside the file the link leads to, and the link stays. An append
// to a dangling link fails as one to a missing file does; the full-file step creates the file.
TEST_F(ResultFilesTest, ReplacementAndAppendGoThroughLinksAndKeepThem) {
    const Game game = Game::Loto6;
    const std::string stored = RealHistory(game);
    const std::string old = FirstRecords(game, stored, 5);
    const std::string six = FirstRecords(game, stored, 6);
    const std::string full = FirstRecords(game, stored, 8);
    for (const testing::LinkCase& link : testing::kLinkCases) {
        for (const bool append : {false, true}) {
            SCOPED_TRACE(std::string(link.name) + (append ? ", append" : ", full file"));
            testing::TempDir elsewhere;
            const fs::path file =
                testing::MakeLink(link.kind, ResultPath(game), elsewhere.path(), "lot6", old);
            const auto links = testing::LinkTexts(ResultPath(game));
            Shared().drawCount[Index(game)] = 5;
            host_.Clear();
            const bool dangling = link.kind == testing::LinkKind::Dangling;

            int detail = -1;
            // Record 6 of the history, at byte 5 * 58, without its CR LF.
            const bool done =
                append ? AppendResultRecord(game, six.substr(5 * 58, 56), &detail)
                       : DownloadResultFile(nullptr, game, false, Serve(WithoutLineBreaks(full)));
            // Only an append through a dangling link fails, with detail 10; the full-file step
            // creates the target.
            EXPECT_EQ(done, !(append && dangling));
            EXPECT_EQ(testing::LinkTexts(ResultPath(game)), links);
            if (append && dangling) {
                EXPECT_EQ(detail, 10);
                EXPECT_FALSE(fs::exists(file));
            } else {
                EXPECT_EQ(ReadFileBytes(file), append ? six : full);
            }
            // The data folder keeps only the link: no twin or copy is left beside it.
            EXPECT_EQ(testing::Names(dataDir_.path()),
                      std::vector<std::string>{ResultFileName(game)});
            std::vector<std::string> there;
            if (link.kind == testing::LinkKind::Chain) there.push_back("hop");
            if (!(append && dangling)) there.push_back("lot6");
            EXPECT_EQ(testing::Names(elsewhere.path()), there);
            EXPECT_TRUE(host_.Notices().empty());
            fs::remove(ResultPath(game));
        }
    }
}

// --- TableBusy ---

TEST_F(ResultFilesTest, WorkerWaitsInSecondStepsWhileTheExportHoldsTheFlag) {
    ASSERT_TRUE(TryTakeTableBusy(Game::MiniLoto));   // the export writes
    EXPECT_FALSE(TryTakeTableBusy(Game::MiniLoto));  // a second holder is refused at once
    std::vector<int> sleeps;
    // Each refusal calls the sleeper with 1000 ms; releasing after the third sleep ends the wait
    // with exactly three sleeps and the flag taken.
    TakeTableBusyWaiting(Game::MiniLoto, [&](int ms) {
        sleeps.push_back(ms);
        if (sleeps.size() == 3) ReleaseTableBusy(Game::MiniLoto);  // the export ends
    });
    EXPECT_EQ(sleeps, (std::vector<int>{1000, 1000, 1000}));
    EXPECT_TRUE(Shared().tableBusy[Index(Game::MiniLoto)].Held());  // now the worker's
    EXPECT_FALSE(TryTakeTableBusy(Game::MiniLoto));
    // The flag is kept per game, so holding MiniLoto does not block LOTO6.
    EXPECT_TRUE(TryTakeTableBusy(Game::Loto6));  // other games are not held up
    ReleaseTableBusy(Game::MiniLoto);
    EXPECT_TRUE(TryTakeTableBusy(Game::MiniLoto));
}

}  // namespace
}  // namespace tivoran
