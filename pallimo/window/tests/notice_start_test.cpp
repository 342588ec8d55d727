// A notice of the check cycle really starts the notice window: the built sorrick, copied into
// the program folder, is found running with the NoticeCode as its argument.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "pallimo/window/tests/form_fixture.h"
#include "testing/wait_until.h"

namespace tivoran::window::testing {
namespace {

namespace fs = std::filesystem;

// The arguments of the running process whose program file is `program`; empty when none runs.
std::vector<std::string> ArgumentsOfProcessRunning(const fs::path& program, pid_t& pid) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::error_code ec;
        if (fs::read_symlink(entry.path() / "exe", ec) != program || ec) continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        std::vector<std::string> args;
        std::string arg;
        while (std::getline(bytes, arg, '\0')) args.push_back(arg);
        pid = std::stoi(entry.path().filename().string());
        return args;
    }
    return {};
}

using NoticeStartTest = FormTest;

TEST_F(NoticeStartTest, NoConnectionNoticeStartsSorrickWithItsCode) {
    TForm1& f = Create();
    platform::SetLaunchRecorder(nullptr);  // a real start this time
    const fs::path sorrick = fs::path(dir.dir()) / "app" / "sorrick";
    fs::create_directories(sorrick.parent_path());
    fs::copy_file(SORRICK_BINARY, sorrick);

    f.ShowNotice(106, 0);

    std::vector<std::string> args;
    pid_t pid = 0;
    tivoran::testing::WaitUntil([&] {
        args = ArgumentsOfProcessRunning(sorrick, pid);
        return !args.empty();
    });
    ASSERT_EQ(args, (std::vector<std::string>{sorrick.string(), "6"}));
    ::kill(pid, SIGTERM);
}

}  // namespace
}  // namespace tivoran::window::testing
