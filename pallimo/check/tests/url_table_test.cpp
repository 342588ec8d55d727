// Loading the UrlTable from the maker's loopback servers: which replies fill it, and that a
// rejected reply leaves it as it was.
#include "pallimo/check/url_table_fetch.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "pallimo/check/download.h"
#include "pallimo/check/shared_state.h"
#include "testing/servers/maker_site.h"
#include "testing/test_profile.h"

namespace tivoran {
namespace {

using testing::Fault;
using testing::MakerSite;
using testing::UrlTableStyle;

// Each test starts from loopback maker servers, a conf file that points at them through
// TIVORAN_CONF, and a shared UrlTable whose 14 entries all read "before", so a test can tell
// whether a fetch wrote anything.
class UrlTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A short test timeout makes faults such as Stall end the request quickly; TearDown passes
        // 0 again.
        SetDownloadTimeoutForTesting(300);
        Shared().settings.ldf = Shared().settings.lpx = false;
        // No extra settings, so both servers are the ones WriteMakerConf takes from the site.
        WriteConf({});
        Shared().urlTable.SetAll(Sentinel());
    }
    void TearDown() override {
        unsetenv("TIVORAN_CONF");
        SetDownloadTimeoutForTesting(0);
    }

    // Entries in `extra` are written into the conf next to the site's own, as the
    // unconfigured-server test does by blanking both server hosts; setenv overwrites any earlier
    // TIVORAN_CONF.
    void WriteConf(const std::map<std::string, std::string>& extra) {
        const std::string conf = (dir.path() / "tivoran.conf").string();
        testing::WriteMakerConf(conf, site, extra);
        setenv("TIVORAN_CONF", conf.c_str(), 1);
    }
    // No valid reply holds "before" in every entry, so a table equal to this after a fetch proves
    // that the fetch wrote nothing.
    static std::array<std::string, 14> Sentinel() {
        std::array<std::string, 14> entries;
        entries.fill("before");
        return entries;
    }
    // Reads the table back one entry at a time through Entry, giving a copy that compares with
    // whole arrays.
    static std::array<std::string, 14> Table() {
        std::array<std::string, 14> entries;
        for (int i = 0; i < 14; ++i) entries[i] = Shared().urlTable.Entry(i);
        return entries;
    }
    // The valid body the mirror would send, for pages made by hand.
    std::string ValidBody() const {
        // Cuts the text between the tags out of a valid page; 6 is the length of "<BODY>".
        const std::string page = MakerSite::UrlTablePage(site.UrlEntries(), {});
        const auto open = page.find("<BODY>") + 6;
        return page.substr(open, page.find("</BODY>") - open);
    }

    testing::TempDir dir;
    MakerSite site;
};

// The mirror gets exactly one request, and the main server gets none until the second call asks
// it.
TEST_F(UrlTableTest, MirrorReplyFillsAllEntriesTrimmed) {
    ASSERT_TRUE(FetchUrlTable(nullptr, false));
    EXPECT_EQ(Table(), site.UrlEntries());
    const auto requests = site.mirror().Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The script path of MirrorScriptAddress with "&VER=0051" from kOwnVersionCode appended; the
    // account comes from the written conf.
    EXPECT_EQ(requests[0].target, "/cgi-bin/user/quillmoss/M-url.cgi?SFT=0&VER=0051");
    EXPECT_TRUE(site.main().Requests().empty());

    ASSERT_TRUE(FetchUrlTable(nullptr, true));
    EXPECT_EQ(site.main().Requests().at(0).target, "/main/cgi/Q-url.cgi?SFT=0&VER=0051");
}

// Each case refills the sentinel first, so a rejected case shows that it left the table alone and
// not what the case before it wrote.
TEST_F(UrlTableTest, ReplyFormsThatAreAcceptedOrRejected) {
    struct Case {
        const char* name;
        UrlTableStyle style;
        bool valid;
    };
    const Case cases[] = {
        {"plain", {}, true},
        {"CR LF after every field", {.lineBreaks = true}, true},
        {"lower-case BODY tags", {.lowerCaseTags = true}, true},
        {"scheme in capitals", {.capitalScheme = true}, false},
    };
    for (const Case& c : cases) {
        Shared().urlTable.SetAll(Sentinel());
        site.SetUrlTableStyle(c.style);
        EXPECT_EQ(FetchUrlTable(nullptr, false), c.valid) << c.name;
        // A valid reply fills all 14 entries; a rejected one keeps all 14 at "before".
        EXPECT_EQ(Table(), c.valid ? site.UrlEntries() : Sentinel()) << c.name;
    }
}

TEST_F(UrlTableTest, MalformedPagesFillNothing) {
    const std::string body = ValidBody();
    // 1400 is 14 fields of 100 bytes, the only body length that SplitUrlTableBody takes.
    ASSERT_EQ(body.size(), 1400u);
    const std::string pages[] = {
        "<BODY>" + body.substr(0, 1399) + "</BODY>",
        "<BODY>" + body + " </BODY>",
        "<BODY>" + body,
        body + "</BODY>",
        "<BODY> " + body.substr(0, 1399) + "</BODY>",  // 1400 long, but not starting "http://"
        "",
    };
    // The sentinel is not refilled here: every page fails, so the table from SetUp must survive
    // all of them.
    for (const std::string& page : pages) {
        site.SetUrlTablePage(false, page);
        EXPECT_FALSE(FetchUrlTable(nullptr, false)) << page.substr(0, 20);
        EXPECT_EQ(Table(), Sentinel());
    }
    // The tags may be in any case and stand inside a larger page.
    site.SetUrlTablePage(false, "<html><body>" + body + "</body></html>");
    EXPECT_TRUE(FetchUrlTable(nullptr, false));
}

