/*
 * Main window: it builds the tray icon, timers and tray menu at once, and the toolbar and four
 * result-grid tabs lazily, runs the start-up sequence, drives the check schedule and gives the
 * check cycle its main-thread primitives. Until the data window exists, each setter records its
 * value in dataWindow_, and ApplyDataWindowState replays that record once the widgets are built,
 * so setters may run before or after the first show. FormCreate wraps the start-up steps and turns
 * any exception into a message and a queued quit. Tool buttons and tray menu actions share the
 * same click handlers.
 */
#include "pallimo/window/pallimo_form.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QWheelEvent>
#include <exception>
#include <filesystem>
#include <utility>

#include "pallimo/check/cycle_texts.h"
#include "pallimo/check/record_layout.h"
#include "pallimo/check/shared_state.h"
#include "pallimo/window/artwork.h"
#include "pallimo/window/check_sister.h"
#include "pallimo/window/grid_painter.h"
#include "pallimo/window/notices.h"
#include "platform/qt/message_box.h"
#include "platform/qt/sound.h"
#include "platform/qt/string_grid.h"
#include "platform/qt/title_bar.h"
#include "platform/qt/tray_icon.h"
#include "platform/qt/tray_watch.h"
#include "platform/thread.h"

namespace tivoran {

// Set by the constructor and cleared by the destructor only while it still points at that form, so
// destroying an older form never clears a newer one.
TForm1* Form1 = nullptr;

namespace {

using platform::MessageBox;

// Form design: the toolbar above, the page control at (1, 47) down to the bottom.
constexpr int kToolBarTop = 6;
// The page control sits one pixel in from the left, so its width is always the client width minus
// kPageControlLeft.
constexpr int kPageControlLeft = 1, kPageControlTop = 47, kPageControlHeight = 262;
// Base width of the first tab (index 0), which is shown first; start-up adds the scroll-bar width
// to it for both the client and the page control width.
const int kStartBaseWidth = PageBaseWidth(Game::Loto6);  // the tab shown first

// Every tool button has this fixed size; ShowToolbarButtons derives the toolbar's width from the
// button width.
constexpr int kToolButtonWidth = 29, kToolButtonHeight = 28;

// Converts UTF-8 std::string text into the QString that Qt widgets take.
QString Q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// Indexed by button number 1 to 13; entry 0 is an empty placeholder so that ToolButtonN reads
// entry N.
const char* const kToolButtonHints[14] = {"",
                                          "終了",
                                          "最新DATAチェック",
                                          "CSVファイル出力",
                                          "オプション設定",
                                          "Carvelle for LOTO6",
                                          "Ferrowind for MiniLOTO",
                                          "Brisolde for Numbers4",
                                          "Quastrel for Numbers4",
                                          "Dembrey for Numbers3",
                                          "Tivoranサポート ホームページ",
                                          "みずほ銀行 宝くじホームページ",
                                          "QuillmossSoftホームページ",
                                          "Tivoranヘルプ"};
// Indexed by tab 0 to 3; BuildPageControl uses the same index for the grid's game and draw
// handler, so caption, grid and game stay paired.
const char* const kTabCaptions[4] = {" ＬＯＴＯ６", " MiniLOTO", " Numbers4", " Numbers3"};

// Builds the services for the sister-program test from the given registry read. The file test uses
// the error_code overload, so a filesystem error reads as "no file" and never throws. Launching
// goes through LaunchTarget kind 11. The launch lambda holds the form by reference, so the
// services must not outlive it.
window::SisterCheckServices SisterServicesFor(TForm1& form, window::RegistryRead read) {
    window::SisterCheckServices services;
    services.read = std::move(read);
    services.fileExists = [](const std::string& path) {
        std::error_code ec;
        return std::filesystem::is_regular_file(path, ec);
    };
    services.showMessage = [](const std::string& text) {
        MessageBox::Show(text, window::kSisterMessageCaption, MessageBox::Ok);
    };
    services.launch = [&form](const std::string& path) { form.LaunchTarget(11, path); };
    return services;
}

}  // namespace

// Form1 and the host are set only after BuildComponents, so neither points at a form whose tray
// icon, timers and menu are not yet built.
TForm1::TForm1(window::FormEnvironment environment, QWidget* parent)
    : QMainWindow(parent), env_(std::move(environment)), schedule_(Shared().checkMode, env_.clock) {
    setObjectName("Form1");
    setWindowTitle(window::kProductName);
    // System menu, minimise and close boxes; no maximise box, as the grids fix the window's size.
    setWindowFlags(
        platform::TitleBarFlags(Qt::Window, {.systemMenu = true, .minimize = true, .close = true}));
    setFont(window::FormFont());
    BuildComponents();
    Form1 = this;
    SetHost(this);
}

// Each global is cleared only while it still refers to this form.
TForm1::~TForm1() {
    if (Host() == this) SetHost(nullptr);
    if (Form1 == this) Form1 = nullptr;
}

// Builds what is needed whether or not the window is ever shown: timers, tray watch, tray icon and
// its menu. The toolbar and tabs wait for the first setVisible(true).
void TForm1::BuildComponents() {
    ImageList4 = window::MakeMenuImages();

    // Its interval and running state come only from ApplyTimer.
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

    TrayWatch = new platform::TrayWatch(this);
    TrayWatch->setObjectName("TrayWatch");
    connect(TrayWatch, &platform::TrayWatch::XEmbedTrayAnnounced, this, &TForm1::TrayAnnounced);
    connect(TrayWatch, &platform::TrayWatch::StatusNotifierHostRegistered, this,
            &TForm1::StatusNotifierHostCameUp);
    connect(TrayWatch, &platform::TrayWatch::TrayGone, this, &TForm1::TrayGone);
    // Single-shot: one start gives one TrayStaysAway after trayGraceMs, and a restart before it
    // fires pushes the timeout back.
    trayGrace_ = new QTimer(this);
    trayGrace_->setObjectName("TrayGrace");
    trayGrace_->setSingleShot(true);
    trayGrace_->setInterval(env_.trayGraceMs);
    connect(trayGrace_, &QTimer::timeout, this, &TForm1::TrayStaysAway);

    TrayIcon1 = new platform::TrayIcon(this);
    TrayIcon1->setObjectName("TrayIcon1");
    // The two alert frames alternate while SetTrayAnimate(true) is in force.
    const std::array<QIcon, 2> alert = window::MakeAlertFrames();
    TrayIcon1->SetAnimationFrames(alert[0], alert[1]);
    connect(TrayIcon1, &platform::TrayIcon::Clicked, this, &TForm1::TrayIcon1Click);
    connect(TrayIcon1, &platform::TrayIcon::DoubleClicked, this, &TForm1::TrayIcon1DblClick);
    // BuildTrayMenu reads ImageList4, so the menu images must be made first, as they are at the
    // top of this method.
    BuildTrayMenu();
    TrayIcon1->SetMenu(PopupMenu1);
}

// Only a show builds the data window, and BuildDataWindow returns at once after the first build,
// so later shows cost nothing and a form that is only hidden never builds it.
void TForm1::setVisible(bool visible) {
    if (visible) BuildDataWindow();
    QMainWindow::setVisible(visible);
}

// ImageList1 must exist before BuildToolBar, which sets each button's icon from it.
// ApplyDataWindowState runs last, so every value recorded before the build reaches the new
// widgets.
void TForm1::BuildDataWindow() {
    if (DataWindowBuilt()) return;
    // Placed by coordinates as the form was designed; the window's size follows the active tab.
    auto* central = new QWidget(this);
    ImageList1 = window::MakeToolbarImages();
    Image1 = QPixmap::fromImage(window::MakeTilePicture());
    BuildToolBar();
    // BuildToolBar creates the toolbar with the form as its parent; it is moved under the central
    // widget so the fixed coordinates apply to it.
    ToolBar1->setParent(central);
    ToolBar1->move(0, kToolBarTop);
    BuildPageControl(central);
    setCentralWidget(central);
    central_ = central;
    ApplyDataWindowState();
}

// Optional fields that were never set are skipped, so those widgets keep their build-time
// defaults. The tab switch happens with turningPage_ set, so restoring the page never runs
// PageControl1Change.
void TForm1::ApplyDataWindowState() {
    const DataWindowState& state = dataWindow_;
    ShowToolbarLook();
    ShowToolbarButtons();
    ToolButtons[2]->setIcon(ImageList1[static_cast<size_t>(state.checkButtonImage)]);
    // Width set while hidden, e.g. by SetPageControlWidth during start-up, takes effect here.
    if (state.pageControlWidth) PageControl1->setFixedWidth(*state.pageControlWidth);
    if (state.gridScrollBarWidth) SetTabGridWidths(*state.gridScrollBarWidth);
    for (Game g : kAllGames) {
        if (state.gridRows[Index(g)]) ShowGridRows(g);
        StringGrids[Index(g)]->setVisible(state.gridVisible[Index(g)]);
    }
    // currentChanged fires synchronously inside setCurrentIndex; the flag makes the connected
    // lambda skip PageControl1Change.
    turningPage_ = true;
    PageControl1->setCurrentIndex(state.activePage);
    turningPage_ = false;
}

void TForm1::BuildPageControl(QWidget* parent) {
    PageControl1 = new QTabWidget(parent);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setFocusPolicy(Qt::NoFocus);
    PageControl1->tabBar()->setFocusPolicy(Qt::NoFocus);
    // The wheel over the tabs scrolls the grid, as everywhere on the form, and never turns the
    // page.
    PageControl1->tabBar()->installEventFilter(this);
    // Starts at the base width only; start-up or SetPage later adds the scroll-bar width through
    // setFixedWidth.
    PageControl1->setGeometry(kPageControlLeft, kPageControlTop, kStartBaseWidth - kPageControlLeft,
                              kPageControlHeight);
    using DrawCell = void (TForm1::*)(int, int, const QRect&, QPainter&);
    // Member-function pointers in tab order, so grid i draws through StringGrid(i+1)DrawCell.
    const DrawCell handlers[4] = {&TForm1::StringGrid1DrawCell, &TForm1::StringGrid2DrawCell,
                                  &TForm1::StringGrid3DrawCell, &TForm1::StringGrid4DrawCell};
    for (int i = 0; i < 4; ++i) {
        auto* sheet = new QWidget();
        sheet->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
        TabSheets[i] = sheet;
        auto* grid = new platform::TStringGrid(sheet);
        grid->setObjectName(QStringLiteral("StringGrid%1").arg(i + 1));
        window::SetUpResultGrid(*grid, kAllGames[i]);
        // The handler pointer is captured by value, so each grid keeps its own handler after the
        // loop variable moves on.
        grid->SetOnDrawCell(
            [this, handler = handlers[i]](int col, int row, const QRect& rect, QPainter& canvas) {
                (this->*handler)(col, row, rect, canvas);
            });
        // The grid's wheel runs the form's wheel handlers, and the grid gets back the flag they
        // set, so the form decides whether the grid scrolls itself.
        grid->SetOnMouseWheel([this](bool down) {
            bool handled = false;
            if (down)
                FormMouseWheelDown(handled);
            else
                FormMouseWheelUp(handled);
            return handled;
        });
        StringGrids[i] = grid;
        PageControl1->addTab(sheet, QString::fromUtf8(kTabCaptions[i]));
    }
    StringGrid1 = StringGrids[0];
    StringGrid2 = StringGrids[1];
    StringGrid3 = StringGrids[2];
    StringGrid4 = StringGrids[3];
    // The first tab is selected before currentChanged is connected, so this initial selection
    // never calls PageControl1Change.
    PageControl1->setCurrentIndex(0);
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (!turningPage_) PageControl1Change();
    });
}

