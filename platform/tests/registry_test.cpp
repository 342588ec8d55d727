#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "testing/test_profile.h"

namespace tivoran::platform {
namespace {

using tivoran::testing::ReadFileBytes;
using tivoran::testing::WriteFileBytes;

const std::string kKey = "Software\\QuillmossSoft\\K-PALLIMO";

class RegistryTest : public ::testing::Test {
  protected:
    tivoran::testing::TempDir dir_;
    std::filesystem::path hive_ = dir_.path() / "sub" / "user.reg";
    RegistryStore store_{hive_};
};

TEST_F(RegistryTest, MissingHiveIsEmpty) {
    EXPECT_EQ(store_.Read(kKey, "win"), std::nullopt);
    EXPECT_TRUE(store_.Values(kKey).empty());
    EXPECT_FALSE(store_.Delete(kKey, "win"));
}

TEST_F(RegistryTest, WritesTheRegistryEditorFormat) {
    store_.Write(kKey, "win", "1");
    store_.Write(kKey, "wav", "C:\\x\\\"pallimo\".wav");
    store_.Write("Software\\QuillmossSoft\\CARVELLE", "dir", "/opt/carvelle");
    EXPECT_EQ(ReadFileBytes(hive_),
              "REGEDIT4\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\QuillmossSoft\\K-PALLIMO]\n"
              "\"win\"=\"1\"\n"
              "\"wav\"=\"C:\\\\x\\\\\\\"pallimo\\\".wav\"\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\QuillmossSoft\\CARVELLE]\n"
              "\"dir\"=\"/opt/carvelle\"\n");
    EXPECT_EQ(store_.Read(kKey, "wav"), "C:\\x\\\"pallimo\".wav");
}

TEST_F(RegistryTest, RoundTripOfAwkwardTexts) {
    const std::string values[] = {
        "",           "\\", "\"", "\\\"", "a=b", "[x]", "末尾\\", " blanks ", "; not a comment",
        "\"x\"=\"y\""};
    int i = 0;
    for (const auto& v : values) store_.Write(kKey, "v" + std::to_string(i++), v);
    store_.Write(kKey, "na\"me\\", "odd name");
    RegistryStore again(hive_);  // nothing is kept in the object
    i = 0;
    for (const auto& v : values) EXPECT_EQ(again.Read(kKey, "v" + std::to_string(i++)), v);
    EXPECT_EQ(again.Read(kKey, "na\"me\\"), "odd name");
    EXPECT_EQ(again.Values(kKey).size(), std::size(values) + 1);
}

TEST_F(RegistryTest, NamesAreComparedWithoutCase) {
    store_.Write(kKey, "Win", "1");
    store_.Write("software\\quillmosssoft\\k-pallimo", "WIN", "0");
    EXPECT_EQ(store_.Read("SOFTWARE\\QuillmossSoft\\K-Pallimo\\", "win"), "0");
    const auto values = store_.Values(kKey);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values.begin()->first, "Win");  // the first spelling stays
    EXPECT_TRUE(store_.Delete(kKey, "wIN"));
    EXPECT_EQ(store_.Read(kKey, "win"), std::nullopt);
}

TEST_F(RegistryTest, DeleteRemovesOneValue) {
    store_.Write(kKey, "pox", "10");
    store_.Write(kKey, "poy", "20");
    EXPECT_TRUE(store_.Delete(kKey, "pox"));
    EXPECT_FALSE(store_.Delete(kKey, "pox"));
    EXPECT_FALSE(store_.Delete("Software\\Nobody", "pox"));
    EXPECT_EQ(store_.Values(kKey), (std::map<std::string, std::string>{{"poy", "20"}}));
}

TEST_F(RegistryTest, ReadsFilesWrittenByHandOrByWindows) {
    WriteFileBytes(hive_,
                   "\xEF\xBB\xBFREGEDIT4\r\n\r\n"
                   "; edited by hand\r\n"
                   "[HKEY_CURRENT_USER\\Software\\QuillmossSoft\\K-PALLIMO]\r\n"
                   "\"mod\"=\"1\"  \r\n"
                   "@=\"default\"\r\n"
                   "[HKEY_CURRENT_USER\\Software\\QuillmossSoft\\K-PALLIMO]\r\n"
                   "\"mod\"=\"0\"\r\n");
    EXPECT_EQ(store_.Read(kKey, "mod"), "0");  // a later line wins, as on import
    EXPECT_EQ(store_.Read(kKey, ""), "default");
    store_.Write(kKey, "cnt", "3");  // keeps what was there
    EXPECT_EQ(store_.Read(kKey, "mod"), "0");
    EXPECT_EQ(store_.Read(kKey, ""), "default");
}

// What the registry editor's format allows around the header is no damage: such a hive is
// empty, like an empty file, and the next write puts a proper one in its place.
TEST_F(RegistryTest, HiveOfOnlyBlankLinesCommentsOrAByteOrderMarkIsEmpty) {
    const std::string empties[] = {"",
                                   "\xEF\xBB\xBF",
                                   "\n\n",
                                   "\r\n  \t\r\n",
                                   "; nothing here yet\n",
                                   "\xEF\xBB\xBF; exported by hand\r\n\r\n"};
    for (const auto& text : empties) {
        SCOPED_TRACE(::testing::PrintToString(text));
        WriteFileBytes(hive_, text);
        EXPECT_EQ(store_.Read(kKey, "win"), std::nullopt);
        EXPECT_TRUE(store_.Values(kKey).empty());
        EXPECT_FALSE(store_.Delete(kKey, "win"));
        store_.Write(kKey, "win", "1");
        EXPECT_EQ(ReadFileBytes(hive_),
                  "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\QuillmossSoft\\K-PALLIMO]\n"
                  "\"win\"=\"1\"\n");
    }
}

// Keys and values are found by name also in a large hive, with the first spelling kept.
TEST_F(RegistryTest, LargeHiveKeepsEveryKeyAndValue) {
    std::string text = "REGEDIT4\n";
    for (int k = 0; k < 3000; ++k) {
        text += "\n[HKEY_CURRENT_USER\\Software\\Sister\\Key" + std::to_string(k) + "]\n";
        text += "\"Value\"=\"" + std::to_string(k) + "\"\n";
    }
    // A key written twice with another case and a value again: one key, the later value.
    text += "[HKEY_CURRENT_USER\\SOFTWARE\\sister\\KEY7]\n\"VALUE\"=\"seven\"\n\"x\"=\"y\"\n";
    WriteFileBytes(hive_, text);
    EXPECT_EQ(store_.Read("Software\\Sister\\Key2999", "value"), "2999");
    EXPECT_EQ(store_.Read("Software\\Sister\\key7", "value"), "seven");
    EXPECT_EQ(store_.Values("Software\\Sister\\Key7"),
              (std::map<std::string, std::string>{{"Value", "seven"}, {"x", "y"}}));
    EXPECT_TRUE(store_.Delete("Software\\Sister\\Key7", "VALUE"));
    EXPECT_EQ(store_.Read("Software\\Sister\\Key7", "x"), "y");
    EXPECT_EQ(store_.Read("Software\\Sister\\Key7", "value"), std::nullopt);
    EXPECT_EQ(store_.Read("Software\\Sister\\Key1500", "Value"), "1500");
}

TEST_F(RegistryTest, DamagedHiveIsAnErrorAndIsNotOverwritten) {
    const std::string damaged[] = {
        "not a registry file\n",
        "REGEDIT4\n\"win\"=\"1\"\n",                                // value before any key
        "REGEDIT4\n[HKEY_CURRENT_USER\\Software\n\"win\"=\"1\"\n",  // key line cut off
        "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software]\n",               // another root
        "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\n\"win\"=\"1\n",   // open quote
        "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\n\"win\"=dword:00000001\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\n\"win\"=\"a\\q\"\n",  // unknown escape
        "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\nwin=1\n",
    };
    for (const auto& text : damaged) {
        WriteFileBytes(hive_, text);
        EXPECT_THROW(store_.Read("Software", "win"), RegistryError) << text;
        EXPECT_THROW(store_.Write("Software", "win", "0"), RegistryError) << text;
        EXPECT_THROW(store_.Delete("Software", "win"), RegistryError) << text;
        EXPECT_EQ(ReadFileBytes(hive_), text);
    }
}

TEST_F(RegistryTest, UnreadableHiveIsAnError) {
    std::filesystem::create_directories(hive_);  // a folder where the file should be
    EXPECT_THROW(store_.Read(kKey, "win"), RegistryError);
    EXPECT_THROW(store_.Write(kKey, "win", "1"), RegistryError);
}

TEST_F(RegistryTest, LineBreaksAreRefusedRatherThanDamagingTheHive) {
    store_.Write(kKey, "lpx", "proxy");
    EXPECT_THROW(store_.Write(kKey, "lpx", "a\nb"), RegistryError);
    EXPECT_THROW(store_.Write(kKey, "l\rpx", "a"), RegistryError);
    EXPECT_EQ(store_.Read(kKey, "lpx"), "proxy");
}

TEST_F(RegistryTest, HiveIsPrivateToItsOwner) {
    store_.Write(kKey, "lpp", "secret");
    struct stat st {};
    ASSERT_EQ(::stat(hive_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kPerProcess = 100;
    store_.Write(kKey, "win", "1");
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            int rc = 0;
            try {
                RegistryStore mine(hive_);
                for (int i = 0; i < kPerProcess; ++i)
                    mine.Write(c == 0 ? kKey : "Software\\QuillmossSoft\\CARVELLE",
                               "p" + std::to_string(c) + "_" + std::to_string(i),
                               std::to_string(i * 7));
            } catch (...) {
                rc = 1;
            }
            ::_exit(rc);
        }
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto mine = store_.Values(kKey);
    const auto theirs = store_.Values("Software\\QuillmossSoft\\CARVELLE");
    EXPECT_EQ(mine.size(), kPerProcess + 1u);
    EXPECT_EQ(theirs.size(), static_cast<std::size_t>(kPerProcess));
    for (int i = 0; i < kPerProcess; ++i) {
        EXPECT_EQ(mine.at("p0_" + std::to_string(i)), std::to_string(i * 7));
        EXPECT_EQ(theirs.at("p1_" + std::to_string(i)), std::to_string(i * 7));
    }
}

TEST(RegistryStrings, ProgramsShareTheUsersHive) {
    tivoran::testing::ScopedProfile profile;
    EXPECT_EQ(RegistryStore::DefaultHivePath(),
              profile.configHome() / "QuillmossSoft" / "user.reg");
    EXPECT_EQ(ReadRegString("K-PALLIMO", "now", "0000"), "0000");
    WriteRegString("now", "0051");
    EXPECT_EQ(ReadRegString("K-PALLIMO", "now", "0000"), "0051");
    EXPECT_EQ(RegistryStore().Read(kKey, "now"), "0051");
    EXPECT_EQ(ReadRegString("CARVELLE", "now", "none"), "none");

    WriteFileBytes(RegistryStore::DefaultHivePath(), "garbage");
    EXPECT_EQ(ReadRegString("K-PALLIMO", "now", "0000"), "0000");
    EXPECT_THROW(WriteRegString("now", "0052"), RegistryError);
    EXPECT_EQ(ReadFileBytes(RegistryStore::DefaultHivePath()), "garbage");
}

}  // namespace
}  // namespace tivoran::platform
