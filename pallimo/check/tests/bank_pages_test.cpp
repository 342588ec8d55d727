/*
 * Checks ParseBankPageText on bank result pages, both pages built by the BankSite helper from the
 * stored draw histories (with faults on request) and hand-written ones. It then checks
 * BankSiteRoot and BankResultPageUrl, then UpdateFromBank against fake downloads, and finally the
 * four game updaters against a BankSite on loopback. Every page goes through AsDownloaded first.
 * The updater tests share BankUpdaterTest, which points the data folder at a temp dir, stores a
 * prefix of the real ResultFile and records each requested URL and each (code, detail) report.
 */
#include "pallimo/check/bank_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "pallimo/check/bank_page_tables.h"
#include "pallimo/check/record_layout.h"
#include "pallimo/check/shared_state.h"
#include "platform/cp932.h"
#include "platform/file_ops.h"
#include "platform/http.h"
#include "testing/servers/bank_site.h"
#include "testing/test_profile.h"

namespace tivoran {
namespace {
using testing::BankEntryFault;
using testing::BankResultFault;
using testing::BankSite;
using Report = std::pair<int, int>;

testing::MakerGame SiteGame(Game game) {
    // The mapping goes by Index, so both enums must list the games in the same order.
    return static_cast<testing::MakerGame>(Index(game));
}

// A page as DownloadText hands it over: CP932, without CR and LF.
std::string AsDownloaded(const std::string& utf8) {
    std::string text = platform::Utf8ToCp932(utf8);
    // DownloadText hands pages over without line breaks, so the parser must find tags and cells
    // with no CR or LF between them.
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

const testing::BankHistory& History(Game game) {
    // Loaded once on first use and indexed by Index, so the order here must be LOTO6, MiniLOTO,
    // Numbers4, Numbers3.
    static const std::array<testing::BankHistory, 4> histories = {
        testing::LoadBankHistory(testing::kLoto6), testing::LoadBankHistory(testing::kMiniLoto),
        testing::LoadBankHistory(testing::kNumbers4), testing::LoadBankHistory(testing::kNumbers3)};
    return histories[Index(game)];
}

const std::string& RealRecord(Game game, int draw) {
    // Draw numbers start at 1, so draw 1 is records[0].
    return History(game).records[draw - 1];
}

std::string ResultPage(Game game, int newest, int listed,
                       BankResultFault fault = BankResultFault::None) {
    // `newest` is the first draw on the page and `listed` says how many draws the page holds,
    // newest first.
    return AsDownloaded(
        testing::BankResultPageHtml(SiteGame(game), History(game), newest, listed, fault));
}

// --- parsing the bank's result pages ---

struct RealDraw {
    Game game;
    int draw;
    const char* why;
};

TEST(BankPageParse, RealDrawsGiveTheStoredRecord) {
    const RealDraw draws[] = {
        {Game::Loto6, 1, "first draw, last on its page"},
        {Game::Loto6, 2, "tier 1 no winner"},
        {Game::Loto6, 798, "tiers 1 and 2 no winner"},
        {Game::MiniLoto, 600, "MiniLOTO"},
        {Game::Numbers4, 3, "digits 0097 keep their leading zeros"},
        {Game::Numbers4, 1249, "5555: box and set no winner"},
        {Game::Numbers4, 6614, "digits 0000"},
        {Game::Numbers3, 35, "digits 333"},
    };
    for (const RealDraw& d : draws) {
        SCOPED_TRACE(std::string(GameName(d.game)) + " draw " + std::to_string(d.draw) + ": " +
                     d.why);
        // Listed among newer and older draws, newest first.
        const std::string page = ResultPage(d.game, d.draw + 2, 5);
        // The detail starts at -1, so a parse that never writes the detail fails the check against
        // 0.
        int detail = -1;
        EXPECT_EQ(ParseBankPageText(d.game, page, d.draw, 0, &detail), RealRecord(d.game, d.draw));
        EXPECT_EQ(detail, 0);
    }
}

TEST(BankPageParse, NextDrawNotListedIsNoError) {
    for (Game game : kAllGames) {
        SCOPED_TRACE(GameName(game));
        int detail = -1;
        // Draw 501 is not yet on a page whose newest draw is 500. That gives no record and detail
        // 0, which the updater tests below treat as nothing to report.
        EXPECT_EQ(ParseBankPageText(game, ResultPage(game, 500, 5), 501, 0, &detail), "");
        EXPECT_EQ(detail, 0);
    }
}

struct FaultCase {
    Game game;
    BankResultFault fault;
    // This base is added to the parser's own detail. A missing draw list gives 7 for MiniLOTO at
    // base 0, so it gives 12 + 7 = 19 at base 12.
    int detailBase;
    int detail;
};

// The faulty newest draw 1000 of a page listing `listed` draws gives no record, and the detail.
void ExpectFaultDetail(const FaultCase& c, int listed) {
    SCOPED_TRACE(std::string(GameName(c.game)) + " expects detail " + std::to_string(c.detail));
    // The detail starts at 0, and every case here expects a nonzero detail, so a parse that never
    // writes one fails.
    int detail = 0;
    EXPECT_EQ(ParseBankPageText(c.game, ResultPage(c.game, 1000, listed, c.fault), 1000,
                                c.detailBase, &detail),
              "");
    EXPECT_EQ(detail, c.detail);
}

TEST(BankPageParse, FaultyPagesGiveTheirDetail) {
    // Details by item, as the cases show: 7 for the draw list, 8 for a drawn-number cell and 10
    // for LOTO tier amounts. A Numbers tier without an amount gives 9, so Numbers4 at base 11
    // gives 20.
    const FaultCase cases[] = {
        {Game::Loto6, BankResultFault::NoDrawList, 0, 7},
        {Game::MiniLoto, BankResultFault::NoDrawList, 12, 19},
        {Game::Loto6, BankResultFault::CellNotNumber, 0, 8},
        {Game::Numbers3, BankResultFault::CellNotNumber, 11, 19},
        {Game::Loto6, BankResultFault::TierWithoutAmount, 0, 10},
        {Game::Numbers4, BankResultFault::TierWithoutAmount, 11, 20},
        {Game::Numbers3, BankResultFault::TierWithoutAmount, 0, 9},
        {Game::MiniLoto, BankResultFault::CutShort, 0, 10},
        {Game::Numbers4, BankResultFault::CutShort, 0, 9},
    };
    // Only the faulty draw is listed, so the search cannot run on into an older one.
    for (const FaultCase& c : cases) ExpectFaultDetail(c, 1);
}

// The same faults with older draws listed after the faulty newest one: every cell is searched
// in the newest draw's own block, so none of them is ever taken from an older draw.
TEST(BankPageParse, FaultyDrawNeverTakesAnOlderDrawsCells) {
    const FaultCase cases[] = {
        {Game::Loto6, BankResultFault::CellNotNumber, 0, 8},
        {Game::MiniLoto, BankResultFault::CellNotNumber, 0, 8},
        {Game::Numbers4, BankResultFault::CellNotNumber, 0, 8},
        {Game::Numbers3, BankResultFault::CellNotNumber, 11, 19},
        {Game::Loto6, BankResultFault::NoPrizes, 0, 10},
        {Game::MiniLoto, BankResultFault::NoPrizes, 12, 22},
        {Game::Numbers4, BankResultFault::NoPrizes, 0, 9},
        {Game::Numbers3, BankResultFault::NoPrizes, 0, 9},
        {Game::Loto6, BankResultFault::TierWithoutAmount, 0, 10},
        {Game::Numbers3, BankResultFault::TierWithoutAmount, 0, 9},
    };
    for (const FaultCase& c : cases) {
        ExpectFaultDetail(c, 5);
        int detail = 0;
        // The older draws of the same page are still read whole (a tier without amount is
        // written in every draw).
        if (c.fault == BankResultFault::TierWithoutAmount) continue;
        // Draw 999 is the second draw listed. Its record matches the stored one, so only the
        // faulty newest draw failed.
        EXPECT_EQ(ParseBankPageText(c.game, ResultPage(c.game, 1000, 5, c.fault), 999, 0, &detail),
                  RealRecord(c.game, 999));
    }
}

// Hand-written pages for what the bank's own pages do not show.
std::string LotoPage(const std::string& cells, const std::string& tierCells) {
    // One LOTO6 draw, number 12, in a single table. In order: a heading paragraph, the draw cell,
    // the header row before the drawn cells, the cell row, the tier rows and a closing header row.
    return AsDownloaded("<P>回別</P><TABLE><TR><TD>第12回</TD></TR><TR><TH>本数字</TH></TR><TR>" +
                        cells + "</TR>" + tierCells + "<TR><TH>販売実績額</TH></TR></TABLE>");
}
std::string Cell(const std::string& text) {
    return "<TD CLASS=\"c\"><STRONG>" + text + "</STRONG></TD>";
}
std::string Tier(const std::string& name, const std::string& cells) {
    return "<TR><TH>" + name + "</TH>" + cells + "</TR>";
}
std::string LotoTiers(const std::string& fifth) {
    // Tier 1 has no winner, tier 3 spreads count, amount and yen sign over three cells, and the
    // caller supplies tier 5.
    return Tier("１等", Cell("該当なし")) + Tier("２等", Cell("12,345,678円")) +
           Tier("３等", "<TD>3口</TD>" + Cell("1,000") + "<TD>円</TD>") +
           Tier("４等", Cell("9,500円")) + Tier("５等", fifth);
}

TEST(BankPageParse, LotoCellsThatAreNoNumbersArePassedOver) {
    // Long cells, letters and a bonus cell while numbers are missing are passed over; a
    // one-digit cell is stored in two digits; the amount cell is the last before the yen sign,
    // and an amount wider than its field keeps its rightmost digits.
    const std::string cells = Cell("123") + Cell("x") + Cell("(9)") + Cell("7") + Cell("01") +
                              Cell("02") + Cell("03") + Cell("04") + Cell("05") + Cell("(8)");
    int detail = -1;
    // The expected record, part by part. The draw is 0012. Cells 123, x and (9) are passed over,
    // then 7 and 01 to 05 give 070102030405, and (8) gives bonus 08. Tier 1 without a winner is
    // ten zeros, and 12,345,678 fills nine places. Tier 3 takes 1,000 from the cell before the yen
    // sign as 00001000. 9,500 gives 009500, and 1,234,567 keeps its rightmost five digits, 34567.
    EXPECT_EQ(ParseBankPageText(Game::Loto6, LotoPage(cells, LotoTiers(Cell("1,234,567円"))), 12, 0,
                                &detail),
              "0012"
              "070102030405"
              "08"
              "0000000000"
              "012345678"
              "00001000"
              "009500"
              "34567");
    EXPECT_EQ(detail, 0);
}

TEST(BankPageParse, LotoMissingCellsAndAmounts) {
    const std::string six =
        Cell("01") + Cell("02") + Cell("03") + Cell("04") + Cell("05") + Cell("06");
    const struct {
        const char* why;
        std::string page;
        int detail;
    } cases[] = {
        {"five numbers only", LotoPage(Cell("01") + Cell("02"), LotoTiers(Cell("1,000円"))), 8},
        {"no bonus cell", LotoPage(six, LotoTiers(Cell("1,000円"))), 9},
        {"amount not a number", LotoPage(six + Cell("(7)"), LotoTiers(Cell("1,0x0円"))), 10},
        {"no yen sign", LotoPage(six + Cell("(7)"), LotoTiers(Cell("1,000"))), 10},
        // A negative cell or amount reads as a number, but no field can hold it: a failure of
        // the item it stands for (the drawn numbers, the bonus, the prize).
        {"negative number", LotoPage(Cell("-5") + six + Cell("(7)"), LotoTiers(Cell("1,000円"))),
         8},
        {"minus one is a number too",
         LotoPage(Cell("-1") + six + Cell("(7)"), LotoTiers(Cell("1,000円"))), 8},
        {"negative bonus", LotoPage(six + Cell("(-1)"), LotoTiers(Cell("1,000円"))), 9},
        {"negative amount", LotoPage(six + Cell("(7)"), LotoTiers(Cell("-1,000円"))), 10},
        // In the five-wide field its last five characters were digits: "-10000" became 10000.
        {"negative amount as wide as its field",
         LotoPage(six + Cell("(7)"), LotoTiers(Cell("-10,000円"))), 10},
        {"minus one yen", LotoPage(six + Cell("(7)"), LotoTiers(Cell("-1円"))), 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        int detail = 0;
        // At base 11 the expected detail is 11 plus 8 for the drawn numbers, 9 for the bonus or 10
        // for a prize amount.
        EXPECT_EQ(ParseBankPageText(Game::Loto6, c.page, 12, 11, &detail), "");
        EXPECT_EQ(detail, 11 + c.detail);
    }
}

TEST(BankPageParse, DrawBlockEndsAtTheNextDrawOrTheEndOfItsTable) {
    const std::string six =
        Cell("01") + Cell("02") + Cell("03") + Cell("04") + Cell("05") + Cell("06");
    // Draw 11 is complete and follows draw 12, so every cell draw 12 lacks could be found in it if
    // the block did not end there.
    const std::string older = "<TABLE><TR><TD>第11回</TD></TR><TR><TH>本数字</TH></TR><TR>" + six +
                              Cell("(7)") + "</TR>" + LotoTiers(Cell("1,000円")) +
                              "<TR><TH>販売実績額</TH></TR></TABLE>";
    auto page = [](const std::string& html) { return AsDownloaded("<P>回別</P>" + html); };
    auto draw12 = [](const std::string& cells, const std::string& tiers) {
        return "<TABLE><TR><TD>第12回</TD></TR><TR><TH>本数字</TH></TR><TR>" + cells + "</TR>" +
               tiers + "<TR><TH>販売実績額</TH></TR></TABLE>";
    };
    const struct {
        const char* why;
        std::string page;
        int detail;
    } cases[] = {
        {"no bonus cell before the older draw",
         page(draw12(six, LotoTiers(Cell("1,000円"))) + older), 9},
        {"five numbers before the older draw",
         page(draw12(Cell("01") + Cell("02") + Cell("03") + Cell("04") + Cell("05"),
                     LotoTiers(Cell("1,000円"))) +
              older),
         8},
        {"no prize rows before the older draw", page(draw12(six + Cell("(7)"), "") + older), 10},
        // The last draw on the page: the table after its results is not part of it.
        {"no bonus cell, a footer table after it",
         page(draw12(six, LotoTiers(Cell("1,000円"))) + "<TABLE><TR>" + Cell("(5)") +
              "</TR></TABLE>"),
         9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        int detail = 0;
        EXPECT_EQ(ParseBankPageText(Game::Loto6, c.page, 12, 0, &detail), "");
        EXPECT_EQ(detail, c.detail);
    }

    // A heading that names the same draw again does not end its block.
    int detail = -1;
    // The first 18 characters are draw 0012, six numbers and bonus 07. That shows the heading did
    // not cut draw 12's block short.
    const std::string named = page("<H2>第12回の当せん番号</H2>" +
                                   draw12(six + Cell("(7)"), LotoTiers(Cell("1,000円"))) + older);
    EXPECT_EQ(ParseBankPageText(Game::Loto6, named, 12, 0, &detail).substr(0, 18),
              "001201020304050607");
    EXPECT_EQ(detail, 0);
}

TEST(BankPageParse, TerminationStopsTheParseWithoutAReport) {
    const std::string page = ResultPage(Game::Loto6, 1000, 5);
    int asked = 0, detail = -1;
    // This callback counts its calls and asks to stop on the first one, so the parse must consult
    // it and then give up with no record.
    const std::function<bool()> stopAtOnce = [&] { return ++asked > 0; };
    EXPECT_EQ(ParseBankPageText(Game::Loto6, page, 1000, 0, &detail, stopAtOnce), "");
    EXPECT_EQ(detail, 0);
    EXPECT_GT(asked, 0);
    // Not asked to stop: the record.
    const std::function<bool()> never = [] { return false; };
    EXPECT_EQ(ParseBankPageText(Game::Loto6, page, 1000, 0, &detail, never),
              RealRecord(Game::Loto6, 1000));
}

TEST(BankPageParse, NumbersStraightWithoutWinnerIsAFailure) {
    auto page = [](const std::string& digits, const std::string& straight) {
        return AsDownloaded(
            "<P>回別</P><P>第77回</P><TABLE><TR><TH>抽せん数字</TH>" + Cell(digits) + "</TR>" +
            Tier("ストレート", straight) + Tier("ボックス", Cell("該当なし")) +
            Tier("セット（ストレート）", Cell("該当なし")) +
            Tier("セット（ボックス）", Cell("該当なし")) + "<TR><TH>販売実績額</TH></TR></TABLE>");
    };
    int detail = -1;
    // The straight amount 1,000,000 fills seven places; the other three tiers have no winner and
    // are all zeros.
    EXPECT_EQ(ParseBankPageText(Game::Numbers4, page("0123", Cell("1,000,000円")), 77, 0, &detail),
              "0077"
              "0123"
              "1000000"
              "000000"
              "0000000"
              "000000");
    EXPECT_EQ(detail, 0);
    EXPECT_EQ(ParseBankPageText(Game::Numbers4, page("0123", Cell("該当なし")), 77, 0, &detail),
              "");
    // A straight with no winner fails with detail 9 instead of being stored as zeros like the
    // other tiers.
    EXPECT_EQ(detail, 9);
    // "-123" reads as a number of four characters, but is no row of digits.
    EXPECT_EQ(ParseBankPageText(Game::Numbers4, page("-123", Cell("1,000円")), 77, 0, &detail), "");
    EXPECT_EQ(detail, 8);
}

TEST(BankPageUrls, RootIsSchemeAndAuthorityAndLinkIsAPath) {
    const std::pair<const char*, const char*> roots[] = {
        // The bank's own address: the first 27 characters are the same root.
        {"http://www.mizuhobank.co.jp/retail/takarakuji/loto/index.html",
         "http://www.mizuhobank.co.jp"},
        {"http://127.0.0.1:40123/retail/takarakuji/loto/index.html", "http://127.0.0.1:40123"},
        {"http://127.0.0.1:9/a", "http://127.0.0.1:9"},
        {"https://host?x=1", "https://host"},
        {"no-scheme/index.html", ""},
    };
    // The root keeps scheme and authority and drops path and query; text without a scheme gives an
    // empty root.
    for (const auto& [url, root] : roots) EXPECT_EQ(BankSiteRoot(url), root) << url;

    const std::pair<const char*, const char*> links[] = {
        {"/retail/loto6.html", "http://h:1/retail/loto6.html"},
        {"retail/loto6.html", "http://h:1/retail/loto6.html"},
        // Would otherwise make "h:1" a user name and send the request to other.host.
        {"@other.host/x", "http://h:1/@other.host/x"},
    };
    // A link without a leading slash gets one, and a link starting with "@" stays part of the
    // path, so the host never changes.
    for (const auto& [link, url] : links) EXPECT_EQ(BankResultPageUrl("http://h:1", link), url);
}

// --- the updaters ---

class BankUpdaterTest : public ::testing::Test {
  protected:
    // A page value that FakeIo answers by throwing instead of returning text.
    static constexpr const char* kThrows = "\x01throws";

    void SetUp() override {
        // Each test writes its ResultFiles into its own temp folder, and DrawCount starts at 0 for
        // every game, so no counts carry over between tests.
        Shared().dataDir = dir_.dir();
        for (Game game : kAllGames) Shared().drawCount[Index(game)] = 0;
    }
    void TearDown() override {
        // Injected FileOps failures and the URL table are shared across tests, so both are cleared
        // here.
        platform::FileOps::ClearFailures();
        Shared().urlTable.SetAll({});
    }

    // The game's ResultFile holds its first `draws` real draws.
    void StoreDraws(Game game, int draws) {
        // The real ResultFile is cut after `draws` stored records, so the file holds draws 1 to
        // `draws` with their line ends, and DrawCount is set to match.
        stored_ = testing::ReadFileBytes(testing::DataPath(ResultFileName(game)))
                      .substr(0, static_cast<std::size_t>(draws) * StoredRecordLength(game));
        testing::WriteFileBytes(dir_.path() / ResultFileName(game), stored_);
        Shared().drawCount[Index(game)] = draws;
    }
    std::string ResultFile(Game game) const {
        return testing::ReadFileBytes(dir_.path() / ResultFileName(game));
    }
    void SetEntries(const std::array<std::string, 4>& urls) {
        std::array<std::string, UrlTable::kEntries> entries;
        // The four URLs go into entries 10 to 13 in order; every other entry stays empty.
        for (int i = 0; i < 4; ++i) entries[10 + i] = urls[i];
        Shared().urlTable.SetAll(entries);
    }

    // Pages by URL (kThrows: the download raises an error; unknown URLs: empty text).
    BankPageIo FakeIo() {
        return {[this](const std::string& url) {
                    // Each URL is recorded before it is answered, so tests can check which pages
                    // were fetched and in what order.
                    requested_.push_back(url);
                    const auto page = pages_.find(url);
                    if (page == pages_.end()) return std::string();
                    if (page->second == kThrows) throw std::runtime_error("download failed");
                    return page->second;
                },
                [this](int code, int detail) { reports_.emplace_back(code, detail); },
                {}};
    }

    testing::TempDir dir_;
    std::string stored_;
    std::map<std::string, std::string> pages_;
    std::vector<std::string> requested_;
    std::vector<Report> reports_;
};

std::string EntryWithLink(const std::string& link, const std::string& image) {
    return AsDownloaded("<A HREF=\"" + link + "\"><IMG SRC=\"/img/" + image + "\"></A>");
}

TEST_F(BankUpdaterTest, FailedAttemptsReportStepAndAttempt) {
    const std::string a = "http://127.0.0.1:5/a.html", b = "http://127.0.0.1:5/b.html";
    const std::string ra = "http://127.0.0.1:5/ra.html", rb = "http://127.0.0.1:5/rb.html";
    // Each case stores 20 draws and puts pages a and b at the game's first two URL entries. Each
    // failed attempt adds one report, and the ResultFile and DrawCount must stay as stored.
    const struct {
        Game game;
        std::map<std::string, std::string> pages;
        std::vector<Report> reports;
    } cases[] = {
        {Game::Loto6, {{a, kThrows}}, {{112, 1}, {112, 13}}},
        {Game::MiniLoto,
         {{a, AsDownloaded("<IMG SRC=\"/BTN_LOTO6.JPG\">")},
          {b, AsDownloaded("<IMG SRC=\"/BTN_MINILOTO.JPG\"><A HREF=\"/ra.html\">")}},
         {{111, 4}, {111, 15}}},
        {Game::Numbers4,
         {{a, EntryWithLink("/ra.html", "BTN_NBS4.JPG")},
          {b, EntryWithLink("/rb.html", "BTN_NBS4.JPG")},
          {ra, kThrows}},
         {{110, 5}, {110, 17}}},
        {Game::Numbers3,
         {{a, EntryWithLink("/ra.html", "BTN_NBS3.JPG")},
          {b, EntryWithLink("/rb.html", "BTN_NBS3.JPG")},
          {ra, AsDownloaded("<P>第21回</P>")},
          {rb, ResultPage(Game::Numbers3, 20, 5)}},
         {{109, 7}}},  // the second page does not list draw 21 yet: no report
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(GameName(c.game));
        const int first = BankTable(c.game).firstUrlEntry;
        std::array<std::string, UrlTable::kEntries> entries;
        entries[first] = a;
        entries[first + 1] = b;
        Shared().urlTable.SetAll(entries);
        StoreDraws(c.game, 20);
        pages_ = c.pages;
        reports_.clear();
        EXPECT_FALSE(UpdateFromBank(c.game, FakeIo()));
        EXPECT_EQ(reports_, c.reports);
        EXPECT_EQ(ResultFile(c.game), stored_);
        EXPECT_EQ(Shared().drawCount[Index(c.game)], 20);
    }
}

TEST_F(BankUpdaterTest, FirstEntryRecordEndsTheUpdate) {
    // A root of 27 characters would be "http://127.0.0.1:5/retail/t".
    const std::string entry = "http://127.0.0.1:5/retail/takarakuji/loto/index.html";
    SetEntries({entry, "http://127.0.0.1:5/second.html", "", ""});
    // The nearest HREF before the image wins, in any letter case.
    pages_[entry] = AsDownloaded(
        "<a href=\"/wrong.html\">x</a><a href=\"/loto6.html\"><img src=\"/img/btn_loto6.jpg\">"
        "</a><a href=\"/after.html\">");
    pages_["http://127.0.0.1:5/loto6.html"] = ResultPage(Game::Loto6, 4, 5);
    // With no draws stored the next draw is 1. The page lists draws up to 4, yet only draw 1 is
    // appended, with CR LF.
    StoreDraws(Game::Loto6, 0);

    EXPECT_TRUE(UpdateFromBank(Game::Loto6, FakeIo()));
    // Once the first entry yields the record, the second entry is never fetched.
    EXPECT_EQ(requested_, (std::vector<std::string>{entry, "http://127.0.0.1:5/loto6.html"}));
    EXPECT_TRUE(reports_.empty());
    EXPECT_EQ(ResultFile(Game::Loto6), RealRecord(Game::Loto6, 1) + "\r\n");
    EXPECT_EQ(Shared().drawCount[Index(Game::Loto6)], 1);
}

TEST_F(BankUpdaterTest, LinkNeverLeavesTheBanksSite) {
    const std::string entry = "http://127.0.0.1:5/retail/index.html";
    SetEntries({"", "", entry, entry});
    pages_[entry] = EntryWithLink("@127.0.0.2:80/numbers4.html", "BTN_NBS4.JPG");
    StoreDraws(Game::Numbers4, 10);
    EXPECT_FALSE(UpdateFromBank(Game::Numbers4, FakeIo()));
    // Both entries are the same page, so each of the two attempts fetches it and its link, which
    // answers with empty text: four requests in all.
    ASSERT_EQ(requested_.size(), 4u);
    // The "@" part stays in the path, on the same host and port as the entry.
    EXPECT_EQ(requested_[1], "http://127.0.0.1:5/@127.0.0.2:80/numbers4.html");
}

TEST_F(BankUpdaterTest, FailedAppendIsReportedWithTheGamesDetail) {
    const std::string entry = "http://127.0.0.1:5/loto.html";
    SetEntries({entry, entry, "", ""});
    pages_[entry] = EntryWithLink("/mini.html", "BTN_MINILOTO.JPG");
    pages_["http://127.0.0.1:5/mini.html"] = ResultPage(Game::MiniLoto, 33, 5);
    StoreDraws(Game::MiniLoto, 30);
    // Renaming the twin fails, so the append of draw 31 fails after the page was parsed.
    platform::FileOps::FailOn(platform::FileOp::Rename, dir_.dir() + TwinFileName(Game::MiniLoto));

    EXPECT_FALSE(UpdateFromBank(Game::MiniLoto, FakeIo()));
    // The append failure is reported under MiniLOTO's page-error code with detail 12, and file and
    // count stay as they were.
    EXPECT_EQ(reports_, (std::vector<Report>{{111, 12}}));
    EXPECT_EQ(ResultFile(Game::MiniLoto), stored_);
    EXPECT_EQ(Shared().drawCount[Index(Game::MiniLoto)], 30);
}

// --- end to end over loopback ---

TEST_F(BankUpdaterTest, GameOneDrawBehindCatchesUpFromTheBanksSite) {
    // These tests use real HTTP to a BankSite served on loopback, which also supplies the entry
    // URLs of all four games.
    platform::InitHttp();
    BankSite bank;
    SetEntries(bank.EntryUrls());
    // LOTO6 must go the second way: the first LOTO page has no button images.
    bank.SetEntryFault(10, BankEntryFault::NoButtonImage);
    const struct {
        Game game;
        bool (*update)(const platform::WorkerThread*);
    } games[] = {{Game::Loto6, UpdateLoto6FromBank},
                 {Game::MiniLoto, UpdateMiniLotoFromBank},
                 {Game::Numbers4, UpdateNumbers4FromBank},
                 {Game::Numbers3, UpdateNumbers3FromBank}};
    for (const auto& g : games) {
        SCOPED_TRACE(GameName(g.game));
        const int total = bank.TotalDraws(SiteGame(g.game));
        // With the games one draw behind, each updater must fetch the page and append exactly the
        // last draw, after which the file equals the whole real ResultFile.
        StoreDraws(g.game, total - 1);
        EXPECT_TRUE(g.update(nullptr));
        EXPECT_EQ(ResultFile(g.game),
                  testing::ReadFileBytes(testing::DataPath(ResultFileName(g.game))));
        EXPECT_EQ(Shared().drawCount[Index(g.game)], total);
        // Up to date: the next draw is not on the page, nothing is appended.
        EXPECT_FALSE(g.update(nullptr));
        EXPECT_EQ(Shared().drawCount[Index(g.game)], total);
    }
}

}  // namespace
}  // namespace tivoran