TEST_F(UrlTableTest, EachServerFaultFailsThatServer) {
    // WrongLength sends a whole page but breaks off before the length it announced: the
    // answer is not whole, so it is no table either.
    for (Fault fault :
         {Fault::Refuse, Fault::Stall, Fault::ErrorPage, Fault::CutShort, Fault::WrongLength}) {
        // Only the mirror's script route is faulted, and the table stays at "before" for each
        // fault.
        site.mirror().SetFault(site.MirrorScriptRoute(), fault);
        EXPECT_FALSE(FetchUrlTable(nullptr, false)) << static_cast<int>(fault);
        EXPECT_EQ(Table(), Sentinel());
    }
    // With the fault cleared the same server answers again, so the failures above came from the
    // faults alone.
    site.mirror().SetFault(site.MirrorScriptRoute(), Fault::None);
    EXPECT_TRUE(FetchUrlTable(nullptr, false));
}

// The main server's page differs from the site's in entry 0, so the final table proves that its
// reply was used.
TEST_F(UrlTableTest, MainServerStandsInWhenTheMirrorFails) {
    site.mirror().SetRefusing(true);
    std::array<std::string, 14> mainEntries = site.UrlEntries();
    mainEntries[0] = site.main().Url("/kzr/only-on-main.txt");
    site.SetUrlTablePage(true, MakerSite::UrlTablePage(mainEntries, {}));

    // Asking only the refusing mirror fails; the main server is used only when it is asked for by
    // name.
    EXPECT_FALSE(FetchUrlTable(nullptr, false));
    EXPECT_TRUE(FetchUrlTable(nullptr, true));
    EXPECT_EQ(Table(), mainEntries);
}

// Entry 5 is an all-blank field and stays empty; entry 6 loses its tabs and spaces on both sides
// through Trim.
TEST_F(UrlTableTest, BlankAndPaddedFieldsAreTrimmed) {
    site.SetUrlEntry(5, "");
    site.SetUrlEntry(6, "\t http://127.0.0.1:1/x \t");
    ASSERT_TRUE(FetchUrlTable(nullptr, false));
    EXPECT_EQ(Shared().urlTable.Entry(5), "");
    EXPECT_EQ(Shared().urlTable.Entry(6), "http://127.0.0.1:1/x");
}

// Blank hosts make both script addresses empty, and RequestUrlTable returns before downloading, so
// neither server records a request.
TEST_F(UrlTableTest, UnconfiguredServerFailsWithoutAsking) {
    WriteConf({{"MirrorServer", ""}, {"MainServer", ""}});
    EXPECT_FALSE(FetchUrlTable(nullptr, false));
    EXPECT_FALSE(FetchUrlTable(nullptr, true));
    EXPECT_TRUE(site.mirror().Requests().empty());
    EXPECT_TRUE(site.main().Requests().empty());
    EXPECT_EQ(Table(), Sentinel());

    // The addresses are plain joins of the host, a fixed path (with the account inside it for the
    // mirror) and "?SFT=0"; "&VER=" is added only when the request is made.
    platform::DeliverableSettings settings;
    settings.mirrorServer = "127.0.0.1:8081";
    settings.mirrorAccount = "acct";
    settings.mainServer = "127.0.0.1:8080";
    EXPECT_EQ(MirrorScriptAddress(settings),
              "http://127.0.0.1:8081/cgi-bin/user/acct/M-url.cgi?SFT=0");
    EXPECT_EQ(MainScriptAddress(settings), "http://127.0.0.1:8080/main/cgi/Q-url.cgi?SFT=0");
    EXPECT_EQ(RequestUrlTable(nullptr, ""), "");
}

// Entries 4 and 5 are the two MiniLOTO full result file copies; the site holds back the last 2
// draws.
TEST_F(UrlTableTest, BothFullResultFileCopiesHoldTheServedRecords) {
    site.SetDrawsBehind(testing::kMiniLoto, 2);
    ASSERT_TRUE(FetchUrlTable(nullptr, false));
    const std::string even = DownloadText(nullptr, Shared().urlTable.Entry(4), false);
    const std::string odd = DownloadText(nullptr, Shared().urlTable.Entry(5), false);
    const int served = site.TotalDraws(testing::kMiniLoto) - 2;
    // Each record is 40 bytes, so a site with 10 MiniLOTO draws serves 8 of them as 320 bytes, and
    // the last 40 bytes are record 7.
    ASSERT_EQ(even.size(), 40u * served);
    EXPECT_EQ(even, odd);
    EXPECT_EQ(even.substr(40u * (served - 1)), site.Record(testing::kMiniLoto, served - 1));
}

}  // namespace
}  // namespace tivoran
