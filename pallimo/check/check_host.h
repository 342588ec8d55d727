// What the check cycle needs from pallimo's window side. The window (TForm1) implements it;
// tests of the check cycle record it. The cycle decides everything itself and uses only these
// primitives. Texts are UTF-8 (converted at this edge).
//
// Main-thread primitives are called only from inside the cycle's main-thread steps
// (ShowCheckStart, HideGrid, ShowGrid, ShowCheckEnd, CloseMainWindow), which the cycle runs
// through RunOnMainThreadAndWait. Worker calls are made on the worker thread; their
// implementations must be safe there (a message box is shown on the main thread and waited for).
#pragma once

#include <string>

#include "pallimo/check/game.h"

namespace tivoran {

enum class TrayIconKind { Idle, Busy };
enum class BoxAnswer { Yes, No, Cancel };

class CheckHost {
  public:
    virtual ~CheckHost() = default;

    // --- main-thread primitives ---
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetTrayHint(const std::string& hint) = 0;
    virtual void SetTrayIcon(TrayIconKind icon) = 0;
    virtual void SetTrayAnimate(bool animate) = 0;
    // ClientWidth of the window, Width of PageControl1, ActivePageIndex.
    virtual void SetPage(int clientWidth, int pageControlWidth, int activePageIndex) = 0;
    virtual void SetGridVisible(Game game, bool visible) = 0;
    // RowCount = rowCount, TopRow = 1, LeftCol = 1.
    virtual void ResetGridRows(Game game, int rowCount) = 0;
    // ToolButton2.ImageIndex and N3.Enabled.
    virtual void SetCheckButtonImage(int imageIndex) = 0;
    virtual void SetCheckMenuEnabled(bool enabled) = 0;
    // Shows the data window (after SetTrayMenuVisible(false)).
    virtual void ShowMainWindow() = 0;
    // Ends pallimo the way the exit command does (window hidden, then closed).
    virtual void CloseMainWindow() = 0;
    // UpdateCheckMode of the schedule; sets SharedState::checkMode.
    virtual void UpdateCheckMode() = 0;
    virtual void SetTrayMenuVisible(bool visible) = 0;

    // --- worker-thread calls ---
    virtual void ShowNotice(int kind, int number) = 0;
    // Returns the answer where the kind asks a question (true = yes).
    virtual bool LaunchTarget(int kind, const std::string& parameter) = 0;
    // Starts the updater for pallimo itself. When it cannot be started the user is told and
    // the answer is false: pallimo then stays, since it may end only for a running updater.
    virtual bool StartOwnUpdater() = 0;
    // Without a message, a hive that cannot be read throws platform::RegistryError: the sister
    // is then neither installed nor missing.
    virtual bool CheckSisterProgram(int sisterIndex, bool showMessage) = 0;
    // Asynchronous sound, fire and forget.
    virtual void PlaySound(const std::string& file) = 0;
    // The tray balloon with the given text (title, time-out and icon are the window's).
    virtual void ShowBalloon(const std::string& text) = 0;
    // A message box of the application with Yes, No and Cancel and the information icon; the
    // worker waits for the answer.
    virtual BoxAnswer AskYesNoCancel(const std::string& text, const std::string& caption) = 0;
    // WriteRegString: a value of "K-PALLIMO". Throws when the registry cannot be written.
    virtual void WriteRegString(const std::string& name, const std::string& value) = 0;
};

}  // namespace tivoran
