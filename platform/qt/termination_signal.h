// An orderly end on SIGINT, SIGTERM and SIGHUP (Ctrl+C, the session's logout, `kill`): the
// signal is turned into a call on the main thread, where the program ends the way its own exit
// does, instead of dying in the middle of a step.
#pragma once

#include <functional>

namespace tivoran::platform {

// Installs the handlers for the running QCoreApplication (call once, on the main thread).
// `onSignal` runs on the main thread after a signal has arrived.
void CallOnTerminationSignal(std::function<void()> onSignal);

}  // namespace tivoran::platform
