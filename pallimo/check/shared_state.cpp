#include "pallimo/check/shared_state.h"

#include <new>

#include "pallimo/check/check_host.h"

namespace tivoran {

SharedState& Shared() {
    static SharedState state;
    return state;
}

namespace {
CheckHost* g_host = nullptr;
}

CheckHost* Host() {
    return g_host;
}
void SetHost(CheckHost* host) {
    g_host = host;
}

void ResetSharedState() {
    // Made anew in place, so that fields added later are reset too.
    SharedState& state = Shared();
    state.~SharedState();
    new (&state) SharedState();
}

}  // namespace tivoran
