// The updater's decisions without network or widgets: the product table, the VersionList
// fields, the status texts, the signature check and what the maker signs.
#include <gtest/gtest.h>
#include <sodium.h>

#include "platform/signature.h"
#include "quendle/product_table.h"
#include "quendle/status_steps.h"
#include "quendle/update_download.h"
#include "quendle/version_list.h"

namespace tivoran::quendle {
namespace {

// Each case goes through ParseProductNumber and then SelectProduct, as the program does; "5x",
// "-5" and the overflowing "99999999999" must all parse to something that selects nothing.
TEST(ProductTable, SelectsListedNumbersOnly) {
    struct Case {
        std::vector<std::string> arguments;
        int number;  // 0: nothing selected
        const char* key;
        // True only for the numbers ten above a product (11 to 14 and 17), which select the same
        // row as the number without the ten.
        bool folderFromRegistry;
    };
    const Case cases[] = {
        {{}, 0, nullptr, false},
        {{"0"}, 0, nullptr, false},
        {{"10"}, 0, nullptr, false},
        {{"15"}, 0, nullptr, false},
        {{"16"}, 0, nullptr, false},
        {{"18"}, 0, nullptr, false},
        {{"99"}, 0, nullptr, false},
        {{"-5"}, 0, nullptr, false},
        {{"5x"}, 0, nullptr, false},
        {{"99999999999"}, 0, nullptr, false},
        {{"1"}, 1, "BRISOLDE", false},
        {{"5"}, 5, "K-PALLIMO", false},
        {{"6"}, 6, "R-PALLIMO", false},
        {{"8"}, 8, "L-HARROW", false},
        {{"9"}, 9, "N-HARROW", false},
        {{"11"}, 1, "BRISOLDE", true},
        {{"12"}, 2, "QUASTREL", true},
        {{"13"}, 3, "FERROWIND", true},
        {{"14"}, 4, "CARVELLE", true},
        {{"17"}, 7, "DEMBREY", true},
        {{"5", "ignored"}, 5, "K-PALLIMO", false},
    };
    for (const Case& c : cases) {
        const std::string label = c.arguments.empty() ? "(none)" : c.arguments[0];
        const int parsed = ParseProductNumber(c.arguments);
        const ProductEntry* entry = SelectProduct(parsed);
        // Unlisted numbers stop here; only a selected entry goes on to have its number, key and
        // folder flag checked.
        if (c.number == 0) {
            EXPECT_EQ(entry, nullptr) << label;
            continue;
        }
        ASSERT_NE(entry, nullptr) << label;
        EXPECT_EQ(entry->number, c.number) << label;
        EXPECT_STREQ(entry->productKey, c.key) << label;
        // The flag is asked of the raw parsed number, because 1 and 11 select the same entry and
        // differ only here.
        EXPECT_EQ(TakesFolderFromRegistry(parsed), c.folderFromRegistry) << label;
    }
    // Only the first argument counts, as the "ignored" case shows, and an empty list parses to
    // kNoProductNumber.
    EXPECT_EQ(ParseProductNumber({}), kNoProductNumber);
}

TEST(ProductTable, PositionsFollowTheVersionListLayout) {
    for (int n = 1; n <= 9; ++n) {
        // Products 1 to 7 take four-character fields from position 1 (n = 5 gives 4*4+1 = 17); 8
        // and 9 sit at 97 and 101, and the last field ends at 104.
        const int expected = n <= 7 ? 4 * (n - 1) + 1 : (n == 8 ? 97 : 101);
        EXPECT_EQ(SelectProduct(n)->versionListPosition, expected) << n;
    }
    const ProductEntry* pallimo = SelectProduct(5);
    EXPECT_STREQ(pallimo->programFile, "pallimo");
    EXPECT_STREQ(pallimo->displayName, "Tivoran");
    EXPECT_STREQ(pallimo->defaultVersion, "0017");
    EXPECT_STREQ(pallimo->productCode, "kzr");
}

TEST(VersionList, ValidityFieldsAndVerText) {
    EXPECT_TRUE(IsValidVersionList("0040"));
    EXPECT_FALSE(IsValidVersionList(""));
    EXPECT_FALSE(IsValidVersionList(" 0040"));
    EXPECT_FALSE(IsValidVersionList("<HTML>"));

    // The list is 104 zeros with three fields set; replace counts from 0, so offset 16 is the
    // position 17 that ListedVersion counts from 1.
    std::string list(104, '0');
    list.replace(16, 4, "0052");
    list.replace(96, 4, "0123");
    list.replace(100, 4, "0456");
    const struct {
        int position;
        const char* digits;
        int version;
    } listed[] = {{17, "0052", 52}, {97, "0123", 123}, {101, "0456", 456}};
    for (const auto& c : listed) {
        const auto field = ListedVersion(list, c.position);
        ASSERT_TRUE(field) << c.position;
        // The digits as the list gives them, leading zeros and all: what the signature names.
        EXPECT_EQ(field->digits, c.digits);
        EXPECT_EQ(field->version, c.version);
    }
    // The field at position 101 runs through character 104, so a list of 103 characters is too
    // short.
    EXPECT_FALSE(ListedVersion(list.substr(0, 103), 101));  // list too short
    EXPECT_FALSE(ListedVersion("0000 51x", 5));             // not four digits
    EXPECT_FALSE(ListedVersion("0000-051", 5));
    // Positions count from 1, so 0 is rejected.
    EXPECT_FALSE(ListedVersion("0051", 0));

    // The last digit becomes the part after the point: 51 gives "Ver5.1" and 100 gives "Ver10.0";
    // a single digit 5 leaves nothing before the point, "Ver.5".
    EXPECT_EQ(VerText(51), "Ver5.1");
    EXPECT_EQ(VerText(100), "Ver10.0");
    EXPECT_EQ(VerText(5), "Ver.5");
}

TEST(StatusSteps, TextsAndButtonsOfEveryStep) {
    // The fields are the display name, the version text, the total byte count (2048) and the bytes
    // done (1024).
    StatusFacts facts{"Tivoran", "Ver5.2", 2048, 1024};
    const auto up = StatusChangeFor(StatusStep::UpToDate, {"Tivoran", "Ver5.1", 0, 0});
    EXPECT_EQ(*up.label2, "現在、ご使用のTivoranは最新ﾊﾞｰｼﾞｮﾝ(Ver5.1)です");
    EXPECT_FALSE(up.finish);

    const auto start = StatusChangeFor(StatusStep::StartProgress, facts);
    EXPECT_EQ(*start.label2, "Tivoran Ver5.2 をダウンロード中...");
    EXPECT_EQ(*start.label3, "0 %");
    EXPECT_TRUE(start.showProgress);
    EXPECT_EQ(start.progressMax, 2048);

    const auto progress = StatusChangeFor(StatusStep::Progress, facts);
    // 1024 of 2048 gives 50; this text ends in a full-width percent sign, while the StartProgress
    // text uses "0 %", and the test pins both exactly.
    EXPECT_EQ(*progress.label3, "50 ％");
    EXPECT_EQ(*progress.progressPosition, 1024);

    EXPECT_EQ(*StatusChangeFor(StatusStep::ProductRunning, facts).label2,
              "Tivoranは起動中のためアップデート出来ませんでした");
    const auto aborted = StatusChangeFor(StatusStep::Aborted, facts);
    EXPECT_EQ(*aborted.label1, "Tivoranのバージョンアップ処理終了");
    EXPECT_EQ(*aborted.label2, "バージョンアップ処理を中止しました");

    // These steps leave the run going, so finish stays false.
    for (StatusStep s :
         {StatusStep::DownloadStart, StatusStep::StartProgress, StatusStep::Progress,
          StatusStep::DownloadComplete, StatusStep::ProductRunning, StatusStep::UpToDate})
        EXPECT_FALSE(StatusChangeFor(s, facts).finish);
    // Only these four end the run.
    for (StatusStep s : {StatusStep::Finished, StatusStep::ConnectFailed, StatusStep::DownloadError,
                         StatusStep::Aborted})
        EXPECT_TRUE(StatusChangeFor(s, facts).finish);

    // 1023*100/2048 is 49.95, which Percent truncates to 49; a zero total gives 0 instead of a
    // division by zero.
    EXPECT_EQ(Percent(1023, 2048), 49);  // truncated
    EXPECT_EQ(Percent(0, 0), 0);
    // A file longer than the bar can count is shown in proportion.
    const long long huge = 6'000'000'000LL;
    // Six billion bytes is more than an int can hold, so the maximum is scaled; half the bytes
    // must land within 1 of half that scaled maximum.
    const auto hugeStart = StatusChangeFor(StatusStep::StartProgress, {"x", "Ver1.0", huge, 0});
    const auto hugeHalf = StatusChangeFor(StatusStep::Progress, {"x", "Ver1.0", huge, huge / 2});
    EXPECT_NEAR(*hugeHalf.progressPosition, hugeStart.progressMax / 2, 1);
}

TEST(Signature, OnlyTheMakersSignatureOverTheWholeFileCounts) {
    // sodium_init returns 0, or 1 if it already ran; only a negative value is a failure.
    ASSERT_GE(sodium_init(), 0);
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    const std::string file = "#!/bin/sh\necho new build\n";
    std::string signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(file.data()), file.size(), sk);
    // sodium_bin2hex needs room for a terminating NUL, so the buffer is 2*32+1 long and pop_back
    // leaves exactly 64 hex characters.
    std::string hex(2 * sizeof pk + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), pk, sizeof pk);
    hex.pop_back();

