#include "platform/process.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "testing/test_profile.h"

namespace tivoran::platform {
namespace {

using namespace std::chrono_literals;
using tivoran::testing::ReadFileBytes;
using tivoran::testing::WriteFileBytes;

// Waits (bounded) for a file that a started program writes when it is done.
std::string WaitForFile(const std::filesystem::path& file) {
    // Tries 5000 times with a 1 ms sleep each, so a program that never writes the file costs at
    // least about five seconds before the read.
    for (int i = 0; i < 5000 && !std::filesystem::exists(file); ++i)
        std::this_thread::sleep_for(1ms);
    return ReadFileBytes(file);
}

void WriteScript(const std::filesystem::path& file, const std::string& body) {
    // The shebang lets the file be executed directly; owner_all gives the owner read, write and
    // execute.
    WriteFileBytes(file, "#!/bin/sh\n" + body);
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
}

// Field `n` (1-based) of /proc/<pid>/stat; empty when the process is gone.
std::string ProcStatField(const std::string& pid, int n) {
    std::ifstream in("/proc/" + pid + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // Field 2, the command name, is in parentheses and may itself hold spaces or ')', so parsing
    // starts after the last ')'. For "123 (a b) S 1", skipping ") " leaves "S 1", whose first
    // token is field 3.
    const auto close = text.rfind(')');
    if (close == std::string::npos) return {};
    std::string field;
    std::istringstream rest(text.substr(close + 2));
    // Each pass reads one more token, so for n = 6 it reads fields 3 to 6 and field ends up
    // holding field 6.
    for (int i = 3; i <= n && rest >> field; ++i) {
    }
    return field;
}

class ProcessTest : public ::testing::Test {
  protected:
    // Clears the recorder so that later tests start real processes again.
    void TearDown() override { SetLaunchRecorder(nullptr); }
    tivoran::testing::TempDir dir_;
};

TEST_F(ProcessTest, ArgumentsArriveAsTheyAreWithoutAShell) {
    const auto script = dir_.path() / "sorrick";
    // The script changes to its own folder, so out lands beside it whatever folder it was started
    // in.
    WriteScript(script,
                "cd \"$(dirname \"$0\")\"; printf '%s\\n' \"$@\" > out.tmp; mv out.tmp out\n");
    ASSERT_TRUE(
        StartDetached(script.string(), {"0", "a b", "it's", "; touch injected", "$(id)", "*", ""}));
    EXPECT_EQ(WaitForFile(dir_.path() / "out"), "0\na b\nit's\n; touch injected\n$(id)\n*\n\n");
    // The file "injected" could only exist if a shell had run "; touch injected".
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "injected"));
}

TEST_F(ProcessTest, StartsInTheWorkingFolderInItsOwnSessionAndLeavesNoZombie) {
    const auto work = dir_.path() / "work";
    std::filesystem::create_directories(work);
    const auto script = dir_.path() / "quendle";
    // pwd is written before pid is renamed into place, so it is complete once pid appears; the
    // sleep keeps the process alive long enough for its stat to be read.
    WriteScript(script, "pwd > pwd; echo $$ > pid.tmp; mv pid.tmp pid; sleep 0.2\n");
    ASSERT_TRUE(StartDetached(script.string(), {"5"}, work.string()));
    std::string pid = WaitForFile(work / "pid");
    ASSERT_FALSE(pid.empty());
    // Drops the newline that echo added.
    pid.pop_back();
    EXPECT_EQ(ReadFileBytes(work / "pwd"), std::filesystem::canonical(work).string() + "\n");
    // Field 6 is the session id; when it equals the pid, the process leads a session of its own.
    EXPECT_EQ(ProcStatField(pid, 6), pid);  // session id: a session of its own
    // Once it ends it must vanish: a zombie would stay in the table for good.
    std::string state = "R";
    // state starts non-empty so that the loop runs at least once; it ends only when the /proc
    // entry is gone.
    for (int i = 0; i < 5000 && !state.empty(); ++i) {
        std::this_thread::sleep_for(1ms);
        state = ProcStatField(pid, 3);
    }
    EXPECT_TRUE(state.empty());
}

TEST_F(ProcessTest, FailsForWhatCannotBeStarted) {
    // The four starts that must fail: a missing file, an empty path, a file that is not
    // executable, and a working folder that does not exist.
    EXPECT_FALSE(StartDetached((dir_.path() / "missing").string(), {}));
    EXPECT_FALSE(StartDetached("", {}));
    WriteFileBytes(dir_.path() / "plain", "not a program");
    EXPECT_FALSE(StartDetached((dir_.path() / "plain").string(), {}));
    EXPECT_FALSE(StartDetached("/bin/true", {}, (dir_.path() / "no-folder").string()));
}

TEST_F(ProcessTest, OnlyHttpAndHttpsPagesAreOpened) {
    std::vector<LaunchRecord> records;
    SetLaunchRecorder([&](const LaunchRecord& r) {
        records.push_back(r);
        return true;
    });
    // The recorder answers true, so the call succeeds without starting anything.
    EXPECT_TRUE(OpenWebPage("http://127.0.0.1/pallimo.html"));
    EXPECT_TRUE(OpenWebPage("HTTPS://127.0.0.1/"));
    for (const char* refused :
         {"ftp://127.0.0.1/", "file:///etc/passwd", "javascript:alert(1)", "http:/127.0.0.1",
          "httpx://a", "", "/usr/bin/xterm", "http://a b", "http://a\n-x", "-http://a"})
        EXPECT_FALSE(OpenWebPage(refused)) << refused;
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, LaunchRecord::WebPage);
    EXPECT_EQ(records[0].target, "http://127.0.0.1/pallimo.html");
    EXPECT_EQ(records[1].target, "HTTPS://127.0.0.1/");
}

