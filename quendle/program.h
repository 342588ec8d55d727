// quendle as a whole: the application, the updater window for the product that the first
// argument names, the message loop, the orderly end on a termination signal and a bounded wait
// for the worker at exit. The shipped program runs it with the defaults; a test build of the
// program may change what the options name.
#pragma once

#include <functional>

namespace tivoran::quendle {

class TForm1;

struct ProgramOptions {
    // Called with the window once it is shown and the message loop runs; empty in the shipped
    // program.
    std::function<void(TForm1& form)> whenShown;
};

// WinMain: returns the process's exit code.
int RunQuendle(int argc, char** argv, const ProgramOptions& options);

}  // namespace tivoran::quendle
