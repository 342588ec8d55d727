// TForm1, pallimo's main window: the data window with its four grids and toolbar, the tray
// icon with its menu, and the schedule timer. It sets up the program in FormCreate, starts the
// check cycles and serves them as their CheckHost. Decisions live in settings, schedule,
// notices and check_sister; this class presents and forwards.
#pragma once

#include <QIcon>
#include <QMainWindow>
#include <QPixmap>
#include <QRect>
#include <QTimer>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pallimo/check/check_host.h"
#include "pallimo/window/schedule.h"
#include "pallimo/window/settings.h"
#include "platform/deliverable_settings.h"

class QAction;
class QFileDialog;
class QMenu;
class QPainter;
class QTabWidget;
class QToolButton;
class QWidget;

namespace tivoran::platform {
class TStringGrid;
class TrayIcon;
class TrayWatch;
}  // namespace tivoran::platform

namespace tivoran::window {

struct OptionsEnvironment;

// What TForm1 takes from its surroundings; tests put in their own.
struct FormEnvironment {
    RegistryAccess registry;
    TimeOfDayClock clock;
    std::function<ScreenMetrics()> screenMetrics;
    std::function<void()> startCheckThread;      // creates, stores and resumes a CheckThread
    std::function<void()> terminateCheckThread;  // asks CheckThreadInstance to terminate
    std::function<platform::DeliverableSettings()> deliverable;
    int windowsMajor = 6, windowsMinor = 1;
    std::function<bool()> isThemeActive;
    std::string appDir;       // ends with "/"
    std::string appDataDir;   // ends with "/"; empty when it cannot be had
    int startupPollMs = 100;  // the start-up check's wait for a running load
    // How long a resident run waits for a notification area that went to come back before the
    // data window takes the icon's place.
    int trayGraceMs = 10000;
};

// The program's environment: the user's registry, the clock, the screen, the real CheckThread.
FormEnvironment ProgramEnvironment();
// The same without the check thread and the deliverable settings (the caller adds them).
FormEnvironment BasicEnvironment();

}  // namespace tivoran::window

namespace tivoran {

class TForm1 : public QMainWindow, public CheckHost {
    Q_OBJECT
  public:
    explicit TForm1(window::FormEnvironment environment, QWidget* parent = nullptr);
    ~TForm1() override;

    // The set-up at the end of construction; the caller creates the form and then calls this.
    void FormCreate();
    // FormCreate asked the program to end (initialisation failure or an error).
    bool TerminateRequested() const { return terminateRequested_; }
    bool ResidentRun() const { return resident_; }
    int StartLeft() const { return startLeft_; }
    int StartTop() const { return startTop_; }

    // Schedule and tray.
    void StartCheck();
    void Timer1Timer();
    void ToolButton2MouseDown(bool shiftHeld);
    void ToolButton2Click();
    void ToolButton1Click();
    void TrayIcon1Click();
    void TrayIcon1DblClick();
    void N1Click();
    void N8Click();
    void ClearTrayAlert();
    // FormClose: true when the close proceeds (the program ends).
    bool FormClose();
    window::Schedule& schedule() { return schedule_; }

    void ApplyToolbarOptions();

    // The options dialog (toolbar and tray item N2).
    void ToolButton4Click();
    // A dialog that took control is done: `dialogHidTheWindow` when it was opened from the data
    // window and hid it, else it was opened from the tray.
    void GiveControlBack(bool dialogHidTheWindow);

    // Result grids: the four OnDrawCell handlers (one algorithm, see PaintResultCell), the
    // user's change of tab and the wheel, which scrolls the active tab's grid by one row.
    void StringGrid1DrawCell(int col, int row, const QRect& rect, QPainter& canvas);
    void StringGrid2DrawCell(int col, int row, const QRect& rect, QPainter& canvas);
    void StringGrid3DrawCell(int col, int row, const QRect& rect, QPainter& canvas);
    void StringGrid4DrawCell(int col, int row, const QRect& rect, QPainter& canvas);
    void PageControl1Change();
    void FormMouseWheelDown(bool& handled);
    void FormMouseWheelUp(bool& handled);
    void ScrollActiveGrid(bool down);

    // Launcher: sister programs (toolbar and tray), pages and help, the updater for pallimo.
    void ToolButton5Click();
    void ToolButton6Click();
    void ToolButton7Click();
    void ToolButton8Click();
    void ToolButton9Click();
    void ToolButton10Click();
    void ToolButton11Click();
    void ToolButton12Click();
    void ToolButton13Click();
    void N51Click();  // the version dialog (form_about.cpp)
    void N52Click();

    // CSV export of the active tab's game; the writers are called only by ToolButton3Click,
    // with the game's TableBusy flag taken, and end with their notice.
    void ToolButton3Click();
    void ExportLoto6Csv(const std::string& path);
    void ExportMiniLotoCsv(const std::string& path);
    void ExportNumbers4Csv(const std::string& path);
    void ExportNumbers3Csv(const std::string& path);

    // CheckHost.
    void SetCaption(const std::string& caption) override;
    void SetTrayHint(const std::string& hint) override;
    void SetTrayIcon(TrayIconKind icon) override;
    void SetTrayAnimate(bool animate) override;
    void SetPage(int clientWidth, int pageControlWidth, int activePageIndex) override;
    void SetGridVisible(Game game, bool visible) override;
    void ResetGridRows(Game game, int rowCount) override;
    void SetCheckButtonImage(int imageIndex) override;
    void SetCheckMenuEnabled(bool enabled) override;
    void ShowMainWindow() override;
    void CloseMainWindow() override;
    void UpdateCheckMode() override;
    void SetTrayMenuVisible(bool visible) override;
    void ShowNotice(int kind, int number) override;
    bool LaunchTarget(int kind, const std::string& parameter) override;
    bool StartOwnUpdater() override;
    bool CheckSisterProgram(int sisterIndex, bool showMessage) override;
    void PlaySound(const std::string& file) override;
    void ShowBalloon(const std::string& text) override;
    BoxAnswer AskYesNoCancel(const std::string& text, const std::string& caption) override;
    void WriteRegString(const std::string& name, const std::string& value) override;