// Buttons are numbered 1 to 13, so ToolButtons[0] stays unused; button i shows ImageList1 image
// i-1 until SetCheckButtonImage changes button 2.
void TForm1::BuildToolBar() {
    ToolBar1 = new QWidget(this);
    ToolBar1->setObjectName("ToolBar1");
    auto* row = new QHBoxLayout(ToolBar1);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(0);
    for (int i = 1; i <= 13; ++i) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QStringLiteral("ToolButton%1").arg(i));
        b->setToolTip(QString::fromUtf8(kToolButtonHints[i]));
        b->setFixedSize(kToolButtonWidth, kToolButtonHeight);
        b->setFocusPolicy(Qt::NoFocus);
        b->setIconSize(QSize(window::kToolbarImageSize, window::kToolbarImageSize));
        b->setIcon(ImageList1[static_cast<size_t>(i - 1)]);
        row->addWidget(b);
        ToolButtons[i] = b;
    }
    // The stretch keeps the buttons packed at the left when the toolbar is wider than they need.
    row->addStretch(1);
    // The filter lets eventFilter see the Shift key at press time, before clicked fires for button
    // 2.
    ToolButtons[2]->installEventFilter(this);
    const std::array<std::pair<int, void (TForm1::*)()>, 13> clicks = {{
        {1, &TForm1::ToolButton1Click},
        {2, &TForm1::ToolButton2Click},
        {3, &TForm1::ToolButton3Click},
        {4, &TForm1::ToolButton4Click},
        {5, &TForm1::ToolButton5Click},
        {6, &TForm1::ToolButton6Click},
        {7, &TForm1::ToolButton7Click},
        {8, &TForm1::ToolButton8Click},
        {9, &TForm1::ToolButton9Click},
        {10, &TForm1::ToolButton10Click},
        {11, &TForm1::ToolButton11Click},
        {12, &TForm1::ToolButton12Click},
        {13, &TForm1::ToolButton13Click},
    }};
    for (const auto& [index, handler] : clicks)
        connect(ToolButtons[index], &QToolButton::clicked, this, handler);
}

