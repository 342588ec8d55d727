// The data that the main window, its dialogs and the check cycle's worker share. Owned by the
// main window (set up in FormCreate); flags are atomics, texts are read under locks.
#pragma once

#include <array>
#include <atomic>
#include <string>

#include "pallimo/check/draw_table.h"
#include "pallimo/check/game.h"
#include "pallimo/check/running_settings.h"
#include "pallimo/check/url_table.h"

namespace tivoran {

class CheckThread;

struct SharedState {
    // Folders, each ending with "/".
    std::string appDir, makerDir, dataDir;

    // Window state the cycle reads.
    int osLevel = 5;
    bool themed = true, fadeEnabled = false, balloonsAvailable = true;
    int scrollBarWidth = 0;
    std::atomic<int> checkMode{0};
    std::atomic<bool> windowShown{false};
    int startCount = 0;

    // Flags of the check cycle.
    std::atomic<bool> checkRunning{false};
    std::atomic<bool> initialLoad{false};
    std::atomic<bool> forceUpdate{false};
    std::atomic<bool> newDataAlert{false};
    std::atomic<bool> connErrorShown{false};
    std::atomic<bool> urlTableLoaded{false};
    std::array<std::atomic<bool>, 4> updated{};

    // Per game: the in-memory table, its count and the TableBusy flag.
    std::array<DrawTable, 4> drawTables;
    std::array<std::atomic<int>, 4> drawCount{};
    std::array<TableBusyFlag, 4> tableBusy;

    UrlTable urlTable;
    RunningSettings settings;

    // Versions (Part of the version bookkeeping at start and the version notices).
    int offeredVersionProduct = 51;             // never below pallimo's own "0051"
    std::array<int, 8> offeredVersionSister{};  // by SisterIndex (REZIVoruvo 7)
    std::array<int, 8> installedVersionSister{};

    // The options asked for a restart with "reboot" after the message loop ends.
    std::atomic<bool> restartRequested{false};

    // The running cycle, only to ask it to terminate at exit.
    std::atomic<CheckThread*> checkThreadInstance{nullptr};
};

}  // namespace tivoran

namespace tivoran {

class CheckHost;

// The one instance, like the main window's unit globals.
SharedState& Shared();
// The window side the cycle talks to (TForm1 in the program, a recorder in tests).
CheckHost* Host();
void SetHost(CheckHost* host);
// Puts the shared data back to its state at program start (tests; only while no cycle runs and
// no other thread uses it). The host is kept.
void ResetSharedState();

}  // namespace tivoran