TEST_F(ProcessTest, RecorderTakesProgramStartsAndItsAnswerCounts) {
    std::vector<LaunchRecord> records;
    SetLaunchRecorder([&](const LaunchRecord& r) {
        records.push_back(r);
        // Answering false makes every recorded launch report failure.
        return false;
    });
    EXPECT_FALSE(StartDetached("/nowhere/sorrick", {"2", "15"}));
    const auto help = dir_.path() / "pallimo.chm";
    WriteFileBytes(help, "help");
    EXPECT_FALSE(OpenLocalFile(help.string()));
    // A missing file is refused before the recorder is asked, so only two records exist.
    EXPECT_FALSE(OpenLocalFile((dir_.path() / "missing.chm").string()));  // not even recorded
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, LaunchRecord::Program);
    EXPECT_EQ(records[0].target, "/nowhere/sorrick");
    EXPECT_EQ(records[0].arguments, (std::vector<std::string>{"2", "15"}));
    EXPECT_EQ(records[1].kind, LaunchRecord::LocalFile);
    EXPECT_EQ(records[1].target, help.string());
}

TEST_F(ProcessTest, PagesAndFilesGoToTheDesktopsOpener) {
    // A stand-in opener first in PATH records what it was given.
    const auto bin = dir_.path() / "bin";
    std::filesystem::create_directories(bin);
    WriteScript(bin / "xdg-open",
                "d=$(dirname \"$0\"); n=$(ls \"$d\" | wc -l)\n"
                "printf '%s' \"$1\" > \"$d/tmp\"; mv \"$d/tmp\" \"$d/arg$n\"\n");
    const char* oldPath = std::getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    ::setenv("PATH", (bin.string() + ":" + saved).c_str(), 1);

    EXPECT_TRUE(OpenWebPage("https://127.0.0.1/help?a=1&b=2"));
    EXPECT_EQ(WaitForFile(bin / "arg1"), "https://127.0.0.1/help?a=1&b=2");

    const auto file = dir_.path() / "-odd name.txt";
    WriteFileBytes(file, "notes");
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    // The relative name begins with '-', but it must reach the opener as an absolute path.
    EXPECT_TRUE(OpenLocalFile("-odd name.txt"));
    std::filesystem::current_path(cwd);
    EXPECT_EQ(WaitForFile(bin / "arg2"), file.string());  // absolute: never an option
    ::setenv("PATH", saved.c_str(), 1);
}

TEST_F(ProcessTest, HelpFileGoesToTheChmViewerElseToTheOpener) {
    // Stand-ins that use shell built-ins only, so that PATH can hold nothing else: the real
    // viewer must not be found.
    const auto bin = dir_.path() / "bin";
    std::filesystem::create_directories(bin);
    const auto recorder = [](const char* name) {
        // Only shell built-ins and /bin/mv are used, because PATH will hold nothing but bin.
        return std::string("d=${0%/*}; printf '%s' \"$1\" > \"$d/") + name + ".tmp\" && " +
               "/bin/mv \"$d/" + name + ".tmp\" \"$d/" + name + ".arg\"\n";
    };
    WriteScript(bin / "xchm", recorder("viewer"));
    WriteScript(bin / "xdg-open", recorder("opener"));
    const char* oldPath = std::getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    ::setenv("PATH", bin.string().c_str(), 1);

    // The upper-case extension and the leading dash check that the viewer is still chosen and that
    // the name is passed as an absolute path.
    const auto help = dir_.path() / "-pallimo.CHM";
    const auto notes = dir_.path() / "notes.txt";
    WriteFileBytes(help, "help");
    WriteFileBytes(notes, "notes");
    EXPECT_TRUE(OpenLocalFile(help.string()));
    EXPECT_EQ(WaitForFile(bin / "viewer.arg"), help.string());
    EXPECT_TRUE(OpenLocalFile(notes.string()));
    EXPECT_EQ(WaitForFile(bin / "opener.arg"), notes.string());

    // No viewer installed: the desktop's opener gets the help file.
    std::filesystem::remove(bin / "xchm");
    // The old opener.arg is removed so that WaitForFile waits for the new write.
    std::filesystem::remove(bin / "opener.arg");
    EXPECT_TRUE(OpenLocalFile(help.string()));
    EXPECT_EQ(WaitForFile(bin / "opener.arg"), help.string());
    ::setenv("PATH", saved.c_str(), 1);
}

}  // namespace
}  // namespace tivoran::platform
