/*
 * Tests the key=value settings file. Parsing has to cope with a byte order mark, CRLF and LF
 * endings, comments, and blank and malformed lines, and the tests check how both the named fields
 * and the `all` map are filled. The fixture clears TIVORAN_CONF and makes a temporary folder the
 * program folder, then restores both afterwards, so each test reads only its own files. HostNameOf
 * is checked on addresses that carry ports, user info and IPv6 brackets.
 */
#include "platform/deliverable_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/folders.h"
#include "testing/test_profile.h"

namespace tivoran::platform {
namespace {

TEST(DeliverableSettings, ParsesKeysValuesCommentsAndBlanks) {
    // Mixes CRLF and LF endings, a leading byte order mark and blanks around a line; the
    // expectations below show that endings are dropped and values trimmed.
    const auto s = ParseDeliverableSettings(
        "\xEF\xBB\xBF# servers of the demo\r\n"
        "MainServer = 127.0.0.1:8080\r\n"
        "\r\n"
        "  MirrorServer=127.0.0.1:8081  \n"
        "MirrorAccount=quillmoss\n"
        "ProductPageUrl=http://127.0.0.1:8080/p?a=1&b=2\n"  // only the first "=" splits
        "BankPageUrl=\n"
        "no equals sign here\n"
        "=value without key\n"
        "Extra=one\n"
        "Extra=two\n"  // the last one counts
        "UpdateKey=00ff\n"
        "MakerHomeUrl=http://127.0.0.1:8080/");  // no line end at the end
    EXPECT_EQ(s.mainServer, "127.0.0.1:8080");
    EXPECT_EQ(s.mirrorServer, "127.0.0.1:8081");
    EXPECT_EQ(s.mirrorAccount, "quillmoss");
    EXPECT_EQ(s.productPageUrl, "http://127.0.0.1:8080/p?a=1&b=2");
    EXPECT_EQ(s.bankPageUrl, "");
    EXPECT_EQ(s.makerHomeUrl, "http://127.0.0.1:8080/");
    EXPECT_EQ(s.updateKey, "00ff");
    EXPECT_EQ(s.all.at("Extra"), "two");
    // Eight keys remain: MainServer, MirrorServer, MirrorAccount, ProductPageUrl, BankPageUrl,
    // Extra, UpdateKey and MakerHomeUrl. The comment, the line without "=" and the line without a
    // key add nothing.
    EXPECT_EQ(s.all.size(), 8u);
    EXPECT_EQ(s.all.count("# servers of the demo"), 0u);
}

TEST(DeliverableSettings, MissingKeysAreEmpty) {
    // Key names are matched by case, so the lowercase "mainserver" fills nothing.
    const auto s = ParseDeliverableSettings("# nothing\nmainserver=case matters\n");
    EXPECT_EQ(s.mainServer, "");
    EXPECT_EQ(s.mirrorServer, "");
    EXPECT_EQ(s.makerHomeUrl, "");
}

class DeliverableSettingsFile : public ::testing::Test {
  protected:
    // Saves and clears TIVORAN_CONF so that an outside setting cannot redirect the lookup, then
    // makes the temporary folder the program folder.
    void SetUp() override {
        const char* old = std::getenv("TIVORAN_CONF");
        hadConf_ = old != nullptr;
        if (old) savedConf_ = old;
        ::unsetenv("TIVORAN_CONF");
        SetAppDirForTesting(dir_.dir());
    }
    void TearDown() override {
        // Drops the program-folder override and puts TIVORAN_CONF back exactly as it was, or
        // leaves it unset if it had been unset.
        SetAppDirForTesting("");
        if (hadConf_)
            ::setenv("TIVORAN_CONF", savedConf_.c_str(), 1);
        else
            ::unsetenv("TIVORAN_CONF");
    }
    tivoran::testing::TempDir dir_;
    bool hadConf_ = false;
    std::string savedConf_;
};

TEST_F(DeliverableSettingsFile, ReadsTheFileBesideTheProgram) {
    // With no variable set, the file is tivoran.conf in the program folder; the name is appended
    // to dir() with no separator added.
    EXPECT_EQ(DeliverableSettingsPath(), dir_.dir() + "tivoran.conf");
    EXPECT_TRUE(LoadDeliverableSettings().all.empty());  // missing file: nothing configured
    tivoran::testing::WriteFileBytes(dir_.path() / "tivoran.conf", "MainServer=127.0.0.1:1\n");
    EXPECT_EQ(LoadDeliverableSettings().mainServer, "127.0.0.1:1");
}

TEST_F(DeliverableSettingsFile, TheEnvironmentCanNameAnotherFile) {
    const auto other = dir_.path() / "other.conf";
    tivoran::testing::WriteFileBytes(other, "MirrorServer=127.0.0.1:2\n");
    ::setenv("TIVORAN_CONF", other.c_str(), 1);
    EXPECT_EQ(DeliverableSettingsPath(), other.string());
    EXPECT_EQ(LoadDeliverableSettings().mirrorServer, "127.0.0.1:2");
}

TEST(DeliverableSettings, HostNameOfAnAddress) {
    EXPECT_EQ(HostNameOf("http://www.quillmoss.example/index.html"), "www.quillmoss.example");
    EXPECT_EQ(HostNameOf("https://www.quillmoss.example"), "www.quillmoss.example");
    EXPECT_EQ(HostNameOf("http://127.0.0.1:8080/a/?b#c"), "127.0.0.1");
    // User info and port are stripped from the host, while an IPv6 address keeps its brackets.
    EXPECT_EQ(HostNameOf("http://user:pw@host.example:81/"), "host.example");
    EXPECT_EQ(HostNameOf("http://[::1]:8080/"), "[::1]");
    EXPECT_EQ(HostNameOf(""), "");
}

}  // namespace
}  // namespace tivoran::platform
