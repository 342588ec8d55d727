// pallimo's registry-backed settings: the first-run values, the reading of the running settings
// with their read defaults and derived schedule values, the version bookkeeping and start
// counter of the start-up, and the window's start position. Plain C++: the registry comes in
// through RegistryAccess so that tests can use a table of their own.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pallimo/check/running_settings.h"

namespace tivoran {
struct SharedState;
}

namespace tivoran::window {

inline constexpr const char* kProductKey = "K-PALLIMO";
inline constexpr int kOwnVersionCode = 51;
inline constexpr const char* kOwnVersionText = "0051";

// ReadRegString(section, name, default).
using RegistryRead =
    std::function<std::string(const std::string&, const std::string&, const std::string&)>;

struct RegistryAccess {
    // ReadRegString(section, name, default): a hive that cannot be read throws (the platform's
    // RegistryError) and is never taken for missing values.
    RegistryRead read;
    // WriteRegString(name, value) into "K-PALLIMO".
    std::function<void(const std::string&, const std::string&)> write;

    std::string Read(const std::string& name, const std::string& def) const {
        return read(kProductKey, name, def);
    }
    // The user's hive through the platform's registry.
    static RegistryAccess Platform();
};

// `read` for what only chooses what to start once the program runs (a launch's folder): a hive
// that cannot be read then gives the default, as a missing value does. Nothing read this way is
// stored.
RegistryRead ReadOrDefault(RegistryRead read);

// Decimal text (optional sign, nothing else) as an integer, else `def`.
int ToIntDef(const std::string& text, int def);

// The first-run values in the order they are written.
std::vector<std::pair<std::string, std::string>> FirstRunValues(const std::string& appDir);
// A missing or empty "win" marks the first run.
bool IsFirstRun(const RegistryAccess& reg);
void WriteFirstRunValues(const RegistryAccess& reg, const std::string& appDir);

// Minutes by interval index; -1 for an index outside 0-6.
int NormalMinutesFor(int index);
int SpecificMinutesFor(int index);

// The running Windows version's class and the look it allows.
struct OsClass {
    int osLevel = 0;
    bool themed = false, fadeEnabled = false, balloonsAvailable = false;
};
OsClass ClassifyWindowsVersion(int major, int minor, const std::function<bool()>& isThemeActive);

// WindowStart, WindowEnd and WindowWraps from "tm1" to "tm4". The numbers come from a hive that
// other programs share: any of them gives a sane window, without overflow.
void DeriveDailyWindow(RunningSettings& s);

// Reads every running setting from "win" to "dm3" with its read default and derives the
// schedule values. `sisterInstalled(SisterIndex)` answers the install test without messages.
void LoadRunningSettings(RunningSettings& s, const RegistryAccess& reg, int osLevel,
                         const std::string& appDir,
                         const std::function<bool(int)>& sisterInstalled);

// The window's start position from "pox"/"poy", the frame metrics and the work area.
struct ScreenMetrics {
    int cxEdge = 2, cxFixedFrame = 3, cyEdge = 2, cyFixedFrame = 3;
    int workWidth = 1280, workHeight = 1024;
    int vScrollWidth = 16;
};
int StartLeft(const RegistryAccess& reg, const ScreenMetrics& m, int formWidth);
int StartTop(const RegistryAccess& reg, const ScreenMetrics& m, int formHeight);

// Slots of SharedState's sister version arrays: the SisterIndex of each program.
inline constexpr int kRezivoruvoVersionSlot = kRezivoruvo;

// Reads the offered and installed versions, raises "now" and "new" to the own version.
void DoVersionBookkeeping(SharedState& shared, const RegistryAccess& reg);
// Counts this start in "cnt" (up to 60) and returns the count. A "cnt" that is not a number
// counts as 0, so a damaged value never stops the start.
int CountStart(const RegistryAccess& reg);

}  // namespace tivoran::window
