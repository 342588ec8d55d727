// One check cycle of pallimo: a worker thread that runs Execute once. The first cycle of a run
// only loads the ResultFiles (InitialLoad); every later one asks the servers for new draws,
// brings the ResultFiles up to date, reloads the changed DrawTables and announces the new data.
// The worker never paints: the window changes only inside the main-thread steps below, which
// the worker runs through Synchronize and waits for.
#pragma once

#include "pallimo/check/game.h"
#include "pallimo/check/result_files.h"
#include "platform/thread.h"

namespace tivoran {

class CheckThread : public platform::WorkerThread {
  public:
    explicit CheckThread(bool CreateSuspended) : platform::WorkerThread(CreateSuspended) {}

  protected:
    void Execute() override;
};

// --- main-thread steps (run only through RunOnMainThreadAndWait) ---
// Start of a network cycle: caption, busy tray icon, tray hint.
void ShowCheckStart();
void HideGrid(Game game);
// RowCount = DrawCount + 1, first row and column, visible.
void ShowGrid(Game game);
// The last step of every cycle: page and caption, tray, check button; clears CheckRunning.
void ShowCheckEnd();
// Ends pallimo before its own update.
void CloseMainWindow();

// Worker side: runs ShowCheckEnd on the main thread. When the main loop has already ended the
// step cannot run, so CheckRunning is cleared here instead and exit never waits on it.
void EndCheckCycle();

// How the reload waits between looks at a busy TableBusy flag; empty: a real sleep. For tests.
void SetTableBusySleep(SleepFunction sleep);

}  // namespace tivoran
