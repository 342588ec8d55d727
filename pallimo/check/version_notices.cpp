#include "pallimo/check/version_notices.h"

#include "pallimo/check/check_host.h"
#include "pallimo/check/check_thread.h"
#include "pallimo/check/download_page.h"
#include "pallimo/check/shared_state.h"
#include "pallimo/check/version_notice_texts.h"
#include "platform/deliverable_settings.h"
#include "platform/registry.h"
#include "platform/thread.h"

namespace tivoran {
namespace {

constexpr int kLaunchUpdater = 1;
constexpr int kLaunchWebAddress = 13;

constexpr std::array<VersionProgram, 6> kPrograms = {{
    {"Tivoran", &LatestInfoFields::pallimoVersion, "new", -1, 0, "5", nullptr},
    {"REZIVoruvo", &LatestInfoFields::rezivoruvoVersion, "new6", 10, kRezivoruvo, nullptr, "lhw"},
    {"Carvelle", &LatestInfoFields::carvelleVersion, "new4", 20, kCarvelle, "14", "cvl"},
    {"Ferrowind", &LatestInfoFields::ferrowindVersion, "new3", 30, kFerrowind, "13", "fwm"},
    {"Quastrel", &LatestInfoFields::quastrelVersion, "new2", 40, kQuastrel, "12", "qk4"},
    {"Dembrey", &LatestInfoFields::dembreyVersion, "new5", 50, kDembrey, "17", "dm3"},
}};

bool IsPallimo(const VersionProgram& program) {
    return program.sisterIndex == 0;
}

int& OfferedVersion(const VersionProgram& program) {
    SharedState& shared = Shared();
    return IsPallimo(program) ? shared.offeredVersionProduct
                              : shared.offeredVersionSister[program.sisterIndex];
}

// A registry that cannot be written loses only this reminder; the step goes on.
void WriteOfferedVersion(CheckHost& host, const VersionProgram& program, int version) {
    try {
        host.WriteRegString(program.offeredValue, StoredVersionText(version));
    } catch (...) {
    }
}

// While pallimo ends no box can be shown, and the answer the message box then gives was
// nobody's: nothing is done with it.
bool Ending(const platform::WorkerThread& thread) {
    return thread.Terminated();
}

// The sister's notice, or none when it already has this version (which is then never
// announced). False when the hive cannot be read: whether the sister is installed is not known,
// so nothing is offered or stored, and the version comes again at the next check.
bool OfferSister(const platform::WorkerThread& thread, CheckHost& host,
                 const VersionProgram& program, int version, bool secondServer,
                 const MainThreadStep& runOnMainThread) {
    bool installed = false;
    try {
        installed = host.CheckSisterProgram(program.sisterIndex, false);
    } catch (const platform::RegistryError&) {
        return false;
    }
    if (!installed) {
        OfferNewVersion(thread, false, program, version, secondServer, runOnMainThread);
    } else if (version > Shared().installedVersionSister[program.sisterIndex]) {
        const bool update = program.updaterArgument != nullptr;
        OfferNewVersion(thread, update, program, version, secondServer, runOnMainThread);
    } else {
        WriteOfferedVersion(host, program, version);
    }
    return true;
}

}  // namespace

const std::array<VersionProgram, 6>& VersionPrograms() {
    return kPrograms;
}

bool RunNewVersionStep(const platform::WorkerThread& thread, const LatestInfoFields& latest,
                       bool secondServer, const MainThreadStep& runOnMainThread) {
    CheckHost* host = Host();
    if (host == nullptr) return false;
    const int startCount = Shared().startCount;
    bool versionNoticeGiven = false;
    for (const VersionProgram& program : kPrograms) {
        const int version = latest.*program.latest;
        int& offered = OfferedVersion(program);
        if (IsPallimo(program)) {
            if (version <= offered) continue;
            versionNoticeGiven = true;
            if (!OfferNewVersion(thread, true, program, version, secondServer, runOnMainThread))
                continue;
        } else {
            if (versionNoticeGiven || startCount <= program.startCountAbove || version <= offered)
                continue;
            versionNoticeGiven = true;
            if (!OfferSister(thread, *host, program, version, secondServer, runOnMainThread))
                continue;
        }
        offered = version;
    }
    return versionNoticeGiven;
}

bool OfferNewVersion(const platform::WorkerThread& thread, bool update,
                     const VersionProgram& program, int latestVersion, bool secondServer,
                     const MainThreadStep& runOnMainThread) {
    CheckHost* host = Host();
    if (host == nullptr || Ending(thread)) return true;
    if (update && program.updaterArgument == nullptr) return true;
    std::string address;
    if (!update) {
        if (program.productCode == nullptr) return true;
        const std::string url = DownloadPageFileUrl(platform::LoadDeliverableSettings(),
                                                    program.productCode, secondServer);
        address = FetchDownloadPageAddress(&thread, url);
        // Nothing to open: no box, and the version comes again at the next start.
        if (address.empty() || Ending(thread)) return true;
    }
    const BoxAnswer answer = host->AskYesNoCancel(
        NewVersionNoticeText(program.displayName, latestVersion, update), kNewVersionCaption);
    if (Ending(thread)) return true;
    switch (answer) {
        case BoxAnswer::Yes:
            if (!update) {
                host->LaunchTarget(kLaunchWebAddress, address);
                WriteOfferedVersion(*host, program, latestVersion);
            } else if (IsPallimo(program)) {
                // quendle replaces pallimo's program file, so pallimo ends, but only for a
                // quendle that really started (the host has told the user otherwise). "new"
                // stays either way: the version is considered again should the update not
                // happen.
                if (!host->StartOwnUpdater()) return false;
                runOnMainThread([] { CloseMainWindow(); });
            } else {
                host->LaunchTarget(kLaunchUpdater, program.updaterArgument);
                WriteOfferedVersion(*host, program, latestVersion);
            }
            break;
        case BoxAnswer::Cancel:
            WriteOfferedVersion(*host, program, latestVersion);
            break;
        case BoxAnswer::No:
            break;
    }
    return true;
}

}  // namespace tivoran