// item adds an action with a name and icon to the given menu; submenu creates a child menu of
// PopupMenu1, stores it through the out-pointer and returns the action that opens it.
void TForm1::BuildTrayMenu() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    auto item = [this](QMenu* menu, const char* name, const char* caption, int image) {
        QAction* a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(name);
        a->setIcon(ImageList4[static_cast<size_t>(image)]);
        return a;
    };
    auto submenu = [this](const char* name, const char* caption, int image, QMenu** menu) {
        *menu = new QMenu(QString::fromUtf8(caption), PopupMenu1);
        QAction* a = PopupMenu1->addMenu(*menu);
        a->setObjectName(name);
        a->setIcon(ImageList4[static_cast<size_t>(image)]);
        return a;
    };
    using namespace window;
    N1 = item(PopupMenu1, "N1", "宝くじデータ表示", kMenuImageShowData);
    N2 = item(PopupMenu1, "N2", "オプション設定", kMenuImageOptions);
    N3 = item(PopupMenu1, "N3", "最新DATAチェック", kMenuImageCheck);
    N4 = submenu("N4", "予想ソフト起動", kMenuImageLaunch, &N4Menu);
    N41 = item(N4Menu, "N41", "Carvelle for ＬＯＴＯ６", kMenuImageCarvelle);
    N42 = item(N4Menu, "N42", "Ferrowind for MiniLOTO", kMenuImageFerrowind);
    N43 = item(N4Menu, "N43", "Brisolde for Numbers4", kMenuImageBrisolde);
    N44 = item(N4Menu, "N44", "Quastrel for Numbers4", kMenuImageQuastrel);
    N45 = item(N4Menu, "N45", "Dembrey for Numbers3", kMenuImageDembrey);
    // Disabled placeholder, shown by ApplyToolbarOptions only while none of the five launch
    // entries is visible.
    N46 = N4Menu->addAction(QStringLiteral("未登録"));
    N46->setObjectName("N46");
    N46->setEnabled(false);
    N5 = submenu("N5", "バージョン管理", kMenuImageVersions, &N5Menu);
    N51 = item(N5Menu, "N51", "バージョン情報", kMenuImageAbout);
    // Connected here on its own; the table below holds the other fourteen actions.
    connect(N51, &QAction::triggered, this, &TForm1::N51Click);
    N52 = item(N5Menu, "N52", "Fernstep", kMenuImageUpdate);
    N6 = submenu("N6", "ホームページ", kMenuImageHomePages, &N6Menu);
    N61 = item(N6Menu, "N61", "Tivoran", kMenuImageSupportHome);
    N62 = item(N6Menu, "N62", "みずほ銀行 宝くじ", kMenuImageBankHome);
    N63 = item(N6Menu, "N63", "QuillmossSoft", kMenuImageMakerHome);
    N7 = item(PopupMenu1, "N7", "ヘルプ", kMenuImageHelp);
    N8 = item(PopupMenu1, "N8", "終了", kMenuImageExit);
    // Menu actions reuse the tool-button handlers, so a command behaves the same from the tray and
    // the toolbar; for example N3 runs ToolButton2Click and so refuses to start while a check is
    // running.
    const std::array<std::pair<QAction*, void (TForm1::*)()>, 14> triggers = {{
        {N1, &TForm1::N1Click},
        {N2, &TForm1::ToolButton4Click},
        {N3, &TForm1::ToolButton2Click},
        {N41, &TForm1::ToolButton5Click},
        {N42, &TForm1::ToolButton6Click},
        {N43, &TForm1::ToolButton7Click},
        {N44, &TForm1::ToolButton8Click},
        {N45, &TForm1::ToolButton9Click},
        {N52, &TForm1::N52Click},
        {N61, &TForm1::ToolButton10Click},
        {N62, &TForm1::ToolButton11Click},
        {N63, &TForm1::ToolButton12Click},
        {N7, &TForm1::ToolButton13Click},
        {N8, &TForm1::N8Click},
    }};
    for (const auto& [action, handler] : triggers)
        connect(action, &QAction::triggered, this, handler);
}

