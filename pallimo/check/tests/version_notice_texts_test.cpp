// The texts of the new-version notices: version texts, stored digits, the two notice texts.
#include "pallimo/check/version_notice_texts.h"

#include <gtest/gtest.h>

namespace tivoran {
namespace {

// The shown text puts a point before the last digit with no leading zero (5 gives ".5"); the
// stored text pads to four digits, and 9999 already fills them.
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

// Only the second line differs: update true asks to update, false asks to download, and the
// caption is one fixed constant.
TEST(VersionNoticeTextTest, UpdateAndDownloadTexts) {
    EXPECT_EQ(NewVersionNoticeText("Tivoran", 52, true),
              "Tivoran Ver 5.2 がリリースされました\n今すぐアップデートしますか？\n"
              "このメッセージを以後、表示しない場合はキャンセルを押して下さい");
    EXPECT_EQ(NewVersionNoticeText("REZIVoruvo", 12, false),
              "REZIVoruvo Ver 1.2 がリリースされました\n今すぐダウンロードしますか？\n"
              "このメッセージを以後、表示しない場合はキャンセルを押して下さい");
    EXPECT_STREQ(kNewVersionCaption, "New バージョンのお知らせ");
}

}  // namespace
}  // namespace tivoran