    const auto key = platform::ParseSigningPublicKey(hex);
    ASSERT_TRUE(key);
    std::string upper = hex;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Upper-case hex parses to the same key as lower-case.
    EXPECT_EQ(platform::ParseSigningPublicKey(upper), key);
    // Rejected in turn: empty, one character short, one too many, a non-hex first character, and a
    // leading space.
    for (const std::string& bad :
         {std::string(), hex.substr(1), hex + "0", "g" + hex.substr(1), " " + hex.substr(1)})
        EXPECT_FALSE(platform::ParseSigningPublicKey(bad)) << bad;

    EXPECT_TRUE(platform::VerifyDetachedSignature(file, signature, *key));
    std::string tampered = file;
    // Flipping one bit of the file, adding a byte, or cutting, lengthening or emptying the
    // signature each makes verification fail.
    tampered[3] ^= 1;
    EXPECT_FALSE(platform::VerifyDetachedSignature(tampered, signature, *key));
    EXPECT_FALSE(platform::VerifyDetachedSignature(file + "x", signature, *key));
    EXPECT_FALSE(platform::VerifyDetachedSignature(file, signature.substr(1), *key));
    EXPECT_FALSE(platform::VerifyDetachedSignature(file, signature + "x", *key));
    EXPECT_FALSE(platform::VerifyDetachedSignature(file, "", *key));
    unsigned char otherPk[crypto_sign_PUBLICKEYBYTES], otherSk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(otherPk, otherSk);
    platform::SigningPublicKey other;
    std::copy(std::begin(otherPk), std::end(otherPk), other.begin());
    // A key other than the signer's rejects the same signature.
    EXPECT_FALSE(platform::VerifyDetachedSignature(file, signature, other));
}

