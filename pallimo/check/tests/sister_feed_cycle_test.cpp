// Sister feeding as part of whole check cycles against the loopback maker servers, with a
// recording host in place of the window.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pallimo/check/check_thread.h"
#include "pallimo/check/download.h"
#include "pallimo/check/record_layout.h"
#include "pallimo/check/shared_state.h"
#include "pallimo/check/sister_data_files.h"
#include "pallimo/check/tests/recording_host.h"
#include "platform/file_ops.h"
#include "platform/http.h"
#include "platform/registry.h"
#include "testing/servers/maker_site.h"
#include "testing/test_profile.h"

namespace tivoran {
namespace {
namespace fs = std::filesystem;
using testing::HostCall;
using testing::MakerGame;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// Runs whole check cycles through CheckThread against a local MakerSite and checks which sister
// data files get rewritten and which programs start. SetUp writes a config that points at the site
// and brings every ResultFile level with the servers. It also gives each of the five sisters an
// old data file with all three feed options on, and registers Brisolde's folder. A test then puts
// some games behind, calls RunCycle and reads the RecordingHost's calls and the files. Files the
// cycle must not touch still hold kOldBytes byte for byte.
const std::string kOldBytes = "old data\r\n";

class SisterFeedCycleTest : public ::testing::Test {
  protected:
    // Runs once for the whole suite, before the first SetUp.
    static void SetUpTestSuite() { platform::InitHttp(); }

    void SetUp() override {
        // Clears the shared state left by an earlier test before this one fills it again.
        ResetSharedState();
        platform::FileOps::ClearFailures();
        platform::SetMainThreadRunner(nullptr);
        // TearDown sets the timeout back to 0, so the shorter wait only holds inside these tests.
        SetDownloadTimeoutForTesting(2000);
        const std::string conf = folder.dir() + "tivoran.conf";
        testing::WriteMakerConf(conf, site);
        // The config file is written first, and the overwrite flag 1 replaces any value left from
        // an earlier test.
        setenv("TIVORAN_CONF", conf.c_str(), 1);

        SharedState& shared = Shared();
        shared.appDir = folder.dir();
        shared.makerDir = folder.dir() + "maker/";
        shared.dataDir = shared.makerDir + "K-PALLIMO/";
        shared.settings.mod = true;
        shared.settings.msg = true;
        // With every game level, a test changes only the games it puts behind, so only their
        // sisters are fed.
        for (Game game : kAllGames) Behind(game, 0);

        // Every sister installed with its old data file, every option set.
        for (int k = 1; k <= 5; ++k) {
            WriteFileBytes(DataFile(k), kOldBytes);
            for (int option = 0; option < 3; ++option) shared.settings.feed[k][option] = true;
        }
        // Brisolde (sister 1) is found through the "dir" value under kMakerKey\BRISOLDE, not under
        // makerDir like the other four.
        platform::RegistryStore().Write(std::string(platform::kMakerKey) + "\\BRISOLDE", "dir",
                                        BrisoldeDir());
    }
    void TearDown() override {
        platform::FileOps::ClearFailures();
        SetDownloadTimeoutForTesting(0);
        unsetenv("TIVORAN_CONF");
    }

    // The local ResultFile is `behind` draws behind the servers.
    void Behind(Game game, int behind) {
        // Writes the first TotalDraws minus behind server records, each with CR LF, and sets
        // drawCount to match; with 100 draws and behind 4, 96 records are written.
        const int count = site.TotalDraws(MakerGame(Index(game))) - behind;
        std::string bytes;
        for (int i = 0; i < count; ++i) bytes += site.Record(MakerGame(Index(game)), i) + "\r\n";
        WriteFileBytes(Shared().dataDir + ResultFileName(game), bytes);
        Shared().drawCount[Index(game)] = count;
    }

    std::string BrisoldeDir() const { return folder.dir() + "Brisolde for Numbers4"; }
    std::string DataFile(int sisterIndex) const {
        const SisterDataFile& file = *FindSisterDataFile(sisterIndex);
        const std::string dir =
            sisterIndex == 1 ? BrisoldeDir() + "/" : Shared().makerDir + file.productKey + "/";
        return dir + file.dataFile;
    }

    // The hook sees each host call as the cycle makes it and may end the thread, for example to
    // stop a cycle part way.
    void RunCycle(std::function<void(const HostCall&, CheckThread&)> hook = {}) {
        Shared().checkRunning = true;
        CheckThread thread(true);
        // The lambda holds the local thread and the hook by reference, so onCall is cleared at the
        // end, before both go out of scope.
        host.onCall = [&](const HostCall& call) {
            if (hook) hook(call, thread);
        };
        thread.Resume();
        thread.WaitFor();
        host.onCall = nullptr;
    }

