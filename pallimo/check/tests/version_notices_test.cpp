// The new-version step as the check cycle runs it: its texts, the server of the download page,
// the cycles that give no notice, and the ends of a cycle after pallimo's own update, against the
// loopback maker servers with a recording host that answers the boxes as scripted.
#include "pallimo/check/version_notices.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "pallimo/check/check_thread.h"
#include "pallimo/check/download.h"
#include "pallimo/check/record_layout.h"
#include "pallimo/check/shared_state.h"
#include "pallimo/check/tests/recording_host.h"
#include "pallimo/check/version_notice_texts.h"
#include "platform/http.h"
#include "testing/servers/download_pages.h"
#include "testing/servers/maker_site.h"
#include "testing/test_profile.h"

namespace tivoran {
namespace {

using testing::HostCall;
using testing::MakerGame;
using testing::MakerSite;
using testing::RecordingHost;

using Args = std::vector<std::string>;

// The same cases as the text test: a point before the last digit for display, four zero-padded
// digits for the registry.
TEST(VersionNoticeTextTest, VersionTextsAndStoredDigits) {
    struct Case {
        int version;
        const char* shown;
        const char* stored;
    };
    for (const Case& c : {Case{52, "5.2", "0052"}, Case{100, "10.0", "0100"}, Case{5, ".5", "0005"},
                          Case{9999, "999.9", "9999"}, Case{22, "2.2", "0022"}}) {
        EXPECT_EQ(VersionText(c.version), c.shown) << c.version;
        EXPECT_EQ(StoredVersionText(c.version), c.stored) << c.version;
    }
}

TEST(VersionNoticeTextTest, UpdateAndDownloadTexts) {
    EXPECT_EQ(NewVersionNoticeText("Tivoran", 52, true),
              "Tivoran Ver 5.2 がリリースされました\n今すぐアップデートしますか？\n"
              "このメッセージを以後、表示しない場合はキャンセルを押して下さい");
    EXPECT_EQ(NewVersionNoticeText("REZIVoruvo", 12, false),
              "REZIVoruvo Ver 1.2 がリリースされました\n今すぐダウンロードしますか？\n"
              "このメッセージを以後、表示しない場合はキャンセルを押して下さい");
    EXPECT_STREQ(kNewVersionCaption, "New バージョンのお知らせ");
}

// The site publishes its download pages, and every game's full result file in the data directory
// matches the servers, so a cycle finds no game changes and only the version step can act; the
// RecordingHost logs each call and answers boxes from boxAnswers.
class VersionStepCycleTest : public ::testing::Test {
  protected:
    // HTTP is set up once for the whole suite.
    static void SetUpTestSuite() { platform::InitHttp(); }

    void SetUp() override {
        // Offered versions and counts from an earlier test would otherwise decide which notices
        // this test sees.
        ResetSharedState();
        // Clears any main-thread runner that an earlier test installed.
        platform::SetMainThreadRunner(nullptr);
        SetDownloadTimeoutForTesting(2000);
        testing::PublishDownloadPages(site);
        const std::string conf = confDir.dir() + "tivoran.conf";
        testing::WriteMakerConf(conf, site);
        setenv("TIVORAN_CONF", conf.c_str(), 1);
        PrepareShared();
    }

    // Resident, every game as far as the servers: no game changes.
    void PrepareShared() {
        SharedState& shared = Shared();
        shared.dataDir = data.dir();
        shared.appDir = confDir.dir();
        shared.settings.mod = true;
        for (Game game : kAllGames) {
            const int count = site.TotalDraws(MakerGame(Index(game)));
            std::string bytes;
            for (int i = 0; i < count; ++i)
                bytes += site.Record(MakerGame(Index(game)), i) + "\r\n";
            testing::WriteFileBytes(data.dir() + ResultFileName(game), bytes);
            // The draw count equals the servers' count, so there is nothing new to load.
            shared.drawCount[Index(game)] = count;
        }
    }

    void TearDown() override {
        SetHost(nullptr);
        platform::SetMainThreadRunner(nullptr);
        SetDownloadTimeoutForTesting(0);
        unsetenv("TIVORAN_CONF");
    }

    // The hook sees each host call together with the running thread, so a test can end the cycle
    // at a chosen call.
    void RunCycle(std::function<void(const HostCall&, CheckThread&)> hook = {}) {
        Shared().checkRunning = true;
        CheckThread thread(true);
        host.onCall = [&](const HostCall& call) {
            if (hook) hook(call, thread);
        };
        // Resume starts the cycle and WaitFor blocks until it has ended.
        thread.Resume();
        thread.WaitFor();
        // The hook refers to the local thread, which goes away when this function returns, so it
        // is removed first.
        host.onCall = nullptr;
    }

    // The end step of a cycle shows up as a SetCheckButtonImage call, so EndSteps counts finished
    // ends.
    int Boxes() const { return host.CountOf("AskYesNoCancel"); }
    int EndSteps() const { return host.CountOf("SetCheckButtonImage"); }

