// Whole check cycles against the loopback maker servers, with a recording host in place of the
// window. Main-thread steps run inline on the worker (no runner installed) unless a test
// installs a runner of its own.
#include "pallimo/check/check_thread.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <regex>
#include <thread>

#include "pallimo/check/check_errors.h"
#include "pallimo/check/download.h"
#include "pallimo/check/record_layout.h"
#include "pallimo/check/shared_state.h"
#include "pallimo/check/sister_data_files.h"
#include "pallimo/check/tests/recording_host.h"
#include "pallimo/check/version_notice_texts.h"
#include "platform/file_ops.h"
#include "platform/http.h"
#include "platform/registry.h"
#include "testing/file_links.h"
#include "testing/servers/bank_site.h"
#include "testing/servers/download_pages.h"
#include "testing/servers/maker_site.h"
#include "testing/test_profile.h"
#include "testing/wait_until.h"

// The files and folders this process flushes to disk while a test records them: fsync and
// fdatasync stand in for the C library's and make the same system calls.
namespace {
std::mutex g_flushLock;
std::vector<std::string>* g_flushes = nullptr;

void RecordFlush(int fd) {
    std::lock_guard lock(g_flushLock);
    if (g_flushes == nullptr) return;
    std::error_code ec;
    g_flushes->push_back(std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec));
}
}  // namespace