    // The data window's own components (toolbar, page control, grids, their fonts and
    // artwork) are built when it is first shown, or in FormCreate when the run is not resident:
    // a resident program that stays in the tray never builds them. Until then they are null and
    // what the window would show is kept and applied when they are built.
    bool DataWindowBuilt() const { return central_ != nullptr; }
    void setVisible(bool visible) override;

    // Components, by their names.
    QTabWidget* PageControl1 = nullptr;
    std::array<platform::TStringGrid*, 4> StringGrids{};
    platform::TStringGrid *StringGrid1 = nullptr, *StringGrid2 = nullptr, *StringGrid3 = nullptr,
                          *StringGrid4 = nullptr;
    QWidget* ToolBar1 = nullptr;
    std::array<QToolButton*, 14> ToolButtons{};  // ToolButtons[1] .. [13]
    QTimer* Timer1 = nullptr;
    // Active only while a resident run waits for a notification area to come up; watches the
    // area that shows the icon of a resident run for its going.
    platform::TrayWatch* TrayWatch = nullptr;
    platform::TrayIcon* TrayIcon1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction *N1 = nullptr, *N2 = nullptr, *N3 = nullptr, *N4 = nullptr, *N5 = nullptr,
            *N6 = nullptr, *N7 = nullptr, *N8 = nullptr;
    QAction *N41 = nullptr, *N42 = nullptr, *N43 = nullptr, *N44 = nullptr, *N45 = nullptr,
            *N46 = nullptr, *N51 = nullptr, *N52 = nullptr, *N61 = nullptr, *N62 = nullptr,
            *N63 = nullptr;
    QMenu *N4Menu = nullptr, *N5Menu = nullptr, *N6Menu = nullptr;
    QFileDialog* SaveDialog1 = nullptr;  // made for the first CSV export
    std::array<QWidget*, 4> TabSheets{};
    // The grids' tile picture (balls and digits) and its tiles: 0-42 the balls 1-43, 43-52 the
    // digits 0-9.
    QPixmap Image1;
    std::array<QRect, 53> TileRects{};
    // Toolbar images (22 x 22, 13 = the check button while a check runs) and tray-menu images.
    std::vector<QPixmap> ImageList1, ImageList4;

    int ToolButton2ImageIndex() const { return toolButton2ImageIndex_; }
    // The tray menu works without a notification area too (the residency then shows the window).
    bool TrayUsable() const { return trayUsable_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The state of the data window's components, kept while they are not built.
    struct DataWindowState {
        std::optional<bool> toolbarRaised;
        std::optional<std::array<std::pair<int, bool>, 10>> toolbarButtons;  // index, visible
        int checkButtonImage = 1;  // the last one that ImageList1 holds
        std::optional<int> pageControlWidth;
        int activePage = 0;
        std::optional<int> gridScrollBarWidth;  // the tabs' grid widths were set from it
        std::array<bool, 4> gridVisible{};
        std::array<std::optional<int>, 4> gridRows;
    };

    void BuildComponents();
    void BuildDataWindow();
    void ApplyDataWindowState();
    void BuildToolBar();
    void BuildTrayMenu();
    void BuildPageControl(QWidget* parent);
    void SetClientWidth(int width);
    void SetPageControlWidth(int width);
    void SetTabGridWidths(int scrollBarWidth);
    void ShowToolbarLook();
    void ShowToolbarButtons();
    void ShowGridRows(Game game);
    void PaintGridCell(Game game, int col, int row, const QRect& rect, QPainter& canvas);
    void LaunchSister(int sisterIndex, int launchKind);
    void ExportCsv(Game game, const std::string& path);
    // Whole wheel notches (120 units) from anywhere on the form go to FormMouseWheelDown/Up.
    void FormWheel(int angleDelta);
    void RunFormCreate();
    void RequestTerminate();
    bool ResultFilePresent(const std::string& fileName);
    void ApplyToolbarLook();
    void ResidentStartup();
    void TrayAnnounced();
    void StatusNotifierHostCameUp();
    void WatchTrayLoss();
    void TrayGone();
    void TrayStaysAway();
    void StandInForTray();
    void ApplyTimer(const window::TimerPlan& plan);
    void FinishStartupTick();
    void FinalExit();
    void SavePositionIfMoved();
    void HideAndClose();
    void BringDataWindowToFront();
    window::OptionsEnvironment OptionsEnvironmentForDialog();

    window::FormEnvironment env_;
    QWidget* central_ = nullptr;   // the data window's components, once built
    QTimer* trayGrace_ = nullptr;  // runs from the going of the notification area
    DataWindowState dataWindow_;
    window::Schedule schedule_;
    window::TimerPlan timerPlan_;
    bool terminateRequested_ = false;
    bool resident_ = false;
    bool trayUsable_ = false;
    bool windowStandsInForTray_ = false;  // shown because no notification area shows the icon
    bool balloonsOnThisSystem_ = false;   // the Windows version's answer, before the tray's
    bool closing_ = false;
    int startLeft_ = 0, startTop_ = 0;
    int toolButton2ImageIndex_ = 1;
    int wheelRemainder_ = 0;
    bool turningPage_ = false;  // SetPage turns the tab itself; that is no user change
    QIcon idleIcon_, busyIcon_;
};

// The one instance; the worker reaches the window through it.
extern TForm1* Form1;

}  // namespace tivoran
