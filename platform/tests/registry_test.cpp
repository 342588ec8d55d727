#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/hive_lock.h"
#include "testing/test_profile.h"
#include "testing/write_failures.h"

namespace tivoran::platform {
namespace {

using namespace std::chrono_literals;
using tivoran::testing::HeldHiveLock;
using tivoran::testing::ReadFileBytes;
using tivoran::testing::WriteFileBytes;
using Cause = RegistryError::Cause;

const std::string kKey = "Software\\QuillmossSoft\\K-PALLIMO";

// The cause of the RegistryError that `call` throws, nullopt when it throws none. The error
// names the hive.
std::optional<Cause> CauseOf(const std::function<void()>& call, const std::filesystem::path& hive) {
    try {
        call();
    } catch (const RegistryError& e) {
        EXPECT_EQ(e.hiveFile(), hive);
        return e.cause();
    }
    return std::nullopt;
}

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

// Values of the format's other types, as the sister programs write them: their lines.
struct TypedValue {
    const char* name;
    std::string lines;
};

const TypedValue kTypedValues[] = {
    {"dword", "\"cnt\"=dword:00000001"},
    {"dword in capitals, fewer digits", "\"cnt\"=DWORD:FF"},
    {"hex", "\"cnt\"=hex:01,ab,FF"},
    {"empty hex", "\"cnt\"=hex:"},
    {"hex(2), an expandable string", "\"cnt\"=hex(2):25,00,48,00,00,00"},
    {"hex(b), a quadword", "\"cnt\"=hex(b):01,00,00,00,00,00,00,00"},
    {"hex(7) over three lines",
     "\"cnt\"=hex(7):61,00,62,00,63,00,00,00,64,00,65,00,66,00,67,00,68,00,69,00,6a,00,\\\n"
     "  6b,00,6c,00,6d,00,6e,00,00,00,6f,00,70,00,71,00,72,00,73,00,74,00,75,00,\\\n"
     "  00,00,00,00"},
    {"hex line ending in a comma before its break", "\"cnt\"=hex:01,02,\\\n  03,\\\n  04"},
    {"default value of another type", "@=dword:00000002"},
};

// Hex values whose last line still ends in a backslash: the end of a write that was cut short.
const TypedValue kTypedValuesCutShort[] = {
    {"hex cut short after its backslash", "\"cnt\"=hex:01,02,\\"},
    {"hex(7) cut short on its second line", "\"cnt\"=hex(7):61,00,\\\n  62,00,\\"},
    {"hex cut short on a line of only a backslash", "\"cnt\"=hex:01,\\\n  \\"},
    {"empty hex cut short", "\"cnt\"=hex:\\"},
    {"default value cut short", "@=hex(2):25,00,\\"},
};

std::string WithLineEnds(const std::string& text, const char* lineEnd) {
    std::string out;
    for (const char ch : text) out += ch == '\n' ? std::string(lineEnd) : std::string(1, ch);
    return out;
}

std::string TypedName(const TypedValue& typed) {
    return typed.lines[0] == '@' ? "" : "cnt";
}

// The sister programs keep values of the format's other types in the shared hive. They do not
// damage it: a string read of one gives the reader's default, the strings around it read as
// usual, and every write keeps such a value as it was written, line breaks of a long hex value
// and all (the file's own line breaks become LF, as on every write).
TEST_F(RegistryTest, ValuesOfOtherTypesAreKeptAsWrittenAndReadAsMissing) {
    for (const TypedValue& c : kTypedValues) {
        for (const char* lineEnd : {"\n", "\r\n"}) {
            SCOPED_TRACE(std::string(c.name) + (lineEnd[0] == '\r' ? ", CR LF" : ", LF"));
            const std::string sister = "Software\\QuillmossSoft\\CARVELLE";
            const std::string before =
                "REGEDIT4\n\n[HKEY_CURRENT_USER\\" + sister + "]\n\"now\"=\"0031\"\n" + c.lines +
                "\n\"dir\"=\"/opt/carvelle\"\n\n[HKEY_CURRENT_USER\\" + kKey + "]\n\"win\"=\"1\"\n";
            WriteFileBytes(hive_, WithLineEnds(before, lineEnd));
            const std::string typedName = TypedName(c);
            EXPECT_EQ(store_.Read(sister, typedName), std::nullopt);
            EXPECT_EQ(store_.Read(sister, "dir"), "/opt/carvelle");
            EXPECT_EQ(store_.Read(kKey, "win"), "1");
            EXPECT_EQ(store_.Values(sister), (std::map<std::string, std::string>{
                                                 {"now", "0031"}, {"dir", "/opt/carvelle"}}));
            store_.Write(kKey, "cnt", "4");
            EXPECT_EQ(ReadFileBytes(hive_), before + "\"cnt\"=\"4\"\n");
            // A string written in its place replaces it; a delete removes it.
            store_.Write(sister, typedName, "x");
            EXPECT_EQ(store_.Read(sister, typedName), "x");
            WriteFileBytes(hive_, WithLineEnds(before, lineEnd));
            EXPECT_TRUE(store_.Delete(sister, typedName));
            EXPECT_EQ(ReadFileBytes(hive_).find(c.lines), std::string::npos);
            EXPECT_EQ(store_.Read(sister, "dir"), "/opt/carvelle");
        }
    }
}

// The bytes of the one typed value in a hive text, as a person reads them: the text after its
// "=", its continuation lines joined, without the breaks, backslashes and blanks between.
std::string TypedBytes(const std::string& hiveText, const TypedValue& typed) {
    const std::string start = typed.lines.substr(0, typed.lines.find('=') + 1);
    std::string bytes;
    bool inValue = false;
    std::size_t from = 0;
    while (from < hiveText.size()) {
        std::size_t end = hiveText.find('\n', from);
        if (end == std::string::npos) end = hiveText.size();
        std::string line = hiveText.substr(from, end - from);
        from = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!inValue) {
            if (line.rfind(start, 0) != 0 || line.compare(start.size(), 1, "\"") == 0) continue;
            line.erase(0, start.size());
        }
        inValue = !line.empty() && line.back() == '\\';
        for (const char ch : line)
            if (ch != '\\' && ch != ' ') bytes += ch;
        if (!inValue) break;
    }
    return bytes;
}

// Whatever hive text the reader accepts, one write changes nothing else in it: every other
// string value reads as before and the value of another type keeps its bytes, wherever that
// value stands and however the file ends, also when another program's write was cut short
// inside the value's continuation.
TEST_F(RegistryTest, AWriteKeepsEveryOtherValueOfAnyHiveTheReaderAccepts) {
    const std::string sister = "Software\\QuillmossSoft\\CARVELLE";
    const std::string newKey = "Software\\QuillmossSoft\\DEMBREY";
    const std::string sisterLines = "[HKEY_CURRENT_USER\\" + sister + "]\n\"now\"=\"0031\"\n";
    const std::string ownLines = "[HKEY_CURRENT_USER\\" + kKey + "]\n\"win\"=\"1\"\n";
    const std::string dirLine = "\"dir\"=\"/opt/carvelle\"\n";
    struct Place {
        const char* name;
        std::string before, after;  // the hive's text around the typed value
        bool endsTheValue;          // the text after it ends even a continuation left open
    };
    const Place places[] = {
        {"amid a sister key's strings", "REGEDIT4\n\n" + sisterLines,
         "\n" + dirLine + "\n" + ownLines, false},
        {"last in a sister key, a blank line before the next key",
         "REGEDIT4\n\n" + sisterLines + dirLine, "\n\n" + ownLines, true},
        {"last in the file, in K-PALLIMO", "REGEDIT4\n\n" + sisterLines + dirLine + "\n" + ownLines,
         "", true},
        {"last in the file, in K-PALLIMO, then a line break",
         "REGEDIT4\n\n" + sisterLines + dirLine + "\n" + ownLines, "\n", true},
        {"last in the file, in a sister key",
         "REGEDIT4\n\n" + ownLines + "\n" + sisterLines + dirLine, "", true},
        {"last in the file, in a sister key, then a line break",
         "REGEDIT4\n\n" + ownLines + "\n" + sisterLines + dirLine, "\n", true},
    };
    struct Change {
        std::string key, name, value;
    };
    const Change changes[] = {
        {kKey, "now", "0051"},    // the first write of every start
        {sister, "new", "x"},     // after the typed value, in its key
        {newKey, "now", "0010"},  // a key of its own at the end
    };
    // What the reader gives: every string value of the keys and the typed value's bytes.
    auto snapshot = [&](const TypedValue& typed) {
        std::map<std::string, std::string> seen;
        try {
            for (const std::string& key : {kKey, sister, newKey})
                for (const auto& [name, value] : store_.Values(key)) seen[key + " " + name] = value;
        } catch (const RegistryError& e) {
            seen["error"] = e.what();
        }
        seen["typed bytes"] = TypedBytes(ReadFileBytes(hive_), typed);
        return seen;
    };
    std::vector<std::pair<const TypedValue*, bool>> typedValues;  // value, cut short
    for (const TypedValue& t : kTypedValues) typedValues.emplace_back(&t, false);
    for (const TypedValue& t : kTypedValuesCutShort) typedValues.emplace_back(&t, true);
    for (const auto& [typed, cutShort] : typedValues) {
        for (const Place& place : places) {
            for (const char* lineEnd : {"\n", "\r\n"}) {
                SCOPED_TRACE(std::string(typed->name) + ", " + place.name +
                             (lineEnd[0] == '\r' ? ", CR LF" : ", LF"));
                const std::string text =
                    WithLineEnds(place.before + typed->lines + place.after, lineEnd);
                WriteFileBytes(hive_, text);
                const auto before = snapshot(*typed);
                const bool accepted = before.count("error") == 0;
                EXPECT_EQ(accepted, !cutShort || place.endsTheValue)
                    << ::testing::PrintToString(before);
                if (!accepted) continue;
                for (const Change& change : changes) {
                    SCOPED_TRACE(change.key + " " + change.name);
                    WriteFileBytes(hive_, text);
                    EXPECT_NO_THROW(store_.Write(change.key, change.name, change.value));
                    auto expected = before;
                    expected[change.key + " " + change.name] = change.value;
                    EXPECT_EQ(snapshot(*typed), expected);
                }
            }
        }
    }
}

TEST(RegistryStrings, AValueOfAnotherTypeGivesTheReadersDefault) {
    tivoran::testing::ScopedProfile profile;
    WriteFileBytes(RegistryStore::DefaultHivePath(),
                   "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\QuillmossSoft\\CARVELLE]\n"
                   "\"cnt\"=dword:00000001\n\"dir\"=hex:2f,00\n"
                   "[HKEY_CURRENT_USER\\Software\\QuillmossSoft\\K-PALLIMO]\n\"win\"=\"0\"\n");
    EXPECT_EQ(ReadRegString("CARVELLE", "dir", "none"), "none");
    EXPECT_EQ(ReadRegString("K-PALLIMO", "win", ""), "0");
    EXPECT_NO_THROW(WriteRegString("win", "1"));
    EXPECT_EQ(ReadRegString("K-PALLIMO", "win", ""), "1");
}

TEST_F(RegistryTest, DamagedHiveIsAnErrorAndIsNotOverwritten) {
    const std::string damaged[] = {
        "not a registry file\n",
        "REGEDIT4\n\"win\"=\"1\"\n",                                // value before any key
        "REGEDIT4\n[HKEY_CURRENT_USER\\Software\n\"win\"=\"1\"\n",  // key line cut off
        "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software]\n",               // another root
        "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\n\"win\"=\"1\n",   // open quote
        "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\n\"win\"=1\n",     // no type
        "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\n\"win\"=dword:000000001\n",  // nine digits
        "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\n\"win\"=dword:\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\n\"win\"=dword:0000000g\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\n\"win\"=hex:01,2g\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\n\"win\"=hex:01,,02\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\n\"win\"=hex:012\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\n\"win\"=hex(2:01\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\n\"win\"=hex(x):01\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\n\"win\"=str:01\n",
        // A continuation that runs into the next key.
        "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\n\"b\"=hex:01,\\\n[HKEY_CURRENT_USER\\X]\n",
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

// A FIFO in place of the hive would block every reader until some writer came: it is
// unreadable, reads and writes fail at once, and it stays as it is (a write never replaces
// what it could not read).
TEST_F(RegistryTest, FifoInPlaceOfTheHiveIsUnreadableAndStays) {
    std::filesystem::create_directories(hive_.parent_path());
    ASSERT_EQ(::mkfifo(hive_.c_str(), 0600), 0);
    EXPECT_THROW(store_.Read(kKey, "win"), RegistryError);
    EXPECT_THROW(store_.Values(kKey), RegistryError);
    EXPECT_THROW(store_.Write(kKey, "win", "1"), RegistryError);
    EXPECT_THROW(store_.Delete(kKey, "win"), RegistryError);
    struct stat st {};
    ASSERT_EQ(::stat(hive_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    for (const auto& entry : std::filesystem::directory_iterator(hive_.parent_path()))
        EXPECT_TRUE(entry.path() == hive_ || entry.path().extension() == ".lock") << entry.path();
    try {
        store_.Read(kKey, "win");
    } catch (const RegistryError& e) {
        EXPECT_NE(std::string(e.what()).find("is not a regular file"), std::string::npos);
    }
}

// A sister program rewrites the hive in place under its lock: truncated, then written, slowly.
// Reads beside it wait for each rewrite and see the whole hive, never one without its values.
TEST_F(RegistryTest, ReadsBesideAWriterThatRewritesInPlaceSeeOnlyTheWholeHive) {
    store_.Write(kKey, "win", "1");
    for (int i = 0; i < 20; ++i) store_.Write(kKey, "v" + std::to_string(i), std::string(40, 'x'));
    const std::string whole = ReadFileBytes(hive_);
    constexpr int kRewrites = 40;
    std::atomic<int> rewrites{0};
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < kRewrites; ++i) {
            if (!tivoran::testing::RewriteHiveInPlace(hive_, whole,
                                                      [] { std::this_thread::sleep_for(2ms); }))
                break;
            ++rewrites;
            std::this_thread::sleep_for(1ms);
        }
        done = true;
    });
    int reads = 0, halfSeen = 0;
    std::string firstFault;
    while (!done) {
        ++reads;
        try {
            if (store_.Read(kKey, "win") == "1" && store_.Values(kKey).size() == 21u) continue;
            if (firstFault.empty()) firstFault = "values missing";
        } catch (const RegistryError& e) {
            if (firstFault.empty()) firstFault = e.what();
        }
        ++halfSeen;
    }
    writer.join();
    EXPECT_EQ(rewrites, kRewrites);
    EXPECT_EQ(halfSeen, 0) << "of " << reads << " reads; first: " << firstFault;
    EXPECT_EQ(ReadFileBytes(hive_), whole);
}

// A program that holds the lock and hangs (here half way through a rewrite in place) makes
// every read and write fail once the wait is over, never hang, and never see its half hive;
// the hive is left as it is, and read as usual once the lock goes.
TEST_F(RegistryTest, AHeldLockFailsReadsAndWritesAfterTheWait) {
    store_.Write(kKey, "win", "1");
    const std::string whole = ReadFileBytes(hive_);
    const std::string half = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\QuillmossSoft]\n";
    const tivoran::testing::ScopedHiveLockWait wait(20ms);
    {
        HeldHiveLock held(hive_);
        ASSERT_TRUE(held.Held());
        WriteFileBytes(hive_, half);
        const std::vector<std::function<void()>> calls = {
            [&] { store_.Read(kKey, "win"); },
            [&] { store_.Values(kKey); },
            [&] { store_.Write(kKey, "win", "0"); },
            [&] { store_.Delete(kKey, "win"); },
        };
        for (const auto& call : calls) EXPECT_EQ(CauseOf(call, hive_), Cause::Locked);
        EXPECT_EQ(ReadFileBytes(hive_), half);
        WriteFileBytes(hive_, whole);
    }
    EXPECT_EQ(store_.Read(kKey, "win"), "1");
    EXPECT_NO_THROW(store_.Write(kKey, "win", "0"));
}

// Where the lock file cannot be made (a folder the reader may not write), a read goes on
// without it; a change cannot be made there anyway.
TEST_F(RegistryTest, AReadWithoutALockFileReadsTheHive) {
    store_.Write(kKey, "win", "1");
    std::filesystem::remove(hive_.string() + ".lock");
    const tivoran::testing::UnwritableFolder folder(hive_.parent_path());
    if (!folder.Effective()) GTEST_SKIP() << "the folder still takes new files";
    EXPECT_EQ(store_.Read(kKey, "win"), "1");
    EXPECT_EQ(CauseOf([&] { store_.Write(kKey, "win", "0"); }, hive_), Cause::NotWritten);
}

TEST_F(RegistryTest, ErrorsTellWhetherTheHiveCouldNotBeReadOrNotBeWritten) {
    WriteFileBytes(hive_, "not a registry file\n");
    EXPECT_EQ(CauseOf([&] { store_.Read(kKey, "win"); }, hive_), Cause::Unreadable);
    EXPECT_EQ(CauseOf([&] { store_.Write(kKey, "win", "1"); }, hive_), Cause::Unreadable);
    std::filesystem::remove(hive_);
    EXPECT_EQ(CauseOf([&] { store_.Write(kKey, "win", "a\nb"); }, hive_), Cause::NotWritten);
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

// quendle's several values come from one reading of each product key: a change made meanwhile
// is not mixed in, and a hive found locked is not waited for again (after the lock has gone,
// the same reader still gives the defaults).
TEST(RegistryStrings, ReadsFromOneReadingComeFromTheSameHive) {
    tivoran::testing::ScopedProfile profile;
    WriteRegString("now", "0051");
    WriteRegString("ldf", "0");
    const RegStringReader first = ReadRegStringsFromOneReading();
    EXPECT_EQ(first("K-PALLIMO", "NOW", "NON"), "0051");  // names without regard to case
    WriteRegString("ldf", "1");
    EXPECT_EQ(first("k-pallimo", "ldf", "1"), "0");
    EXPECT_EQ(first("K-PALLIMO", "lpa", "none"), "none");
    EXPECT_EQ(first("CARVELLE", "dir", "NoReg"), "NoReg");

    const tivoran::testing::ScopedHiveLockWait wait(20ms);
    const RegStringReader locked = ReadRegStringsFromOneReading();
    {
        const HeldHiveLock held(RegistryStore::DefaultHivePath());
        ASSERT_TRUE(held.Held());
        EXPECT_EQ(locked("K-PALLIMO", "now", "NON"), "NON");
    }
    EXPECT_EQ(locked("K-PALLIMO", "ldf", "default"), "default");
    EXPECT_EQ(ReadRegStringsFromOneReading()("K-PALLIMO", "ldf", "default"), "1");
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