extern "C" int fsync(int fd) {
    RecordFlush(fd);
    return static_cast<int>(::syscall(SYS_fsync, fd));
}
extern "C" int fdatasync(int fd) {
    RecordFlush(fd);
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

namespace tivoran {
namespace {

using testing::HostCall;
using testing::MakerGame;
using testing::MakerSite;
using testing::RecordingHost;

constexpr int kScrollBar = 17;
const std::string kCheckingCaption = "Tivoran　【最新DATAチェック中】";

// A cycle that replaces every game and then appends to each: every twin in `folder` flushed, then
// the folder, once for each of the two steps.
std::vector<std::string> TwoStepsOfFlushes(const std::string& folder) {
    std::vector<std::string> step;
    for (Game game : kAllGames) step.push_back(folder + "/" + TwinFileName(game));
    step.push_back(folder);
    std::vector<std::string> both = step;
    both.insert(both.end(), step.begin(), step.end());
    return both;
}

bool IsCall(const HostCall& call, const std::string& method, std::vector<std::string> args) {
    return call.method == method && call.args == args;
}

using testing::WaitUntil;

class CheckCycleTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { platform::InitHttp(); }

    void SetUp() override {
        ResetSharedState();
        platform::FileOps::ClearFailures();
        platform::SetMainThreadRunner(nullptr);
        SetDownloadTimeoutForTesting(2000);
        SetTableBusySleep([this](int ms) {
            sleeps.push_back(ms);
            if (onSleep) onSleep();
        });

        const std::string conf = confDir.dir() + "tivoran.conf";
        testing::WriteMakerConf(conf, site);
        setenv("TIVORAN_CONF", conf.c_str(), 1);

        Prepare();
    }

    // The shared state of a resident pallimo whose tables were loaded by earlier cycles, with
    // local files as far as the servers.
    void Prepare() {
        SharedState& shared = Shared();
        shared.dataDir = data.dir();
        shared.appDir = confDir.dir();
        shared.scrollBarWidth = kScrollBar;
        shared.balloonsAvailable = true;
        shared.settings.mod = true;
        shared.settings.msg = true;
        shared.settings.snd = true;
        shared.settings.setWav("ding.wav");
        for (Game game : kAllGames) Behind(game, 0);
    }

    void TearDown() override {
        SetHost(nullptr);
        platform::SetMainThreadRunner(nullptr);
        platform::FileOps::ClearFailures();
        SetTableBusySleep({});
        SetDownloadTimeoutForTesting(0);
        unsetenv("TIVORAN_CONF");
    }

    // The first `count` records of the game's history as the local ResultFile.
    void WriteLocal(Game game, int count) {
        std::string bytes;
        for (int i = 0; i < count; ++i) bytes += site.Record(MakerGame(Index(game)), i) + "\r\n";
        testing::WriteFileBytes(LocalPath(game), bytes);
    }
    std::string LocalPath(Game game) const { return data.dir() + ResultFileName(game); }

    // The local file of `game` is `behind` draws behind the servers.
    void Behind(Game game, int behind) {
        const int count = site.TotalDraws(MakerGame(Index(game))) - behind;
        WriteLocal(game, count);
        Shared().drawCount[Index(game)] = count;
    }

    // The files and folders that one cycle flushes to disk, in order.
    std::vector<std::string> FlushesOfOneCycle() {
        std::vector<std::string> flushes;
        {
            std::lock_guard lock(g_flushLock);
            g_flushes = &flushes;
        }
        RunCycle();
        std::lock_guard lock(g_flushLock);
        g_flushes = nullptr;
        return flushes;
    }

    // One cycle, as the main window starts it, waited for. `hook` sees every host call and may
    // ask the thread to terminate.
    void RunCycle(std::function<void(const HostCall&, CheckThread&)> hook = {}) {
        Shared().checkRunning = true;
        CheckThread thread(true);
        host.onCall = [&](const HostCall& call) {
            if (hook) hook(call, thread);
        };
        Shared().checkThreadInstance = &thread;
        thread.Resume();
        thread.WaitFor();
        host.onCall = nullptr;
    }

    // The maker's files one draw behind the real history, the bank's pages at its newest draw,
    // the local files three behind: a check takes every game from both sites.
    std::unique_ptr<testing::BankSite> BankAheadOfTheMaker() {
        auto bank = std::make_unique<testing::BankSite>();
        site.SetBankEntryPages(bank->EntryUrls());
        for (Game game : kAllGames) {
            site.SetDrawsBehind(MakerGame(Index(game)), 1);
            Behind(game, 3);
        }
        return bank;
    }

    int EndSteps() const { return host.CountOf("SetCheckButtonImage"); }
    int ScriptRequests(bool mainServer) {
        auto& server = mainServer ? site.main() : site.mirror();
        int count = 0;
        for (const auto& r : server.Requests())
            if (r.path.find("url.cgi") != std::string::npos) ++count;
        return count;
    }
    int FullFileRequests(bool mainServer) {
        auto& server = mainServer ? site.main() : site.mirror();
        int count = 0;
        for (int g = 0; g < 4; ++g)
            count += server.RequestCount(MakerSite::FullFileRoute(MakerGame(g), !mainServer));
        return count;
    }

    testing::TempDir data, confDir;
    MakerSite site;
    RecordingHost host;
    testing::ScopedHost scopedHost{&host};
    std::vector<int> sleeps;
    std::function<void()> onSleep;
};

TEST_F(CheckCycleTest, InitialLoadOnlyLoadsTheFourTables) {
    SharedState& shared = Shared();
    shared.initialLoad = true;
    for (auto& count : shared.drawCount) count = 0;
    WriteLocal(Game::Numbers3, 5);

    RunCycle();

    EXPECT_TRUE(site.mirror().Requests().empty());
    EXPECT_TRUE(site.main().Requests().empty());
    std::vector<HostCall> expected;
    for (Game game : kAllGames) {
        const int count = game == Game::Numbers3 ? 5 : site.TotalDraws(MakerGame(Index(game)));
        expected.push_back({"SetGridVisible", {GameName(game), "false"}});
        expected.push_back({"ResetGridRows", {GameName(game), std::to_string(count + 1)}});
        expected.push_back({"SetGridVisible", {GameName(game), "true"}});
        EXPECT_EQ(shared.drawCount[Index(game)], count);
        EXPECT_EQ(shared.drawTables[Index(game)].size(), static_cast<std::size_t>(count));
    }
    expected.push_back({"SetPage", {"553", "552", "0"}});
    expected.push_back({"SetCaption", {"Tivoran"}});
    expected.push_back({"SetCheckButtonImage", {"1"}});
    expected.push_back({"SetCheckMenuEnabled", {"true"}});
    EXPECT_EQ(host.Calls(), expected);
    EXPECT_EQ(shared.drawTables[Index(Game::Numbers3)][0][0], 5);  // newest first
    EXPECT_FALSE(shared.initialLoad);
    EXPECT_FALSE(shared.checkRunning);
    EXPECT_EQ(shared.checkThreadInstance.load(), nullptr);
}

TEST_F(CheckCycleTest, NewDrawsAreFetchedReloadedAndAnnounced) {
    SharedState& shared = Shared();
    shared.checkMode = 1;
    Behind(Game::Loto6, 10);
    Behind(Game::Numbers3, 3);

    RunCycle();

    // Start: tray and caption; then the mirror's table and LatestInfo, the even entries.
    const std::vector<HostCall> calls = host.Calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_TRUE(IsCall(calls[0], "SetTrayHint", {"Tivoran\n [通常モード]\n (最新DATAチェック中)"}));
    EXPECT_TRUE(IsCall(calls[1], "SetTrayIcon", {"Busy"}));
    EXPECT_TRUE(IsCall(calls[2], "SetCaption", {kCheckingCaption}));
    EXPECT_EQ(ScriptRequests(false), 1);
    EXPECT_EQ(ScriptRequests(true), 0);
    EXPECT_EQ(site.mirror().RequestCount(MakerSite::LatestInfoRoute()), 1);
    EXPECT_EQ(FullFileRequests(false), 2);
    EXPECT_EQ(FullFileRequests(true), 0);

    for (Game game : {Game::Loto6, Game::Numbers3}) {
        const int total = site.TotalDraws(MakerGame(Index(game)));
        EXPECT_EQ(shared.drawCount[Index(game)], total);
        EXPECT_EQ(shared.drawTables[Index(game)].size(), static_cast<std::size_t>(total));
        EXPECT_EQ(platform::FileOps::Size(LocalPath(game)),
                  static_cast<std::int64_t>(total) * StoredRecordLength(game));
    }
    // Only the changed games are reloaded.
    EXPECT_EQ(host.CountOf("SetGridVisible"), 4);
    EXPECT_TRUE(shared.drawTables[Index(Game::MiniLoto)].empty());

    EXPECT_EQ(host.LastArgs("PlaySound"), std::vector<std::string>{"ding.wav"});
    ASSERT_EQ(host.CountOf("ShowBalloon"), 1);
    EXPECT_TRUE(
        std::regex_match(host.LastArgs("ShowBalloon")[0],
                         std::regex("LOTO6 が更新されました\nNumbers3 が更新されました\n "
                                    "\\[\\d{4}/\\d{2}/\\d{2}( \\d{1,2}:\\d{2}:\\d{2})?\\]")));
    EXPECT_TRUE(host.Notices().empty());
    EXPECT_TRUE(shared.newDataAlert);

    // End: the first changed game's page, the tray animates.
    EXPECT_EQ(host.LastArgs("SetPage"), (std::vector<std::string>{"553", "552", "0"}));
    EXPECT_EQ(host.LastArgs("SetCaption"),
              std::vector<std::string>{"Tivoran　【LOTO6 が更新されました】"});
    EXPECT_EQ(host.CountOf("UpdateCheckMode"), 1);
    EXPECT_EQ(host.LastArgs("SetTrayHint"),
              std::vector<std::string>{"Tivoran\n [通常モード]\n (待機中)"});
    EXPECT_EQ(host.LastArgs("SetTrayAnimate"), std::vector<std::string>{"true"});
    EXPECT_EQ(host.CountOf("ShowMainWindow"), 0);
    EXPECT_EQ(EndSteps(), 1);
    EXPECT_FALSE(shared.checkRunning);

    // The next cycle keeps the UrlTable and finds nothing new, but the unacknowledged alert
    // stops the animation while checking and starts it again at the end.
    host.Clear();
    RunCycle();
    EXPECT_EQ(ScriptRequests(false), 1);
    EXPECT_EQ(FullFileRequests(false), 2);
    EXPECT_EQ(host.CountOf("PlaySound"), 0);
    EXPECT_EQ(host.CountOf("ShowBalloon"), 0);
    EXPECT_TRUE(IsCall(host.Calls()[0], "SetTrayAnimate", {"false"}));
    EXPECT_EQ(host.LastArgs("SetTrayAnimate"), std::vector<std::string>{"true"});
    EXPECT_EQ(host.CountOf("SetPage"), 0);
    EXPECT_EQ(host.LastArgs("SetCaption"), std::vector<std::string>{"Tivoran"});
}

TEST_F(CheckCycleTest, DrawCountAfterReplacementIsWhatTheFileHolds) {
    // LatestInfo announces more LOTO6 draws than the FullResultFile carries.
    const int total = site.TotalDraws(testing::kLoto6);
    Behind(Game::Loto6, 10);
    std::string info = site.LatestInfoText();
    info.replace(testing::kLoto6Latest - 1, 4, std::to_string(total + 5));
    site.SetLatestInfoText(0, info);

    int countAtReload = -1;
    RunCycle([&](const HostCall& call, CheckThread&) {
        if (IsCall(call, "SetGridVisible", {"LOTO6", "false"}))
            countAtReload = Shared().drawCount[0];
    });
    EXPECT_EQ(countAtReload, total);
    EXPECT_TRUE(Shared().updated[0]);
}

TEST_F(CheckCycleTest, NoConnectionIsShownOncePerRunWhenResident) {
    site.SetUrlTablePage(false, "<HTML>down</HTML>");
    site.SetUrlTablePage(true, "<HTML><BODY>maintenance</BODY></HTML>");
    SharedState& shared = Shared();

    RunCycle();
    EXPECT_EQ(host.Notices(), (std::vector<std::pair<int, int>>{{106, 0}}));
    EXPECT_EQ(ScriptRequests(false), 1);
    EXPECT_EQ(ScriptRequests(true), 1);
    EXPECT_EQ(EndSteps(), 1);
    EXPECT_FALSE(shared.urlTableLoaded);
    EXPECT_FALSE(shared.checkRunning);
    EXPECT_EQ(site.mirror().RequestCount(MakerSite::LatestInfoRoute()), 0);

    // The next cycle asks both servers again, silently.
    RunCycle();
    EXPECT_EQ(host.Notices().size(), 1u);
    EXPECT_EQ(ScriptRequests(false), 2);
    EXPECT_EQ(ScriptRequests(true), 2);
    EXPECT_EQ(EndSteps(), 2);

    // Once a server answers the table is kept for the run.
    site.ClearOverrides();
    RunCycle();
    EXPECT_TRUE(shared.urlTableLoaded);
    RunCycle();
    EXPECT_EQ(ScriptRequests(false), 3);
    EXPECT_EQ(host.Notices().size(), 1u);
}

TEST_F(CheckCycleTest, NoConnectionIsShownEveryTimeWhenNotResident) {
    Shared().settings.mod = false;
    site.mirror().SetRefusing(true);
    site.main().SetRefusing(true);
    RunCycle();
    RunCycle();
    EXPECT_EQ(host.Notices(), (std::vector<std::pair<int, int>>{{106, 0}, {106, 0}}));
    EXPECT_FALSE(Shared().connErrorShown);
    EXPECT_EQ(EndSteps(), 2);
    // Not resident: the tray is never touched.
    EXPECT_EQ(host.CountOf("SetTrayHint"), 0);
    EXPECT_EQ(host.CountOf("SetTrayIcon"), 0);
}

TEST_F(CheckCycleTest, MirrorFailingMainServerAnswers) {
    site.SetUrlTablePage(false, "<HTML><BODY>HTTP://wrong</BODY></HTML>");
    Behind(Game::MiniLoto, 2);
    RunCycle();
    EXPECT_EQ(ScriptRequests(false), 1);
    EXPECT_EQ(ScriptRequests(true), 1);
    EXPECT_EQ(Shared().urlTable.Entry(3), site.UrlEntries()[3]);
    EXPECT_TRUE(Shared().updated[Index(Game::MiniLoto)]);
    EXPECT_TRUE(host.Notices().empty());
    RunCycle();
    EXPECT_EQ(ScriptRequests(false) + ScriptRequests(true), 2);
}

TEST_F(CheckCycleTest, LatestInfoFromSecondEntryUsesTheOddEntries) {
    site.SetLatestInfoText(0, "X" + site.LatestInfoText().substr(1));
    Behind(Game::Numbers4, 4);
    RunCycle();
    EXPECT_EQ(site.mirror().RequestCount(MakerSite::LatestInfoRoute()), 1);
    EXPECT_EQ(site.main().RequestCount(MakerSite::LatestInfoRoute()), 1);
    EXPECT_EQ(FullFileRequests(false), 0);
    EXPECT_EQ(site.main().RequestCount(MakerSite::FullFileRoute(testing::kNumbers4, false)), 1);
    EXPECT_EQ(Shared().drawCount[Index(Game::Numbers4)], site.TotalDraws(testing::kNumbers4));
    EXPECT_EQ(host.LastArgs("SetCaption"),
              std::vector<std::string>{"Tivoran　【Numbers4 が更新されました】"});
}

TEST_F(CheckCycleTest, NoUsableLatestInfoEndsWithNoConnection) {
    site.SetLatestInfoText(0, "");
    site.SetLatestInfoText(1, " 123");
    Behind(Game::Loto6, 1);
    RunCycle();
    EXPECT_EQ(host.Notices(), (std::vector<std::pair<int, int>>{{106, 0}}));
    EXPECT_EQ(FullFileRequests(false) + FullFileRequests(true), 0);
    EXPECT_EQ(EndSteps(), 1);
    // The table itself was fine: it is kept.
    EXPECT_TRUE(Shared().urlTableLoaded);
}

TEST_F(CheckCycleTest, ForceUpdateFetchesEveryGameAndIsClearedAtTheEnd) {
    SharedState& shared = Shared();
    shared.forceUpdate = true;
    RunCycle();
    EXPECT_TRUE(
        IsCall(host.CallsOf("SetCaption")[0], "SetCaption", {"Tivoran　【強制DATA更新中】"}));
    EXPECT_EQ(FullFileRequests(false), 4);
    for (Game game : kAllGames) EXPECT_TRUE(shared.updated[Index(game)]);
    EXPECT_EQ(host.LastArgs("SetCaption"),
              std::vector<std::string>{"Tivoran　【LOTO6 が更新されました】"});
    EXPECT_FALSE(shared.forceUpdate);
}

TEST_F(CheckCycleTest, ForcedCycleThatEndsEarlyStaysForced) {
    SharedState& shared = Shared();
    shared.forceUpdate = true;
    RunCycle([](const HostCall& call, CheckThread& thread) {
        if (call.method == "SetCaption") thread.Terminate();
    });
    EXPECT_TRUE(shared.forceUpdate);
    site.mirror().SetRefusing(true);
    site.main().SetRefusing(true);
    RunCycle();
    EXPECT_TRUE(shared.forceUpdate);
}

TEST_F(CheckCycleTest, UnreadableResultFileEndsTheCycleWithItsGridHidden) {
    SharedState& shared = Shared();
    Behind(Game::Loto6, 1);
    Behind(Game::MiniLoto, 1);
    platform::FileOps::FailOn(platform::FileOp::Read, LocalPath(Game::Loto6));
    RunCycle();
    EXPECT_EQ(host.Notices(), (std::vector<std::pair<int, int>>{{113, 0}}));
    EXPECT_EQ(host.CallsOf("SetGridVisible"),
              (std::vector<HostCall>{{"SetGridVisible", {"LOTO6", "false"}}}));
    EXPECT_EQ(host.CountOf("PlaySound"), 0);
    EXPECT_EQ(host.CountOf("ShowBalloon"), 0);
    EXPECT_FALSE(shared.newDataAlert);
    EXPECT_EQ(EndSteps(), 1);
    EXPECT_FALSE(shared.checkRunning);
    EXPECT_FALSE(shared.tableBusy[0].Held());
    EXPECT_TRUE(shared.drawTables[Index(Game::MiniLoto)].empty());
}

// The start's load with a FIFO in place of a ResultFile: the cycle reports the file unreadable
// and ends, where an ordinary open would wait for a writer for ever.
TEST_F(CheckCycleTest, FifoInPlaceOfAResultFileEndsTheStartsLoadAsUnreadable) {
    SharedState& shared = Shared();
    shared.initialLoad = true;
    std::filesystem::remove(LocalPath(Game::MiniLoto));
    ASSERT_EQ(::mkfifo(LocalPath(Game::MiniLoto).c_str(), 0600), 0);
    RunCycle();
    EXPECT_EQ(host.Notices(), (std::vector<std::pair<int, int>>{{113, 0}}));
    EXPECT_EQ(EndSteps(), 1);
    EXPECT_FALSE(shared.checkRunning);
    EXPECT_FALSE(shared.tableBusy[Index(Game::MiniLoto)].Held());
}

TEST_F(CheckCycleTest, ReloadWaitsForTheCsvExportInSteps) {
    Behind(Game::MiniLoto, 1);
    SharedState& shared = Shared();
    ASSERT_TRUE(shared.tableBusy[1].TryTake());  // the export writes MiniLOTO
    onSleep = [&] {
        if (sleeps.size() == 3) shared.tableBusy[1].Release();
    };
    RunCycle();
    EXPECT_EQ(sleeps, (std::vector<int>{1000, 1000, 1000}));
    EXPECT_EQ(shared.drawTables[1].size(),
              static_cast<std::size_t>(site.TotalDraws(testing::kMiniLoto)));
    EXPECT_FALSE(shared.tableBusy[1].Held());
}

// Terminations at host calls: the cycle ends there with exactly one end step and nothing
// announced or exported.
TEST_F(CheckCycleTest, TerminationEndsTheCycleAtEachStep) {
    const struct {
        const char* name;
        HostCall at;
        int fullFileRequests;
        int gridCalls;
    } cases[] = {
        {"at the start", {"SetCaption", {kCheckingCaption}}, 0, 0},
        // The reload stops reading; the grid is shown, MiniLOTO is not reloaded.
        {"during the first reload", {"SetGridVisible", {"LOTO6", "false"}}, 2, 2},
        {"after the first reload", {"SetGridVisible", {"LOTO6", "true"}}, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetSharedState();
        Prepare();
        SharedState& shared = Shared();
        site.mirror().ClearRequests();
        Behind(Game::Loto6, 5);
        Behind(Game::MiniLoto, 5);
        host.Clear();
        RunCycle([&](const HostCall& call, CheckThread& thread) {
            if (call == c.at) thread.Terminate();
        });
        EXPECT_EQ(FullFileRequests(false), c.fullFileRequests);
        EXPECT_EQ(host.CountOf("SetGridVisible"), c.gridCalls);
        EXPECT_EQ(host.CountOf("PlaySound"), 0);
        EXPECT_EQ(host.CountOf("ShowBalloon"), 0);
        EXPECT_TRUE(host.Notices().empty());
        EXPECT_FALSE(shared.newDataAlert);
        EXPECT_EQ(EndSteps(), 1);
        EXPECT_FALSE(shared.checkRunning);
        EXPECT_FALSE(shared.tableBusy[0].Held());
    }
}

// Terminations while a download is under way: the servers stall the chosen route long enough
// for the test to ask the worker to stop.
TEST_F(CheckCycleTest, TerminationDuringDownloadsEndsWithoutNotice) {
    using testing::Fault;
    site.mirror().SetStallTime(std::chrono::milliseconds(300));
    site.main().SetStallTime(std::chrono::milliseconds(300));
    Behind(Game::Loto6, 5);
    Behind(Game::MiniLoto, 5);
    const std::string mini = MakerSite::FullFileRoute(testing::kMiniLoto, true);
    const struct {
        const char* name;
        std::string stalledRoute;
        bool urlTableLoaded;
        bool loto6Updated;
    } cases[] = {
        // A URL-table reply cut off by the stop is no missing connection.
        {"URL table", site.MirrorScriptRoute(), false, false},
        {"LatestInfo", MakerSite::LatestInfoRoute(), true, false},
        // After LOTO6 was replaced, during MiniLOTO's file: nothing is reloaded.
        {"second full file", mini, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shared().urlTableLoaded = false;
        Behind(Game::Loto6, 5);
        site.mirror().SetFault(c.stalledRoute, Fault::Stall);
        site.main().SetFault(c.stalledRoute == site.MirrorScriptRoute()
                                 ? MakerSite::MainScriptRoute()
                                 : c.stalledRoute,
                             Fault::Stall);
        site.mirror().ClearRequests();
        host.Clear();
        const std::string path = c.stalledRoute.substr(0, c.stalledRoute.find('?'));

        Shared().checkRunning = true;
        CheckThread thread(true);
        thread.Resume();
        EXPECT_TRUE(WaitUntil([&] { return site.mirror().RequestCount(path) > 0; }));
        thread.Terminate();
        thread.WaitFor();
        site.mirror().SetFault(c.stalledRoute, Fault::None);
        site.main().SetFault(c.stalledRoute, Fault::None);
        site.main().SetFault(MakerSite::MainScriptRoute(), Fault::None);

        EXPECT_TRUE(host.Notices().empty());
        EXPECT_EQ(Shared().urlTableLoaded, c.urlTableLoaded);
        EXPECT_EQ(Shared().updated[0], c.loto6Updated);
        EXPECT_EQ(host.CountOf("SetGridVisible"), 0);
        EXPECT_EQ(host.CountOf("PlaySound"), 0);
        EXPECT_EQ(EndSteps(), 1);
        EXPECT_FALSE(Shared().checkRunning);
    }
}

TEST_F(CheckCycleTest, NoticeWindowWhenNoBalloonAndNothingWhenNotResident) {
    SharedState& shared = Shared();
    shared.balloonsAvailable = false;
    Behind(Game::MiniLoto, 1);
    Behind(Game::Numbers4, 1);
    RunCycle();
    EXPECT_EQ(host.Notices(), (std::vector<std::pair<int, int>>{{102, 0}}));
    EXPECT_EQ(host.LastArgs("SetCaption"),
              std::vector<std::string>{"Tivoran　【MiniLOTO が更新されました】"});
    EXPECT_EQ(host.LastArgs("SetPage"), (std::vector<std::string>{"450", "449", "1"}));

    // Not resident: the sound plays, but no alert, balloon, notice or tray change.
    ResetSharedState();
    Prepare();
    shared.settings.mod = false;
    shared.settings.setWav("");
    Behind(Game::Numbers4, 1);
    Behind(Game::Numbers3, 1);
    host.Clear();
    RunCycle();
    EXPECT_EQ(host.LastArgs("PlaySound"), std::vector<std::string>{""});
    EXPECT_FALSE(shared.newDataAlert);
    EXPECT_TRUE(host.Notices().empty());
    EXPECT_EQ(host.CountOf("ShowBalloon"), 0);
    EXPECT_EQ(
        host.CountOf("SetTrayHint") + host.CountOf("SetTrayIcon") + host.CountOf("SetTrayAnimate"),
        0);
    EXPECT_EQ(host.LastArgs("SetCaption"),
              std::vector<std::string>{"Tivoran　【Numbers が更新されました】"});
}

// Every sister program installed with an old data file and every option set; Brisolde's folder
// is named by its "dir" in a private hive, the others' lie in MakerDir.
class InstalledSisters {
  public:
    static inline const std::string kOldBytes = "old data\r\n";

    explicit InstalledSisters(const testing::TempDir& root) : root_(root.dir()) {
        Shared().makerDir = root_ + "maker/";
        for (int k = 1; k <= 5; ++k) {
            testing::WriteFileBytes(DataFile(k), kOldBytes);
            for (int option = 0; option < 3; ++option) Shared().settings.feed[k][option] = true;
        }
        platform::RegistryStore().Write(std::string(platform::kMakerKey) + "\\BRISOLDE", "dir",
                                        BrisoldeDir());
    }
    std::string DataFile(int sisterIndex) const {
        const SisterDataFile& file = *FindSisterDataFile(sisterIndex);
        const std::string dir = sisterIndex == kBrisolde
                                    ? BrisoldeDir() + "/"
                                    : Shared().makerDir + file.productKey + "/";
        return dir + file.dataFile;
    }

  private:
    std::string BrisoldeDir() const { return root_ + "Brisolde for Numbers4"; }
    testing::ScopedProfile profile_;
    std::string root_;
};

TEST_F(CheckCycleTest, NewDataRewritesAndStartsTheSistersOfTheChangedGames) {
    const InstalledSisters sisters(confDir);
    Behind(Game::Loto6, 4);
    Behind(Game::Numbers4, 1);
    Shared().settings.feed[kBrisolde][1] = false;  // Brisolde: data file and "-c" only

    RunCycle();

    // Carvelle has LOTO6's whole history, Quastrel and Brisolde Numbers4's.
    for (int k : {kCarvelle, kQuastrel, kBrisolde}) {
        const SisterDataFile& file = *FindSisterDataFile(k);
        const std::string written = testing::ReadFileBytes(sisters.DataFile(k));
        const auto draws = static_cast<std::size_t>(site.TotalDraws(MakerGame(Index(file.game))));
        EXPECT_EQ(written.size(), draws * static_cast<std::size_t>(SisterLineLength(file)))
            << file.dataFile;
        EXPECT_EQ(written.substr(0, 4), "0001") << file.dataFile;
    }
    for (int k : {kFerrowind, kDembrey})
        EXPECT_EQ(testing::ReadFileBytes(sisters.DataFile(k)), InstalledSisters::kOldBytes);

    // After the announcement and before the end step, in the order of the games.
    std::vector<std::string> order;
    for (const HostCall& call : host.Calls()) {
        if (call.method == "ShowBalloon" || call.method == "SetCheckButtonImage")
            order.push_back(call.method);
        else if (call.method == "LaunchTarget")
            order.push_back(call.args[0] + " " + call.args[1]);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"ShowBalloon", "2 ", "2 -c", "5 ", "5 -c", "4 -c",
                                               "SetCheckButtonImage"}));
    EXPECT_TRUE(host.Notices().empty());
}

// A cycle that ends before its tables are whole feeds nothing: the data files stay and no
// program starts.
TEST_F(CheckCycleTest, CycleEndedEarlyFeedsNoSister) {
    const InstalledSisters sisters(confDir);
    const struct {
        const char* name;
        std::function<void(const HostCall&, CheckThread&)> hook;
        bool unreadable;
    } cases[] = {
        {"terminated during the reload",
         [](const HostCall& call, CheckThread& thread) {
             if (IsCall(call, "SetGridVisible", {"LOTO6", "false"})) thread.Terminate();
         },
         false},
        {"ResultFile unreadable", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.Clear();
        Behind(Game::Loto6, 2);
        platform::FileOps::ClearFailures();
        if (c.unreadable) platform::FileOps::FailOn(platform::FileOp::Read, LocalPath(Game::Loto6));
        RunCycle(c.hook);
        EXPECT_EQ(host.CountOf("LaunchTarget"), 0);
        EXPECT_EQ(testing::ReadFileBytes(sisters.DataFile(kCarvelle)), InstalledSisters::kOldBytes);
        EXPECT_EQ(EndSteps(), 1);
        EXPECT_FALSE(Shared().checkRunning);
    }
}

TEST_F(CheckCycleTest, AlertWithDkgBringsTheWindowUp) {
    SharedState& shared = Shared();
    shared.settings.dkg = true;
    shared.settings.snd = false;
    shared.newDataAlert = true;  // not yet acknowledged
    RunCycle();
    EXPECT_EQ(host.CountOf("PlaySound"), 0);
    EXPECT_EQ(host.LastArgs("SetTrayMenuVisible"), std::vector<std::string>{"false"});
    EXPECT_EQ(host.CountOf("ShowMainWindow"), 1);
    EXPECT_EQ(host.CountOf("SetTrayIcon"), 1);  // the busy icon only

    host.Clear();
    shared.windowShown = true;
    RunCycle();
    EXPECT_EQ(host.CountOf("ShowMainWindow"), 0);

    host.Clear();
    shared.newDataAlert = false;
    RunCycle();
    EXPECT_EQ(host.LastArgs("SetTrayIcon"), std::vector<std::string>{"Idle"});
    EXPECT_EQ(host.CountOf("SetTrayAnimate"), 0);
}

// After the main loop has ended no step runs; the cycle still ends and clears CheckRunning, so
// the exit never waits for it.
TEST_F(CheckCycleTest, EndedMainLoopStillEndsTheCycle) {
    SharedState& shared = Shared();
    Behind(Game::Loto6, 2);
    Behind(Game::MiniLoto, 2);
    std::atomic<bool> loopEnded{false};
    platform::SetMainThreadRunner([&](const std::function<void()>& step) {
        if (loopEnded) return false;
        step();
        return true;
    });
    // The loop ends while LOTO6 is reloaded: its ShowGrid and everything later are skipped.
    RunCycle([&](const HostCall& call, CheckThread&) {
        if (IsCall(call, "SetGridVisible", {"LOTO6", "false"})) loopEnded = true;
    });
    EXPECT_FALSE(shared.checkRunning);
    EXPECT_EQ(shared.checkThreadInstance.load(), nullptr);
    EXPECT_EQ(host.CountOf("SetGridVisible"), 1);
    EXPECT_EQ(host.CountOf("PlaySound"), 0);
    EXPECT_EQ(EndSteps(), 0);
    EXPECT_FALSE(shared.tableBusy[0].Held());

    // Ended before the cycle began: the initial load too.
    host.Clear();
    shared.initialLoad = true;
    RunCycle();
    EXPECT_FALSE(shared.checkRunning);
    EXPECT_TRUE(host.Calls().empty());
}

// An exception that escapes a step (an allocation that fails, say) ends the cycle through its
// one end step with the fatal-error notice; CheckRunning is cleared and the next check runs.
TEST_F(CheckCycleTest, ExceptionEscapingAStepEndsTheCycleOnceAndLaterChecksRun) {
    const struct {
        const char* name;
        std::string at;
        std::vector<std::pair<int, int>> notices;
    } cases[] = {
        {"while announcing", "PlaySound", {{113, 0}}},
        {"in the start step", "SetTrayIcon", {{113, 0}}},
        {"while the grid is hidden", "SetGridVisible", {{113, 0}}},
        // The end step itself failed midway: it is not run again, CheckRunning is cleared.
        {"in the end step", "SetCheckButtonImage", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetSharedState();
        Prepare();
        Behind(Game::Loto6, 1);
        host.Clear();
        bool thrown = false;
        RunCycle([&](const HostCall& call, CheckThread&) {
            if (call.method == c.at && !thrown) {
                thrown = true;
                throw std::bad_alloc();
            }
        });
        EXPECT_TRUE(thrown);
        EXPECT_EQ(host.Notices(), c.notices);
        EXPECT_EQ(EndSteps(), 1);
        EXPECT_FALSE(Shared().checkRunning);
        EXPECT_EQ(Shared().checkThreadInstance.load(), nullptr);
        EXPECT_FALSE(Shared().tableBusy[0].Held());

        host.Clear();
        RunCycle();
        EXPECT_EQ(EndSteps(), 1);
        EXPECT_TRUE(host.Notices().empty());
        EXPECT_FALSE(Shared().checkRunning);
    }
}

// The bank pages' codes are silent and leave the cycle running.
TEST_F(CheckCycleTest, BankPageErrorsShowNothing) {
    Shared().checkRunning = true;
    for (int code : {109, 110, 111, 112, 107}) ReportCheckError(code, 3);
    EXPECT_TRUE(host.Calls().empty());
    EXPECT_TRUE(Shared().checkRunning);
}

// The maker's files lag one draw behind; the bank already lists the newest draw. One check takes
// the full files and then the newest draw from the bank's pages, and every ResultFile equals the
// real history.
TEST_F(CheckCycleTest, FullFilesAndBankPagesBringEveryGameUpToTheNewestDraw) {
    const auto bank = BankAheadOfTheMaker();

    RunCycle();

    for (Game game : kAllGames) {
        const std::string real = testing::ReadFileBytes(testing::DataPath(ResultFileName(game)));
        EXPECT_EQ(testing::ReadFileBytes(LocalPath(game)), real) << GameName(game);
        EXPECT_EQ(Shared().drawCount[Index(game)],
                  static_cast<int>(real.size()) / StoredRecordLength(game));
        EXPECT_EQ(Shared().drawTables[Index(game)].size(),
                  real.size() / static_cast<std::size_t>(StoredRecordLength(game)));
    }
    EXPECT_FALSE(Shared().checkRunning);
}

// Crash safety with as few flushes as it needs: each twin reaches the disk before it is renamed
// over its ResultFile, and the data folder once after the renames of each step.
TEST_F(CheckCycleTest, EachTwinIsFlushedBeforeItsRenameAndTheFolderOnceAfterEachStep) {
    const auto bank = BankAheadOfTheMaker();
    const std::vector<std::string> flushes = FlushesOfOneCycle();

    const std::string folder = std::filesystem::canonical(data.path()).string();
    EXPECT_EQ(flushes, TwoStepsOfFlushes(folder));
    for (Game game : kAllGames)
        EXPECT_EQ(testing::ReadFileBytes(LocalPath(game)),
                  testing::ReadFileBytes(testing::DataPath(ResultFileName(game))));
}

// ResultFiles that are links into another folder: the twins are made, flushed and renamed there,
// that folder is flushed once after each step, and the links stay.
TEST_F(CheckCycleTest, LinkedResultFilesAreReplacedWhereTheyLiveWithTheSameFlushes) {
    const auto bank = BankAheadOfTheMaker();
    testing::TempDir elsewhere;
    for (Game game : kAllGames) {
        const std::string local = testing::ReadFileBytes(LocalPath(game));
        testing::MakeLink(testing::LinkKind::Relative, LocalPath(game), elsewhere.path(),
                          ResultFileName(game), local);
    }
    const std::vector<std::string> flushes = FlushesOfOneCycle();

    const std::string folder = std::filesystem::canonical(elsewhere.path()).string();
    EXPECT_EQ(flushes, TwoStepsOfFlushes(folder));
    for (Game game : kAllGames) {
        EXPECT_TRUE(std::filesystem::is_symlink(LocalPath(game))) << GameName(game);
        EXPECT_EQ(testing::ReadFileBytes(elsewhere.path() / ResultFileName(game)),
                  testing::ReadFileBytes(testing::DataPath(ResultFileName(game))))
            << GameName(game);
    }
    EXPECT_EQ(testing::Names(elsewhere.path()).size(), 4u);  // no twin left
}

// A FIFO, a device or a socket at a ResultFile's path, or a link to one, is never replaced: the
// full-file step shows notice 108 as for a twin it could not write, and the append fails as a
// failed write does, silently. The cycle never waits on the path either.
TEST_F(CheckCycleTest, AResultFilePathThatIsNoRegularFileIsNeverReplaced) {
    const struct {
        const char* name;
        std::function<void(const std::string& path)> make;
    } kinds[] = {
        {"FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"link to a FIFO",
         [this](const std::string& path) {
             const std::string fifo = confDir.dir() + "fifo";
             std::filesystem::remove(fifo);
             ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
             std::filesystem::create_symlink(fifo, path);
         }},
        {"link to a device",
         [this](const std::string& path) {
             const std::string device = confDir.dir() + "device";
             std::filesystem::remove(device);
             if (testing::MakeDeviceNode(device)) std::filesystem::create_symlink(device, path);
         }},
        {"socket", [](const std::string& path) { testing::BindSocket(path); }},
    };
    const Game mini = Game::MiniLoto;
    const std::string path = LocalPath(mini);
    bool leftOut = false;
    for (const auto& kind : kinds) {
        for (const bool append : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (append ? ", append" : ", full file"));
            std::filesystem::remove(path);  // the last case's
            ResetSharedState();
            Prepare();
            host.Clear();
            std::unique_ptr<testing::BankSite> bank;
            if (append) {
                // The maker's file as far as the local one; the bank one draw ahead.
                bank = std::make_unique<testing::BankSite>();
                site.SetBankEntryPages(bank->EntryUrls());
                site.SetDrawsBehind(MakerGame(Index(mini)), 1);
                Behind(mini, 1);
            } else {
                site.SetDrawsBehind(MakerGame(Index(mini)), 0);
                Behind(mini, 3);
            }
            const int count = Shared().drawCount[Index(mini)];
            std::filesystem::remove(path);
            kind.make(path);
            if (!std::filesystem::exists(std::filesystem::symlink_status(path))) {
                leftOut = true;  // no device node of our own could be made
                site.SetBankEntryPages({});
                continue;
            }
            const auto type = std::filesystem::symlink_status(path).type();
            const auto links = testing::LinkTexts(path);

            RunCycle();

            EXPECT_EQ(std::filesystem::symlink_status(path).type(), type);
            EXPECT_EQ(testing::LinkTexts(path), links);
            EXPECT_FALSE(std::filesystem::exists(data.dir() + TwinFileName(mini)));
            EXPECT_EQ(Shared().drawCount[Index(mini)], count);
            EXPECT_FALSE(Shared().updated[Index(mini)]);
            if (append) {
                EXPECT_GE(bank->server().RequestCount(
                              testing::BankSite::ResultRoute(MakerGame(Index(mini)))),
                          1);
                EXPECT_TRUE(host.Notices().empty());
            } else {
                EXPECT_EQ(host.Notices(), (std::vector<std::pair<int, int>>{{108, 0}}));
            }
            EXPECT_EQ(EndSteps(), 1);
            EXPECT_FALSE(Shared().checkRunning);
            site.SetBankEntryPages({});
        }
    }
    if (leftOut) GTEST_SKIP() << "no device node could be made here: the device case was left out";
}

// The new-version step at the end of the cycle; the boxes are answered as scripted.

using Args = std::vector<std::string>;

TEST_F(CheckCycleTest, DownloadPageComesFromTheServerLatestInfoCameFrom) {
    testing::PublishDownloadPages(site);
    for (const bool secondServer : {false, true}) {
        SCOPED_TRACE(secondServer ? "main server" : "mirror");
        ResetSharedState();
        Prepare();
        host.Clear();
        host.sisterInstalled[kCarvelle] = false;
        host.boxAnswers = {BoxAnswer::Yes};
        Shared().startCount = 25;
        Shared().offeredVersionSister[kCarvelle] = 21;
        site.SetLatestInfoField(testing::kCarvelleVersion, 22);
        if (secondServer) site.SetLatestInfoText(0, "X" + site.LatestInfoText().substr(1));
        site.mirror().ClearRequests();
        site.main().ClearRequests();

        RunCycle();

        EXPECT_EQ(host.LastArgs("AskYesNoCancel"),
                  (Args{NewVersionNoticeText("Carvelle", 22, false), kNewVersionCaption}));
        EXPECT_EQ(host.LastArgs("LaunchTarget"),
                  (Args{"13", testing::DownloadPageUrl(site, secondServer, "cvl")}));
        EXPECT_EQ(host.LastArgs("WriteRegString"), (Args{"new4", "0022"}));
        for (const bool mainServer : {false, true}) {
            auto& server = mainServer ? site.main() : site.mirror();
            EXPECT_EQ(server.RequestCount(testing::DownloadPageFileRoute(site, mainServer, "cvl")),
                      mainServer == secondServer ? 1 : 0);
        }
        EXPECT_EQ(EndSteps(), 1);
        site.ClearOverrides();
    }
}

// A hive that cannot be read leaves the install test without an answer: no "not installed"
// offer, nothing stored, and the version is offered at the next check that can read it.
TEST_F(CheckCycleTest, AnInstallTestThatFindsNoHiveOffersAndStoresNothing) {
    testing::PublishDownloadPages(site);
    host.boxAnswers = {BoxAnswer::Cancel};
    Shared().startCount = 25;
    Shared().offeredVersionSister[kCarvelle] = 21;
    Shared().installedVersionSister[kCarvelle] = 21;
    site.SetLatestInfoField(testing::kCarvelleVersion, 22);

    host.sisterCheckFindsNoHive = true;
    RunCycle();
    EXPECT_EQ(host.CountOf("CheckSisterProgram"), 1);
    EXPECT_EQ(host.CountOf("AskYesNoCancel"), 0);
    EXPECT_EQ(host.CountOf("LaunchTarget"), 0);
    EXPECT_EQ(host.CountOf("WriteRegString"), 0);
    EXPECT_TRUE(host.Notices().empty());  // no result file is unreadable
    EXPECT_EQ(Shared().offeredVersionSister[kCarvelle], 21);
    EXPECT_EQ(EndSteps(), 1);

    host.sisterCheckFindsNoHive = false;
    RunCycle();
    EXPECT_EQ(host.LastArgs("AskYesNoCancel"),
              (Args{NewVersionNoticeText("Carvelle", 22, true), kNewVersionCaption}));
    EXPECT_EQ(host.LastArgs("WriteRegString"), (Args{"new4", "0022"}));
}

TEST_F(CheckCycleTest, NoNoticeInTheStartUpLoadNorAfterAnEarlyEnd) {
    site.SetLatestInfoField(testing::kPallimoVersion, 52);
    Shared().initialLoad = true;
    RunCycle();
    EXPECT_EQ(host.CountOf("AskYesNoCancel"), 0);

    site.SetLatestInfoText(0, "");
    site.SetLatestInfoText(1, "");
    RunCycle();
    EXPECT_EQ(host.Notices(), (std::vector<std::pair<int, int>>{{106, 0}}));
    EXPECT_EQ(host.CountOf("AskYesNoCancel"), 0);

    // The next good cycle offers it.
    site.ClearOverrides();
    RunCycle();
    EXPECT_EQ(host.CountOf("AskYesNoCancel"), 1);
}

TEST_F(CheckCycleTest, AfterYesOnPallimoTheCycleEndsWithoutTheEndedMainLoop) {
    site.SetLatestInfoField(testing::kPallimoVersion, 52);
    site.SetLatestInfoField(testing::kCarvelleVersion, 30);  // not considered in this cycle
    Shared().startCount = 60;
    Shared().forceUpdate = true;
    host.boxAnswers = {BoxAnswer::Yes};
    // The main loop ends inside CloseMainWindow: every later main-thread step is refused.
    bool loopEnded = false;
    platform::SetMainThreadRunner([&](const std::function<void()>& step) {
        if (loopEnded) return false;
        step();
        return true;
    });
    RunCycle([&](const HostCall& call, CheckThread& thread) {
        if (call.method == "CloseMainWindow") {
            loopEnded = true;
            thread.Terminate();  // the exit asks the running check to stop
        }
    });

    EXPECT_EQ(host.CountOf("StartOwnUpdater"), 1);
    EXPECT_EQ(host.CountOf("CloseMainWindow"), 1);
    EXPECT_EQ(host.CountOf("AskYesNoCancel"), 1);
    EXPECT_EQ(host.CountOf("WriteRegString"), 0);  // "new" stays: the update may not happen
    EXPECT_EQ(EndSteps(), 0);                      // the end step could not run ...
    EXPECT_FALSE(Shared().checkRunning);           // ... and the cycle still let go
}

TEST_F(CheckCycleTest, AnAnswerGivenWhilePallimoEndsIsNotActedOn) {
    // The box of a program that is ending is never shown; its "answer" was nobody's.
    site.SetLatestInfoField(testing::kPallimoVersion, 52);
    host.boxAnswers = {BoxAnswer::Cancel};
    RunCycle([](const HostCall& call, CheckThread& thread) {
        if (call.method == "AskYesNoCancel") thread.Terminate();
    });
    EXPECT_EQ(host.CountOf("AskYesNoCancel"), 1);
    EXPECT_EQ(host.CountOf("WriteRegString"), 0);
    EXPECT_EQ(host.CountOf("LaunchTarget"), 0);
}

TEST_F(CheckCycleTest, ARegistryThatCannotBeWrittenDoesNotStopTheCycle) {
    site.SetLatestInfoField(testing::kPallimoVersion, 52);
    host.registryFails = true;
    host.boxAnswers = {BoxAnswer::Cancel};
    RunCycle();
    EXPECT_EQ(host.LastArgs("WriteRegString"), (Args{"new", "0052"}));
    EXPECT_EQ(EndSteps(), 1);
    EXPECT_FALSE(Shared().checkRunning);
    // Not asked again in this run.
    RunCycle();
    EXPECT_EQ(host.CountOf("AskYesNoCancel"), 1);
}

}  // namespace
}  // namespace tivoran
