// The new-version step at the end of a network check: LatestInfo's versions of pallimo and five
// sister programs against the versions already announced, and at most one notice per check.
// The update notice starts the updater quendle for the product (pallimo itself then ends so
// that quendle can replace it); the download notice opens the download page the server names.
#pragma once

#include <array>
#include <functional>

#include "pallimo/check/latest_info.h"

namespace tivoran {
namespace platform {
class WorkerThread;
}

// One program of the step, in the order the step considers them.
struct VersionProgram {
    const char* displayName;        // the start of the notice text
    int LatestInfoFields::*latest;  // its LatestVersion
    const char* offeredValue;       // the "K-PALLIMO" value of its OfferedVersion
    int startCountAbove;            // its notices begin above this StartCount; -1: always
    int sisterIndex;                // install test and version slots; 0 for pallimo
    const char* updaterArgument;    // quendle's ProductNumber; nullptr: never updated
    const char* productCode;        // of its DownloadPageFile; nullptr: none
};

// pallimo, REZIVoruvo, Carvelle, Ferrowind, Quastrel, Dembrey.
const std::array<VersionProgram, 6>& VersionPrograms();

// Runs a step on the main thread and waits; false when it could not run (the main loop ended).
using MainThreadStep = std::function<bool(const std::function<void()>&)>;

// The step: pallimo first, then the sisters whose StartCount threshold is passed, each with a
// LatestVersion above its OfferedVersion; the first that passes sets VersionNoticeGiven, which
// lets no further program through in this cycle. Raises the OfferedVersions in memory of the
// programs it considered, but not pallimo's when its updater could not be started. Returns
// VersionNoticeGiven.
bool RunNewVersionStep(const platform::WorkerThread& thread, const LatestInfoFields& latest,
                       bool secondServer, const MainThreadStep& runOnMainThread);

// Shows one notice (update true: the update notice, false: the download notice) and acts on
// the answer: Yes starts the updater or opens the download page, Cancel keeps the version from
// being announced again, No does nothing. Registry values are written as "%.4d". False when
// the version is still to be offered in this run: Yes on pallimo's own notice found no updater
// to start, so pallimo stays and asks again at the next check.
bool OfferNewVersion(const platform::WorkerThread& thread, bool update,
                     const VersionProgram& program, int latestVersion, bool secondServer,
                     const MainThreadStep& runOnMainThread);

}  // namespace tivoran
