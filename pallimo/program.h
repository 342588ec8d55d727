// pallimo as a whole: the "reboot" wait, the single-instance guard, the application and its
// main window, the message loop, the orderly end on a termination signal, a bounded wait for a
// running check at exit, and the restart that the options may ask for. The shipped program
// runs it with the defaults; a test build of the program may change what the options name.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace tivoran {

class TForm1;

struct ProgramOptions {
    // How long a start with "reboot" waits for the ending instance.
    std::chrono::milliseconds rebootWait{3000};
    // The Windows version (major, minor) the program behaves as; 6.1 when not given.
    std::optional<std::pair<int, int>> windowsVersion;
    // Called with the main window once the message loop runs; empty in the shipped program.
    std::function<void(TForm1& form)> whenRunning;
};

// WinMain: returns the process's exit code.
int RunPallimo(int argc, char** argv, const ProgramOptions& options);

}  // namespace tivoran