    testing::ScopedProfile profile;
    testing::TempDir folder;
    testing::MakerSite site;
    testing::RecordingHost host;
    testing::ScopedHost scopedHost{&host};
};

TEST_F(SisterFeedCycleTest, NewDataRewritesAndStartsTheSistersOfTheChangedGames) {
    Behind(Game::Loto6, 4);
    Behind(Game::Numbers4, 1);
    Shared().settings.feed[kBrisolde][1] = false;  // Brisolde: data file and "-c" only

    RunCycle();

    // Carvelle has LOTO6's whole history, Quastrel and Brisolde Numbers4's.
    for (int k : {4, 2, 1}) {
        const SisterDataFile& file = *FindSisterDataFile(k);
        const std::string written = ReadFileBytes(DataFile(k));
        // The rewritten file holds the game's whole history, one SisterLineLength line per server
        // draw, and not just the new draws.
        EXPECT_EQ(written.size(),
                  static_cast<std::size_t>(site.TotalDraws(MakerGame(Index(file.game)))) *
                      static_cast<std::size_t>(SisterLineLength(file)))
            << file.dataFile;
        // Lines run oldest first, so the file opens with draw 0001.
        EXPECT_EQ(written.substr(0, 4), "0001") << file.dataFile;
    }
    // Sisters 3 and 5 belong to games that did not change, so their files keep the old bytes.
    EXPECT_EQ(ReadFileBytes(DataFile(3)), kOldBytes);
    EXPECT_EQ(ReadFileBytes(DataFile(5)), kOldBytes);

    // After the announcement and before the end step, in the order of the games.
    std::vector<std::string> order;
    for (const HostCall& call : host.Calls()) {
        // Launches are recorded as "target parameter", so "2 " is a plain start and "2 -c" a start
        // in check mode.
        if (call.method == "ShowBalloon" || call.method == "SetCheckButtonImage")
            order.push_back(call.method);
        else if (call.method == "LaunchTarget")
            order.push_back(call.args[0] + " " + call.args[1]);
    }
    // Carvelle (target 2) starts first, then Quastrel (5), then Brisolde (4), whose plain start is
    // switched off, so it only gets "-c". All of these fall between ShowBalloon and
    // SetCheckButtonImage.
    EXPECT_EQ(order, (std::vector<std::string>{"ShowBalloon", "2 ", "2 -c", "5 ", "5 -c", "4 -c",
                                               "SetCheckButtonImage"}));
    EXPECT_TRUE(host.Notices().empty());
}

// A cycle that ends before its tables are whole feeds nothing: the data files stay and no
// program starts.
TEST_F(SisterFeedCycleTest, CycleEndedEarlyFeedsNothing) {
    // Two ways a cycle can end early: the thread is terminated from the hook, or the LOTO6
    // ResultFile fails to read.
    const struct {
        const char* name;
        std::function<void(const HostCall&, CheckThread&)> hook;
        bool unreadable;
    } cases[] = {
        {"terminated during the reload",
         [](const HostCall& call, CheckThread& thread) {
             // The thread is ended when the host hides the LOTO6 grid, which happens while that
             // table is being reloaded.
             if (call == HostCall{"SetGridVisible", {"LOTO6", "false"}}) thread.Terminate();
         },
         false},
        {"ResultFile unreadable", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.Clear();
        // Each case rewrites the ResultFile two draws behind, so without the early end LOTO6 would
        // count as changed.
        Behind(Game::Loto6, 2);
        // Clearing first keeps the read failure of one case from reaching the next.
        platform::FileOps::ClearFailures();
        if (c.unreadable)
            platform::FileOps::FailOn(platform::FileOp::Read,
                                      Shared().dataDir + ResultFileName(Game::Loto6));
        RunCycle(c.hook);
        EXPECT_EQ(host.CountOf("LaunchTarget"), 0);
        EXPECT_EQ(ReadFileBytes(DataFile(4)), kOldBytes);
        // The end step still runs exactly once and checkRunning is cleared, even though nothing
        // was fed.
        EXPECT_EQ(host.CountOf("SetCheckButtonImage"), 1);
        EXPECT_FALSE(Shared().checkRunning);
    }
}

}  // namespace
}  // namespace tivoran
