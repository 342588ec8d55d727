// The GUI's way for a worker to run a step on the main thread and wait for it: the step is
// posted to the Qt event loop; once the main loop has ended every waiting and later call
// returns false without running its step, so no worker waits for ever at exit. An exception of
// the step is rethrown on the waiting worker, never into the event loop.
#pragma once

#include <chrono>

namespace tivoran::platform {

// Installs the runner for the running QCoreApplication (call on the main thread).
void InstallMainThreadRunner();
// The main loop has ended: pending steps are dropped and their callers released.
void EndMainThreadSteps();
// At exit: waits at most `limit` for running workers to end. True when none is left.
bool WaitForWorkersToEnd(std::chrono::milliseconds limit);

}  // namespace tivoran::platform
