// LatestInfo: its fields by position, and the step that reads it from entry 0 or entry 1.
#include "pallimo/check/latest_info.h"

#include <gtest/gtest.h>

#include "pallimo/check/download.h"
#include "pallimo/check/shared_state.h"
#include "testing/servers/maker_site.h"

namespace tivoran {
namespace {

using testing::Fault;
using testing::MakerSite;

// A LatestInfo text with distinct values at every read position.
std::string SampleText(int length) {
    // Fields sit in four-character slots: 4 quastrel (0011), 8 ferrowind, 12 carvelle, 16 pallimo
    // (0051), 24 dembrey, 32 Numbers3 (0733), 36 Numbers4, 40 MiniLoto and 44 LOTO6 (0766); the
    // leading '1' passes the leading-digit check.
    std::string text = "1xxx0011002200330051xxxx0066xxxx0733074407550766";
    // The 48 characters are padded with 48 x so REZIVoruvo's field sits at 96 to 99; substr then
    // cuts the text for the short cases, e.g. 60 keeps LOTO6 but loses that field.
    text += std::string(96 - text.size(), 'x') + "0099";
    return text.substr(0, length);
}

TEST(LatestInfoFieldsTest, EveryFieldAtItsPosition) {
    const LatestInfoFields f = ParseLatestInfo(SampleText(100));
    EXPECT_EQ(f.quastrelVersion, 11);
    EXPECT_EQ(f.ferrowindVersion, 22);
    EXPECT_EQ(f.carvelleVersion, 33);
    EXPECT_EQ(f.pallimoVersion, 51);
    EXPECT_EQ(f.dembreyVersion, 66);
    EXPECT_EQ(f.numbers3Latest, 733);
    EXPECT_EQ(f.numbers4Latest, 744);
    EXPECT_EQ(f.miniLotoLatest, 755);
    EXPECT_EQ(f.loto6Latest, 766);
    EXPECT_EQ(f.rezivoruvoVersion, 99);
    EXPECT_EQ(f.LatestDraw(Game::Loto6), 766);
    EXPECT_EQ(f.LatestDraw(Game::Numbers3), 733);
}

// A field that does not fit inside the text, or holds a non-digit, reads as 9999 rather than as a
// partial number.
TEST(LatestInfoFieldsTest, ShortOrNonNumericFieldsRead9999) {
    const LatestInfoFields sixty = ParseLatestInfo(SampleText(60));
    EXPECT_EQ(sixty.loto6Latest, 766);
    EXPECT_EQ(sixty.dembreyVersion, 66);
    EXPECT_EQ(sixty.rezivoruvoVersion, 9999);

    const LatestInfoFields cut = ParseLatestInfo(SampleText(47));  // LOTO6 field half there
    EXPECT_EQ(cut.miniLotoLatest, 755);
    EXPECT_EQ(cut.loto6Latest, 9999);

    std::string text = SampleText(100);
    text.replace(44, 4, "07a6");
    EXPECT_EQ(ParseLatestInfo(text).loto6Latest, 9999);
    EXPECT_EQ(ParseLatestInfo("").pallimoVersion, 9999);
}

TEST(LatestInfoFieldsTest, OnlyALeadingDigitIsAccepted) {
    EXPECT_TRUE(LatestInfoAccepted("0"));
    EXPECT_TRUE(LatestInfoAccepted(SampleText(100)));
    // A leading blank, letter, sign or markup, or no character at all, is refused.
    for (const char* bad : {"", " 1000", "A000", "-100", "+100", "<HTML>"})
        EXPECT_FALSE(LatestInfoAccepted(bad)) << bad;
}

class ReadLatestInfoTest : public ::testing::Test {
  protected:
    // Entry 1 differs from entry 0 only in its first character, '2', so a test can tell from that
    // character which entry was read.
    void SetUp() override {
        SetDownloadTimeoutForTesting(300);
        Shared().settings.ldf = Shared().settings.lpx = false;
        Shared().urlTable.SetAll(site.UrlEntries());
        site.SetLatestInfoText(0, SampleText(100) + "\r\n");
        site.SetLatestInfoText(1, "2" + SampleText(100).substr(1) + "\r\n");
    }
    void TearDown() override { SetDownloadTimeoutForTesting(0); }

    // The tests show entry 0 is served by site.mirror() and entry 1 by site.main(), so this counts
    // the fallback requests.
    int MainAsked() const { return site.main().RequestCount(MakerSite::LatestInfoRoute()); }

    MakerSite site;
};

TEST_F(ReadLatestInfoTest, FirstCopyIsUsedWhenGood) {
    const LatestInfoRead read = ReadLatestInfo(nullptr);
    EXPECT_TRUE(read.ok);
    EXPECT_FALSE(read.secondServer);
    EXPECT_EQ(read.text, SampleText(100));  // line break removed
    EXPECT_EQ(MainAsked(), 0);
}

TEST_F(ReadLatestInfoTest, BadFirstCopyMovesToEntryOne) {
    for (const char* bad : {" 100", "X100", ""}) {
        site.SetLatestInfoText(0, bad);
        const LatestInfoRead read = ReadLatestInfo(nullptr);
        EXPECT_TRUE(read.ok) << bad;
        EXPECT_TRUE(read.secondServer);
        EXPECT_EQ(read.text.substr(0, 1), "2");
    }
}

TEST_F(ReadLatestInfoTest, UnreachableFirstCopyMovesToEntryOne) {
    site.mirror().SetFault(MakerSite::LatestInfoRoute(), Fault::Stall);
    const LatestInfoRead read = ReadLatestInfo(nullptr);
    EXPECT_TRUE(read.ok);
    EXPECT_TRUE(read.secondServer);
}

TEST_F(ReadLatestInfoTest, BothCopiesBadIsAFailure) {
    site.SetLatestInfoText(0, "x");
    site.main().SetFault(MakerSite::LatestInfoRoute(), Fault::ErrorPage);
    const LatestInfoRead read = ReadLatestInfo(nullptr);
    EXPECT_FALSE(read.ok);
    // secondServer stays true on failure, and entry 1 is asked exactly once.
    EXPECT_TRUE(read.secondServer);
    EXPECT_EQ(MainAsked(), 1);
}

TEST_F(ReadLatestInfoTest, ServedLatestInfoMatchesTheServedDraws) {
    site.ClearOverrides();
    // With the overrides cleared the site builds the text from its own draws; putting LOTO6 three
    // behind shows that the field follows the site.
    site.SetDrawsBehind(testing::kLoto6, 3);
    const LatestInfoRead read = ReadLatestInfo(nullptr);
    ASSERT_TRUE(read.ok);
    const LatestInfoFields f = ParseLatestInfo(read.text);
    EXPECT_EQ(f.loto6Latest, site.TotalDraws(testing::kLoto6) - 3);
    EXPECT_EQ(f.numbers3Latest, site.TotalDraws(testing::kNumbers3));
    EXPECT_EQ(f.pallimoVersion, 51);
}

}  // namespace
}  // namespace tivoran
