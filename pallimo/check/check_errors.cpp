#include "pallimo/check/check_errors.h"

#include "pallimo/check/check_host.h"
#include "pallimo/check/check_thread.h"
#include "pallimo/check/shared_state.h"

namespace tivoran {
namespace {

constexpr int kNoConnection = 106;
constexpr int kResultFileUnreadable = 113;

void ShowNotice(int kind, int detail) {
    if (CheckHost* host = Host()) host->ShowNotice(kind, detail);
}

}  // namespace

void ReportCheckError(int code, int detail) {
    SharedState& shared = Shared();
    switch (code) {
        case kNoConnection:
            // A resident pallimo says so once per run; otherwise every failed check says it.
            if (!shared.connErrorShown.load()) {
                ShowNotice(kNoConnection, detail);
                if (shared.settings.mod) shared.connErrorShown.store(true);
            }
            EndCheckCycle();
            break;
        case kResultFileUnreadable:
            ShowNotice(kResultFileUnreadable, detail);
            EndCheckCycle();
            break;
        default:
            // The bank pages' codes (109 to 112) and any other: nothing; the caller goes on.
            break;
    }
}

}  // namespace tivoran
