#include "pallimo/check/shared_state.h"

#include "pallimo/check/check_host.h"

namespace tivoran {

SharedState& Shared() {
    static SharedState state;
    return state;
}

namespace {
CheckHost* g_host = nullptr;
}

CheckHost* Host() { return g_host; }
void SetHost(CheckHost* host) { g_host = host; }

}  // namespace tivoran
