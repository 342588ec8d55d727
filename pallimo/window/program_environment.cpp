#include "pallimo/check/check_thread.h"
#include "pallimo/check/shared_state.h"
#include "pallimo/window/pallimo_form.h"

namespace tivoran::window {

FormEnvironment ProgramEnvironment() {
    FormEnvironment env = BasicEnvironment();
    env.startCheckThread = [] {
        auto* thread = new CheckThread(true);
        Shared().checkThreadInstance = thread;
        thread->FreeOnTerminate = true;
        thread->Resume();
    };
    // Only called while CheckRunning is set: the cycle has not passed its end step, so the
    // object has not freed itself yet.
    env.terminateCheckThread = [] {
        if (CheckThread* thread = Shared().checkThreadInstance.load()) thread->Terminate();
    };
    env.deliverable = [] { return platform::LoadDeliverableSettings(); };
    return env;
}

}  // namespace tivoran::window
