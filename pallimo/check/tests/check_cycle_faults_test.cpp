// Hostile servers through a whole check cycle, one fault mode per case: the maker's servers and
// the bank's site on loopback, a recording host in place of the window. Whatever the fault, the
// cycle leaves every ResultFile as it was, byte for byte, runs exactly one end step and gives the
// report the cycle gives for that failure (a silent failed download or page, or the
// no-connection notice when no LatestInfo is usable).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <chrono>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "pallimo/check/check_thread.h"
#include "pallimo/check/download.h"
#include "pallimo/check/record_layout.h"
#include "pallimo/check/shared_state.h"
#include "pallimo/check/tests/recording_host.h"
#include "platform/file_ops.h"
#include "platform/http.h"
#include "testing/servers/bank_site.h"
#include "testing/servers/maker_site.h"
#include "testing/test_profile.h"

namespace tivoran {
namespace {

using testing::BankResultFault;
using testing::BankSite;
using testing::Fault;
using testing::MakerGame;
using testing::MakerSite;
using Notices = std::vector<std::pair<int, int>>;

constexpr const char* kHtml = "text/html; charset=UTF-8";

// A resident pallimo whose ResultFiles hold every real draw, the servers agreeing.
class CycleFaultTest : public ::testing::Test {
  public:
    static void SetUpTestSuite() { platform::InitHttp(); }

    void SetUp() override {
        ResetSharedState();
        platform::FileOps::ClearFailures();
        platform::SetMainThreadRunner(nullptr);
        SetDownloadTimeoutForTesting(500);
        SetDownloadBoundsForTesting(0, 1500);
        const std::string conf = confDir.dir() + "tivoran.conf";
        testing::WriteMakerConf(conf, site);
        setenv("TIVORAN_CONF", conf.c_str(), 1);
        site.SetBankEntryPages(bank.EntryUrls());

        SharedState& shared = Shared();
        shared.dataDir = data.dir();
        shared.appDir = confDir.dir();
        shared.balloonsAvailable = true;
        shared.settings.mod = true;
        shared.settings.msg = true;
        shared.settings.snd = true;
        for (Game game : kAllGames) Keep(game, Total(game));
    }

    void TearDown() override {
        SetHost(nullptr);
        SetDownloadTimeoutForTesting(0);
        SetDownloadBoundsForTesting(0, 0);
        unsetenv("TIVORAN_CONF");
    }

    static MakerGame Site(Game game) { return MakerGame(Index(game)); }
    int Total(Game game) const { return site.TotalDraws(Site(game)); }
    std::string LocalPath(Game game) const { return data.dir() + ResultFileName(game); }

    // The local ResultFile holds the first `count` real draws.
    void Keep(Game game, int count) {
        std::string bytes;
        for (int i = 0; i < count; ++i) bytes += site.Record(Site(game), i) + "\r\n";
        testing::WriteFileBytes(LocalPath(game), bytes);
        Shared().drawCount[Index(game)] = count;
    }

    // The game is one draw behind, locally and on the maker's servers: only the bank's page
    // has the newest draw.
    void OneDrawBehindTheBank(Game game) {
        Keep(game, Total(game) - 1);
        site.SetDrawsBehind(Site(game), 1);
    }

    // The faulty route, which the cycle must have asked for.
    void Expect(testing::LoopbackServer& server, const std::string& route) {
        probeServer = &server;
        probeRoute = route;
    }