// ---------------------------------------------------------------------------------------------
// Start-up

void TForm1::RequestTerminate() {
    // The flag is set first; the quit is queued, so it runs only when the event loop next
    // processes events, after the current handler has returned.
    terminateRequested_ = true;
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

// RegistryError has its own clause before std::exception, so a hive failure gets the hive text and
// any other exception its own what().
void TForm1::FormCreate() {
    try {
        RunFormCreate();
    } catch (const platform::RegistryError& e) {
        // The hive could not be read (never a first run then) or written: the user is told in
        // the program's words, and the start ends before anything more is written to it.
        MessageBox::Show(window::HiveFailureText(e), window::kProductName, MessageBox::Ok);
        RequestTerminate();
    } catch (const std::exception& e) {
        // No error may leave an instance that holds the single-instance guard with neither a
        // window nor a tray icon: show it and end.
        MessageBox::Show(e.what(), window::kProductName, MessageBox::Ok);
        RequestTerminate();
    }
}

// The path is dataDir plus the file name, so dataDir must end with a separator. An error from
// exists counts as absent; notice 10/0 is shown and false returned.
bool TForm1::ResultFilePresent(const std::string& fileName) {
    std::error_code ec;
    if (std::filesystem::exists(Shared().dataDir + fileName, ec)) return true;
    ShowNotice(10, 0);
    return false;
}

// Steps run in a fixed order: folders before result files, the first-run values before settings
// are loaded, widths before the start position (which reads width()), and the check flags before
// the first check thread starts.
void TForm1::RunFormCreate() {
    SharedState& s = Shared();
    // 1. Windows version.
    const window::OsClass os = window::ClassifyWindowsVersion(
        env_.windowsMajor, env_.windowsMinor,
        env_.isThemeActive ? env_.isThemeActive : [] { return true; });
    s.osLevel = os.osLevel;
    s.themed = os.themed;
    s.fadeEnabled = os.fadeEnabled;
    // Balloons need a notification area; without one the notices go to the notice window.
    balloonsOnThisSystem_ = os.balloonsAvailable;
    // Balloons are on only when the system class allows them and a tray is available now;
    // balloonsOnThisSystem_ keeps the system part alone.
    s.balloonsAvailable = os.balloonsAvailable && platform::TrayIcon::Available();
    // 2-4. Folders.
    s.appDir = env_.appDir;
    // Without an app-data folder no data path can be built: notice 10/1 and a queued quit, before
    // any registry access.
    if (env_.appDataDir.empty()) {
        ShowNotice(10, 1);
        RequestTerminate();
        return;
    }
    // Both folders end with '/', so ResultFilePresent can append a bare file name.
    s.makerDir = env_.appDataDir + "QuillmossSoft/";
    s.dataDir = s.makerDir + "K-PALLIMO/";
    // 5. The four result files must be there; the program never creates them.
    for (Game g : kAllGames) {
        // The loop stops at the first missing file, so only one notice is shown even if several
        // are missing.
        if (!ResultFilePresent(ResultFileName(g))) {
            RequestTerminate();
            return;
        }
    }
    // 6. First run: a hive read whole without "win". A read that fails throws, before anything
    // is written.
    if (window::IsFirstRun(env_.registry)) window::WriteFirstRunValues(env_.registry, s.appDir);
    // 7. Widths.
    const window::ScreenMetrics metrics = env_.screenMetrics();
    // For a scroll-bar width of 17, the client becomes 17 + base wide and the page control 17 +
    // base − 1.
    s.scrollBarWidth = metrics.vScrollWidth;
    SetClientWidth(s.scrollBarWidth + kStartBaseWidth);
    SetPageControlWidth(s.scrollBarWidth + kStartBaseWidth - kPageControlLeft);
    // Every grid gets its tab's width now: the check cycle may turn to any tab without
    // PageControl1Change.
    SetTabGridWidths(s.scrollBarWidth);
    // 8. LoadSettings.
    // The sisters' install test reads the hive too: a failure there must not clear their options
    // in memory, which the options dialog would then store.
    window::LoadRunningSettings(s.settings, env_.registry, s.osLevel, s.appDir, [this](int k) {
        return window::CheckSisterProgram(k, false, SisterServicesFor(*this, env_.registry.read));
    });
    // The window is not built yet, so these calls record the look and button visibility in
    // dataWindow_ for the first show.
    ApplyToolbarLook();
    resident_ = s.settings.mod;
    ApplyToolbarOptions();
    // Both start positions read the form's size, so they must follow SetClientWidth above.
    startLeft_ = window::StartLeft(env_.registry, metrics, width());
    startTop_ = window::StartTop(env_.registry, metrics, height());
    // 9-10. Versions and the start counter.
    window::DoVersionBookkeeping(s, env_.registry);
    s.startCount = window::CountStart(env_.registry);
    // 11. Flags of the cycle.
    s.connErrorShown = false;
    s.forceUpdate = false;
    // Every table lock is released so that the first cycle never finds one still held.
    for (auto& busy : s.tableBusy) busy.Release();
    s.newDataAlert = false;
    s.urlTableLoaded = false;
    schedule_.ResetCounter();
    // 12. Tiles.
    TileRects = window::MakeTileRects();
    // 13. The first cycle loads the result files.
    s.initialLoad = true;
    SetTrayMenuVisible(true);
    // checkRunning is set before the thread starts, so neither a timer tick nor a check button
    // press can start a second check; image 13 and the disabled menu entry show that one is
    // running.
    s.checkRunning = true;
    SetCheckButtonImage(13);
    SetCheckMenuEnabled(false);
    if (env_.startCheckThread) env_.startCheckThread();
    // 14. Place the window.
    move(startLeft_, startTop_);
    // 15. Resident or shown.
    if (resident_) {
        ResidentStartup();
    } else {
        ApplyTimer({});
        show();
    }
    // 16.
    if (isVisible()) {
        raise();
        activateWindow();
    }
}

void TForm1::ApplyToolbarLook() {
    // A theme gives the flat buttons; without one they are raised.
    dataWindow_.toolbarRaised = Shared().themed;
    ShowToolbarLook();
}

void TForm1::ShowToolbarLook() {
    // Nothing is applied while the window is unbuilt or the look was never set;
    // ApplyDataWindowState replays it later.
    if (!DataWindowBuilt() || !dataWindow_.toolbarRaised) return;
    for (int i = 1; i <= 13; ++i) ToolButtons[i]->setAutoRaise(*dataWindow_.toolbarRaised);
}

void TForm1::ApplyToolbarOptions() {
    const RunningSettings& s = Shared().settings;
    // Pairs of button number and setting; buttons 1, 2 and 4 are not listed and so never hidden
    // here.
    dataWindow_.toolbarButtons = {{{3, s.csv},
                                   {10, s.shp},
                                   {11, s.dhp},
                                   {12, s.chp},
                                   {5, s.cvl},
                                   {6, s.fwm},
                                   {7, s.bv4},
                                   {8, s.qk4},
                                   {9, s.dmj},
                                   {13, s.hlp}}};
    ShowToolbarButtons();
    // Index 3 of each sister page is its fourth option box, that is CheckBox 21, 25, 29, 33 and 37
    // in the options dialog.
    const std::array<std::pair<QAction*, bool>, 5> entries = {{{N41, s.feed[kCarvelle][3]},
                                                               {N42, s.feed[kFerrowind][3]},
                                                               {N43, s.feed[kBrisolde][3]},
                                                               {N44, s.feed[kQuastrel][3]},
                                                               {N45, s.feed[kDembrey][3]}}};
    bool any = false;
    for (const auto& [action, visible] : entries) {
        action->setVisible(visible);
        any = any || visible;
    }
    // The placeholder shows exactly when none of the five launch entries is visible.
    N46->setVisible(!any);
}

void TForm1::ShowToolbarButtons() {
    if (!DataWindowBuilt() || !dataWindow_.toolbarButtons) return;
    int shown = 0;
    for (const auto& [index, visible] : *dataWindow_.toolbarButtons) {
        ToolButtons[index]->setVisible(visible);
        if (visible) ++shown;
    }
    // The three unlisted buttons are always shown, hence shown + 3; with all ten listed buttons
    // shown and a width of 29 the toolbar is 29 × 13 + 8 = 385 pixels wide.
    ToolBar1->setFixedSize(ToolButtons[1]->width() * (shown + 3) + 8, 33);
}

// ---------------------------------------------------------------------------------------------
// Schedule

void TForm1::ApplyTimer(const window::TimerPlan& plan) {
    // The plan is kept so Timer1Timer can hand a copy to the schedule. An enabled plan with a
    // positive interval (re)starts the timer; a disabled plan stops it and still records its
    // interval; an enabled plan with interval 0 or less stops it and leaves the old interval.
    timerPlan_ = plan;
    if (plan.enabled && plan.interval > 0) {
        Timer1->start(plan.interval);
    } else {
        Timer1->stop();
        if (!plan.enabled) Timer1->setInterval(plan.interval);
    }
}

void TForm1::StartCheck() {
    SharedState& s = Shared();
    // A running check is never restarted; the same busy image and disabled menu entry as at
    // start-up mark the new one.
    if (s.checkRunning) return;
    s.checkRunning = true;
    SetCheckButtonImage(13);
    SetCheckMenuEnabled(false);
    if (env_.startCheckThread) env_.startCheckThread();
}

void TForm1::Timer1Timer() {
    const RunningSettings& s = Shared().settings;
    // The first tick after start-up lets the schedule adjust the plan, applies it, then waits for
    // the initial load in FinishStartupTick.
    if (schedule_.startupCheckPending()) {
        window::TimerPlan plan = timerPlan_;
        schedule_.Tick(s, plan);
        ApplyTimer(plan);
        FinishStartupTick();
        return;
    }
    window::TimerPlan plan = timerPlan_;
    // Here only the answer "due" is used; a due tick while a check runs is dropped, not queued.
    const bool due = schedule_.Tick(s, plan);
    if (due && !Shared().checkRunning) StartCheck();
}

void TForm1::FinishStartupTick() {
    // The initial load may still run: look again shortly, letting its main-thread steps run.
    if (Shared().checkRunning) {
        QTimer::singleShot(env_.startupPollMs, this, &TForm1::FinishStartupTick);
        return;
    }
    // Only then does the regular plan replace the start-up one, and the first scheduled check
    // starts.
    ApplyTimer(window::Schedule::AfterStartupTick(Shared().settings));
    StartCheck();
}

void TForm1::UpdateCheckMode() {
    schedule_.UpdateCheckMode(Shared().settings);
}

void TForm1::ToolButton2MouseDown(bool shiftHeld) {
    // Recorded on press, before clicked fires, so the click's check sees whether Shift was held; a
    // later press without Shift clears it again.
    Shared().forceUpdate = shiftHeld;
}

void TForm1::ToolButton2Click() {
    if (Shared().checkRunning) return;
    // A button or menu start sets the manual mode before the check starts; while a check runs the
    // mode is left alone.
    Shared().checkMode = window::kModeManual;
    StartCheck();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // A wheel over the tab bar is sent to FormWheel and consumed, so QTabBar never turns the page
    // with it.
    if (PageControl1 && watched == PageControl1->tabBar() && event->type() == QEvent::Wheel) {
        FormWheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
        return true;
    }
    // The press on button 2 is only observed; it still goes on to the button, so its click fires
    // as usual.
    if (watched == ToolButtons[2] && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        ToolButton2MouseDown(mouse->modifiers().testFlag(Qt::ShiftModifier));
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// CheckHost: main-thread primitives

void TForm1::SetCaption(const std::string& caption) {
    setWindowTitle(Q(caption));
}
void TForm1::SetTrayHint(const std::string& hint) {
    TrayIcon1->SetHint(Q(hint));
}
void TForm1::SetTrayIcon(TrayIconKind icon) {
    TrayIcon1->SetIcon(icon == TrayIconKind::Busy ? busyIcon_ : idleIcon_);
}
void TForm1::SetTrayAnimate(bool animate) {
    TrayIcon1->SetAnimate(animate);
}

// The widths and page are recorded even while the window is unbuilt; the tab is switched with
// turningPage_ set so PageControl1Change does not run.
void TForm1::SetPage(int clientWidth, int pageControlWidth, int activePageIndex) {
    SetClientWidth(clientWidth);
    SetPageControlWidth(pageControlWidth);
    dataWindow_.activePage = activePageIndex;
    if (!DataWindowBuilt()) return;
    turningPage_ = true;
    PageControl1->setCurrentIndex(activePageIndex);
    turningPage_ = false;
}

void TForm1::SetPageControlWidth(int width) {
    dataWindow_.pageControlWidth = width;
    if (DataWindowBuilt()) PageControl1->setFixedWidth(width);
}

void TForm1::SetGridVisible(Game game, bool visible) {
    dataWindow_.gridVisible[Index(game)] = visible;
    if (DataWindowBuilt()) StringGrids[Index(game)]->setVisible(visible);
}

void TForm1::ResetGridRows(Game game, int rowCount) {
    dataWindow_.gridRows[Index(game)] = rowCount;
    if (DataWindowBuilt()) ShowGridRows(game);
}

// Reads the recorded count without a check, so it must run only after gridRows for that game was
// set, as ResetGridRows and ApplyDataWindowState ensure. With 0 recorded rows and 1 fixed row, the
// grid gets 2 rows.
void TForm1::ShowGridRows(Game game) {
    platform::TStringGrid* grid = StringGrids[Index(game)];
    // An empty history keeps its header: a grid drops its fixed row when RowCount reaches it.
    grid->SetRowCount(std::max(*dataWindow_.gridRows[Index(game)], grid->FixedRows() + 1));
    grid->SetTopRow(1);
    grid->SetLeftCol(1);
}

void TForm1::SetCheckButtonImage(int imageIndex) {
    // The raw index is always kept; an index outside the image list leaves both the recorded and
    // the shown icon unchanged.
    toolButton2ImageIndex_ = imageIndex;
    if (imageIndex < 0 || imageIndex >= window::kToolbarImageCount) return;
    dataWindow_.checkButtonImage = imageIndex;
    if (DataWindowBuilt()) ToolButtons[2]->setIcon(ImageList1[static_cast<size_t>(imageIndex)]);
}
void TForm1::SetCheckMenuEnabled(bool enabled) {
    N3->setEnabled(enabled);
}
void TForm1::ShowMainWindow() {
    show();
}
void TForm1::CloseMainWindow() {
    HideAndClose();
}

// ---------------------------------------------------------------------------------------------
// CheckHost: calls that may come from the worker

void TForm1::ShowNotice(int kind, int number) {
    // Kinds from 100 up are not shown here: they start the sorrick program in appDir with
    // arguments built from kind and number.
    if (kind >= 100) {
        window::RunLaunchPlan({platform::LaunchRecord::Program, Shared().appDir + "sorrick",
                               window::SorrickArguments(kind, number)});
        return;
    }
    const auto box = window::NoticeBoxFor(kind, number);
    if (!box) return;
    if (!box->yesNo) {
        MessageBox::Show(box->text, window::kProductName, MessageBox::Ok);
        return;
    }
    // A Yes closes the window on the main thread and waits for it, since this may be called from
    // the worker.
    if (MessageBox::Show(box->text, window::kProductName, MessageBox::YesNo) ==
        MessageBox::AnswerYes)
        platform::RunOnMainThreadAndWait([this] { HideAndClose(); });
}

bool TForm1::LaunchTarget(int kind, const std::string& parameter) {
    window::LaunchContext context;
    context.appDir = Shared().appDir;
    // Only kinds 7 to 9 read the deliverable settings, and only when that source is set; the other
    // kinds leave the page addresses empty.
    if (kind >= 7 && kind <= 9 && env_.deliverable) {
        const platform::DeliverableSettings d = env_.deliverable();
        context.productPageUrl = d.productPageUrl;
        context.bankPageUrl = d.bankPageUrl;
        context.makerHomeUrl = d.makerHomeUrl;
    }
    context.read = window::ReadOrDefault(env_.registry.read);
    const auto plan = window::LaunchPlanFor(kind, parameter, context);
    // A kind without a plan gives false without running anything.
    return plan && window::RunLaunchPlan(*plan);
}

// A hive that cannot be read says nothing of a sister: the user who asked is told so, in place
// of a wrong "not installed"; a caller without a message (the new-version step) gets the
// RegistryError and offers nothing.
bool TForm1::CheckSisterProgram(int sisterIndex, bool showMessage) {
    try {
        return window::CheckSisterProgram(sisterIndex, showMessage,
                                          SisterServicesFor(*this, env_.registry.read));
    } catch (const platform::RegistryError& e) {
        // Without a message the caller gets the RegistryError; with one, the user sees the hive
        // text and the sister counts as not found.
        if (!showMessage) throw;
        MessageBox::Show(window::HiveFailureText(e), window::kProductName, MessageBox::Ok);
        return false;
    }
}

void TForm1::PlaySound(const std::string& file) {
    // Returns without waiting for the sound to finish.
    platform::PlaySoundAsync(file);
}

}  // namespace tivoran