TEST(Signature, MakerSignsProductKeyVersionDigitsAndFile) {
    // The signed message starts with the product key and the version digits on lines of their own,
    // with the digits as listed ("0052", not 52), and then the file.
    EXPECT_EQ(SignedReleaseHead("K-PALLIMO", "0052"), "K-PALLIMO\n0052\n");
    // A signature made the maker's way, over the message written out by hand.
    ASSERT_GE(sodium_init(), 0);
    platform::SigningPublicKey pk;
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk.data(), sk);
    const std::string file = "#!/bin/sh\necho 5.2\n";
    const std::string message = "K-PALLIMO\n0052\n" + file;
    std::string signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         sk);
    EXPECT_TRUE(platform::VerifyDetachedSignature(SignedReleaseHead("K-PALLIMO", "0052") + file,
                                                  signature, pk));
    // Other version digits, another product key, or no head at all each change the message, so the
    // signature over the real one fails.
    EXPECT_FALSE(platform::VerifyDetachedSignature(SignedReleaseHead("K-PALLIMO", "0051") + file,
                                                   signature, pk));
    EXPECT_FALSE(platform::VerifyDetachedSignature(SignedReleaseHead("DEMBREY", "0052") + file,
                                                   signature, pk));
    EXPECT_FALSE(platform::VerifyDetachedSignature(file, signature, pk));
}

}  // namespace
}  // namespace tivoran::quendle