    testing::TempDir data, confDir;
    MakerSite site;
    RecordingHost host;
    testing::ScopedHost scopedHost{&host};
};

TEST_F(VersionStepCycleTest, DownloadPageComesFromTheServerLatestInfoCameFrom) {
    // Spoiling the first latest-info text makes the cycle use the second, and the download page
    // must then come from the main server instead of the mirror.
    for (const bool secondServer : {false, true}) {
        SCOPED_TRACE(secondServer ? "main server" : "mirror");
        ResetSharedState();
        PrepareShared();
        host.Clear();
        // With Carvelle not installed, OfferSister gives the download notice and not an update.
        host.sisterInstalled[kCarvelle] = false;
        host.boxAnswers = {BoxAnswer::Yes};
        // 25 is above Carvelle's start-count threshold of 20, and 22 is newer than the 21 already
        // offered.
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
        // Yes on a download notice opens the page with target 13 and stores "0022" under
        // Carvelle's value "new4".
        EXPECT_EQ(host.LastArgs("WriteRegString"), (Args{"new4", "0022"}));
        // Each download page is requested from exactly one server: the one that the latest info
        // came from.
        for (const bool mainServer : {false, true}) {
            auto& server = mainServer ? site.main() : site.mirror();
            EXPECT_EQ(server.RequestCount(testing::DownloadPageFileRoute(site, mainServer, "cvl")),
                      mainServer == secondServer ? 1 : 0);
        }
        EXPECT_EQ(EndSteps(), 1);
        // Clears the site's changes so the next pass starts from the default replies.
        site.ClearOverrides();
    }
}

// The start-up load gives no box; a cycle whose latest-info texts are both empty ends with one
// host notice and no box; and because nothing was recorded as offered, the next good cycle still
// shows the box.
TEST_F(VersionStepCycleTest, NoNoticeInTheStartUpLoadNorAfterAnEarlyEnd) {
    site.SetLatestInfoField(testing::kPallimoVersion, 52);
    Shared().initialLoad = true;
    RunCycle();
    EXPECT_EQ(Boxes(), 0);

    site.SetLatestInfoText(0, "");
    site.SetLatestInfoText(1, "");
    RunCycle();
    EXPECT_EQ(host.Notices(), (std::vector<std::pair<int, int>>{{106, 0}}));
    EXPECT_EQ(Boxes(), 0);

    // The next good cycle offers it.
    site.ClearOverrides();
    RunCycle();
    EXPECT_EQ(Boxes(), 1);
}

// Yes on pallimo's own notice starts the updater, shown as LaunchTarget with 1 and pallimo's
// argument "5", and then closes the main window through the main-thread runner.
TEST_F(VersionStepCycleTest, AfterYesOnPallimoTheCycleEndsWithoutTheEndedMainLoop) {
    site.SetLatestInfoField(testing::kPallimoVersion, 52);
    // Pallimo's notice marks a notice as given, so no sister is looked at after it in the same
    // cycle.
    site.SetLatestInfoField(testing::kCarvelleVersion, 30);  // not considered in this cycle
    Shared().startCount = 60;
    Shared().forceUpdate = true;
    host.boxAnswers = {BoxAnswer::Yes};
    // The main loop ends inside CloseMainWindow: every later main-thread step is refused.
    bool loopEnded = false;
    // Steps run until the loop has ended; from then on the runner refuses them, as a finished main
    // loop would.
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

    EXPECT_EQ(host.CallsOf("LaunchTarget"), (std::vector<HostCall>{{"LaunchTarget", {"1", "5"}}}));
    EXPECT_EQ(host.CountOf("CloseMainWindow"), 1);
    EXPECT_EQ(Boxes(), 1);
    EXPECT_EQ(host.CountOf("WriteRegString"), 0);  // "new" stays: the update may not happen
    EXPECT_EQ(EndSteps(), 0);                      // the end step could not run ...
    EXPECT_FALSE(Shared().checkRunning);           // ... and the cycle still let go
}

TEST_F(VersionStepCycleTest, AnAnswerGivenWhilePallimoEndsIsNotActedOn) {
    // The box of a program that is ending is never shown; its "answer" was nobody's.
    site.SetLatestInfoField(testing::kPallimoVersion, 52);
    // Cancel would store "new", but the thread is ended while the box is open, so OfferNewVersion
    // drops the answer: nothing is written and nothing is launched.
    host.boxAnswers = {BoxAnswer::Cancel};
    RunCycle([](const HostCall& call, CheckThread& thread) {
        if (call.method == "AskYesNoCancel") thread.Terminate();
    });
    EXPECT_EQ(Boxes(), 1);
    EXPECT_EQ(host.CountOf("WriteRegString"), 0);
    EXPECT_EQ(host.CountOf("LaunchTarget"), 0);
}

// The write of "new" is still attempted; WriteOfferedVersion swallows its failure, and the cycle
// ends normally.
TEST_F(VersionStepCycleTest, ARegistryThatCannotBeWrittenDoesNotStopTheCycle) {
    site.SetLatestInfoField(testing::kPallimoVersion, 52);
    host.registryFails = true;
    host.boxAnswers = {BoxAnswer::Cancel};
    RunCycle();
    EXPECT_EQ(host.LastArgs("WriteRegString"), (Args{"new", "0052"}));
    EXPECT_EQ(EndSteps(), 1);
    EXPECT_FALSE(Shared().checkRunning);
    // Not asked again in this run.
    RunCycle();
    EXPECT_EQ(Boxes(), 1);
}

}  // namespace
}  // namespace tivoran