    testing::TempDir data, confDir;
    MakerSite site;
    BankSite bank;
    testing::RecordingHost host;
    testing::ScopedHost scopedHost{&host};
    testing::LoopbackServer* probeServer = nullptr;
    std::string probeRoute;
};

struct FaultMode {
    const char* name;
    void (*arrange)(CycleFaultTest& t);
    Notices notices;
};

void PrintTo(const FaultMode& mode, std::ostream* out) {
    *out << mode.name;
}

// Every FullResultFile on the mirror misbehaves, with the check button's Shift held, so that
// any text the download let through would replace the good file.
void ForcedFullFiles(CycleFaultTest& t, Fault fault, bool halfTheRecords) {
    Shared().forceUpdate = true;
    for (Game game : kAllGames) {
        const std::string route = MakerSite::FullFileRoute(CycleFaultTest::Site(game), true);
        if (halfTheRecords) {
            std::string half;
            for (int i = 0; i < t.Total(game) / 2; ++i)
                half += t.site.Record(CycleFaultTest::Site(game), i) + "\r\n";
            t.site.mirror().SetRoute(route, half);
        }
        t.site.mirror().SetFault(route, fault);
    }
    t.Expect(t.site.mirror(), MakerSite::FullFileRoute(testing::kLoto6, true));
}

// Replaces the amount of the first prize cell after `tier` on the game's result page.
void SetFirstAmountAfter(CycleFaultTest& t, MakerGame game, const std::string& tier,
                         const std::string& amount) {
    std::string page = t.bank.ResultPage(game);
    const std::size_t open = page.find("<STRONG>", page.find(tier)) + 8;
    page.replace(open, page.find("</STRONG>", open) - open, amount);
    t.bank.server().SetRoute(BankSite::ResultRoute(game), page, kHtml);
}

const FaultMode kFaultModes[] = {
    {"CutBody", [](CycleFaultTest& t) { ForcedFullFiles(t, Fault::CutShort, false); }, {}},
    {"ShortBodyWithContentLength",
     [](CycleFaultTest& t) { ForcedFullFiles(t, Fault::WrongLength, true); },
     {}},
    // The whole file announced, then half of it, and half sent: the last length alone would
    // take the first half of every file for all of it.
    {"TwoDisagreeingContentLengths",
     [](CycleFaultTest& t) { ForcedFullFiles(t, Fault::TwoLengths, false); },
     {}},
    // The same with the whole file's length beside chunked encoding: libcurl follows the chunks
    // and forgets the length, so half of every file would pass for all of it.
    {"ContentLengthBesideChunkedEncoding",
     [](CycleFaultTest& t) { ForcedFullFiles(t, Fault::ChunkedLength, false); },
     {}},
    // The whole file under one Content-Length of half its length and a letter ("59044 x"):
    // read as far as its digits go, half of every file would pass for all of it.
    {"ContentLengthThatIsNoNumber",
     [](CycleFaultTest& t) { ForcedFullFiles(t, Fault::BadLength, false); },
     {}},
    {"StallMidBody",
     [](CycleFaultTest& t) {
         t.site.mirror().SetStallTime(std::chrono::seconds(3));
         ForcedFullFiles(t, Fault::StallMidway, false);
     },
     {}},
    // A 404 page whose text begins with a digit would pass the LatestInfo test, read 9999 for
    // every field and fetch all four FullResultFiles.
    {"NotFoundWithDigitBody",
     [](CycleFaultTest& t) {
         for (auto* server : {&t.site.mirror(), &t.site.main()}) {
             server->SetRoute(MakerSite::LatestInfoRoute(), "404 Not Found\r\n");
             server->SetStatus(MakerSite::LatestInfoRoute(), 404);
         }
         t.Expect(t.site.main(), MakerSite::LatestInfoRoute());
     },
     {{106, 0}}},
    // One byte every 100 ms never reaches the receive time-out; the total limit ends it.
    {"TricklingBody",
     [](CycleFaultTest& t) {
         std::string info = t.site.LatestInfoText();
         info.replace(testing::kLoto6Latest - 1, 4, std::to_string(t.Total(Game::Loto6) + 1));
         t.site.SetLatestInfoText(0, info);
         const std::string route = MakerSite::FullFileRoute(testing::kLoto6, true);
         t.site.mirror().SetTrickleInterval(std::chrono::milliseconds(100));
         t.site.mirror().SetFault(route, Fault::Trickle);
         t.Expect(t.site.mirror(), route);
     },
     {}},
    // A result page of 20 MB that holds the new draw: past the byte limit it is no page.
    {"HugeBody",
     [](CycleFaultTest& t) {
         SetDownloadBoundsForTesting(0, 30'000);  // the byte limit ends it, not the time
         t.OneDrawBehindTheBank(Game::Numbers3);
         std::string page = t.bank.ResultPage(testing::kNumbers3);
         page.insert(page.find("</BODY>"), std::string(20 * 1024 * 1024, ' '));
         t.bank.server().SetRoute(BankSite::ResultRoute(testing::kNumbers3), page, kHtml);
         t.Expect(t.bank.server(), BankSite::ResultRoute(testing::kNumbers3));
     },
     {}},
    // The older draw below would otherwise lend the new draw its prizes.
    {"NewDrawsPrizesMissingBeforeAnOlderDraw",
     [](CycleFaultTest& t) {
         t.OneDrawBehindTheBank(Game::Loto6);
         t.bank.SetResultFault(testing::kLoto6, BankResultFault::NoPrizes);
         t.Expect(t.bank.server(), BankSite::ResultRoute(testing::kLoto6));
     },
     {}},
    // "****" is passed over; the older draw's digits must not take its place.
    {"NonNumberDigitCell",
     [](CycleFaultTest& t) {
         t.OneDrawBehindTheBank(Game::Numbers4);
         t.bank.SetResultFault(testing::kNumbers4, BankResultFault::CellNotNumber);
         t.Expect(t.bank.server(), BankSite::ResultRoute(testing::kNumbers4));
     },
     {}},
    // In the five-wide field of tier 5 the digits of "-10000" fit without their sign.
    {"NegativeAmount",
     [](CycleFaultTest& t) {
         t.OneDrawBehindTheBank(Game::Loto6);
         SetFirstAmountAfter(t, testing::kLoto6, "５等", "-10,000円");
         t.Expect(t.bank.server(), BankSite::ResultRoute(testing::kLoto6));
     },
     {}},
};

class CycleFaultModeTest : public CycleFaultTest,
                           public ::testing::WithParamInterface<FaultMode> {};

TEST_P(CycleFaultModeTest, ResultFilesStayAsTheyWereAndTheCycleEndsOnce) {
    const FaultMode& mode = GetParam();
    mode.arrange(*this);
    std::array<std::string, 4> before;
    std::array<int, 4> counts{};
    for (Game game : kAllGames) {
        before[Index(game)] = testing::ReadFileBytes(LocalPath(game));
        counts[Index(game)] = Shared().drawCount[Index(game)];
    }

    Shared().checkRunning = true;
    CheckThread thread(true);
    Shared().checkThreadInstance = &thread;
    thread.Resume();
    thread.WaitFor();

    ASSERT_NE(probeServer, nullptr);
    EXPECT_GE(probeServer->RequestCount(probeRoute), 1);
    for (Game game : kAllGames) {
        const std::string now = testing::ReadFileBytes(LocalPath(game));
        EXPECT_TRUE(now == before[Index(game)])
            << GameName(game) << ": " << before[Index(game)].size() << " bytes became "
            << now.size();
        EXPECT_EQ(Shared().drawCount[Index(game)], counts[Index(game)]) << GameName(game);
        EXPECT_FALSE(Shared().updated[Index(game)]) << GameName(game);
    }
    EXPECT_EQ(host.CountOf("SetCheckButtonImage"), 1);
    EXPECT_EQ(host.Notices(), mode.notices);
    EXPECT_EQ(host.CountOf("PlaySound") + host.CountOf("ShowBalloon"), 0);
    EXPECT_EQ(host.LastArgs("SetCaption"), std::vector<std::string>{"Tivoran"});
    EXPECT_FALSE(Shared().checkRunning);
}

INSTANTIATE_TEST_SUITE_P(FaultModes, CycleFaultModeTest, ::testing::ValuesIn(kFaultModes),
                         [](const ::testing::TestParamInfo<FaultMode>& mode) {
                             return std::string(mode.param.name);
                         });

// The same servers without a fault bring the game up from the bank's page: the fault modes
// above fail for their fault alone.
TEST_F(CycleFaultTest, WithoutAFaultTheNewDrawIsAppended) {
    OneDrawBehindTheBank(Game::Loto6);
    OneDrawBehindTheBank(Game::Numbers4);
    Shared().checkRunning = true;
    CheckThread thread(true);
    thread.Resume();
    thread.WaitFor();
    for (Game game : {Game::Loto6, Game::Numbers4})
        EXPECT_EQ(testing::ReadFileBytes(LocalPath(game)),
                  testing::ReadFileBytes(testing::DataPath(ResultFileName(game))))
            << GameName(game);
    EXPECT_EQ(host.CountOf("SetCheckButtonImage"), 1);
    EXPECT_EQ(host.CountOf("ShowBalloon"), 1);
}

}  // namespace
}  // namespace tivoran
