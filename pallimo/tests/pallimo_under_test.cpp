// pallimo as the tests run it as a process: the shipped program with its test seams reachable
// from the environment. Never installed.
//   TIVORAN_MESSAGE_LOG      file that message boxes go to instead of the screen
//   TIVORAN_REBOOT_WAIT_MS   the wait of a start with "reboot"
//   TIVORAN_WINDOWS_VERSION  "major.minor" the program behaves as
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "pallimo/program.h"
#include "testing/message_log.h"

int main(int argc, char** argv) {
    tivoran::ProgramOptions options;
    if (const char* log = std::getenv("TIVORAN_MESSAGE_LOG"); log && *log)
        tivoran::testing::LogMessageBoxesTo(log);
    if (const char* wait = std::getenv("TIVORAN_REBOOT_WAIT_MS"))
        options.rebootWait = std::chrono::milliseconds(std::atoi(wait));
    if (const char* version = std::getenv("TIVORAN_WINDOWS_VERSION")) {
        int major = 0, minor = 0;
        if (std::sscanf(version, "%d.%d", &major, &minor) == 2)
            options.windowsVersion = {major, minor};
    }
    return tivoran::RunPallimo(argc, argv, options);
}
