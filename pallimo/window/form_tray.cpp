// How TForm1 lives in the notification area: a resident start, an area that appears late or
// disappears while the program runs, clicks on the icon, the balloon, where control goes when a
// dialog opened from the tray menu is done, and whether a closed data window only hides or ends
// the program.
#include "pallimo/window/pallimo_form.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <exception>
#include <string>

#include "pallimo/check/cycle_texts.h"
#include "pallimo/check/shared_state.h"
#include "pallimo/window/artwork.h"
#include "pallimo/window/notices.h"
#include "platform/qt/tray_icon.h"
#include "platform/qt/tray_watch.h"
#include "platform/thread.h"

namespace tivoran {

namespace {
constexpr int kBalloonTimeoutMs = 30000;

QString Q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}
}  // namespace

void TForm1::ResidentStartup() {
    const RunningSettings& s = Shared().settings;
    const std::string label = schedule_.StartupIdleLabel(s);
    idleIcon_ = window::MakeIdleIcon();
    busyIcon_ = window::MakeBusyIcon();
    TrayIcon1->SetIcon(idleIcon_);
    TrayIcon1->SetHint(Q(IdleTrayHintWithLabel(label)));
    TrayIcon1->SetVisible(true);
    ApplyTimer(schedule_.ArmAtStart(s));
    trayUsable_ = platform::TrayIcon::Available();
    Shared().balloonsAvailable = balloonsOnThisSystem_ && trayUsable_;
    if (!trayUsable_) {
        // No notification area (yet: at login the panel may come up after us): the data window
        // stands in until one appears.
        StandInForTray();
        TrayWatch->Start();
    } else {
        WatchTrayLoss();
    }
}

void TForm1::TrayAnnounced() {
    if (closing_ || !TrayIcon1->Attach()) return;
    TrayWatch->Stop();
    WatchTrayLoss();
    if (trayGrace_->isActive()) {
        // Back within the grace (a panel that restarted): the icon stays as it was.
        trayGrace_->stop();
        return;
    }
    trayUsable_ = true;
    Shared().balloonsAvailable = balloonsOnThisSystem_;
    // Now as a resident start: the window that stood in goes to the tray, the tray's menu offers
    // its entries. A window the user had opened stays for the user to close. A stand-in that a
    // dialog hides stays marked as one: when the dialog is done, control goes to the tray.
    if (windowStandsInForTray_ && isVisible()) {
        hide();
        SetTrayMenuVisible(true);
        windowStandsInForTray_ = false;
    }
}

// Our own item goes into a D-Bus tray that comes up while the program runs, as the icon goes
// into an XEmbed one.
void TForm1::StatusNotifierHostCameUp() {
    TrayAnnounced();
}

void TForm1::WatchTrayLoss() {
    TrayWatch->WatchForLoss(TrayIcon1->AttachedKind());
}

// A panel that restarts comes back within the grace; one that stays away leaves the icon
// unreachable, and the data window takes its place.
void TForm1::TrayGone() {
    if (closing_ || !trayUsable_) return;
    trayGrace_->start();
    TrayWatch->Start();
}

void TForm1::TrayStaysAway() {
    if (closing_ || !trayUsable_) return;
    // As a resident run without a notification area: the window stands in and new data goes
    // to the notice window, until an area comes up (the watch is on since the area went).
    trayUsable_ = false;
    Shared().balloonsAvailable = false;
    TrayIcon1->Detach();
    // A window or dialog that is up already stays as it is; a dialog opened from the tray
    // hands control to the data window when it is done (GiveControlBack).
    if (!Shared().windowShown) StandInForTray();
}

void TForm1::StandInForTray() {
    SetTrayMenuVisible(false);
    show();
    BringDataWindowToFront();
    windowStandsInForTray_ = true;
}

// Every dialog that took control from the tray or from the data window ends here, however it
// is closed. The user's own data window comes back; otherwise control goes to the tray while an
// area holds the icon, and to the data window in the tray's place while none does (no area at
// all, or one gone past its grace): a running pallimo always shows its icon or a window.
void TForm1::GiveControlBack(bool dialogHidTheWindow) {
    if (closing_) return;  // the program is ending: nothing comes back
    if (dialogHidTheWindow && !windowStandsInForTray_) {
        show();
        return;
    }
    if (trayUsable_) {
        windowStandsInForTray_ = false;
        SetTrayMenuVisible(true);
    } else {
        StandInForTray();
    }
}

void TForm1::SetTrayMenuVisible(bool visible) {
    Shared().windowShown = !visible;
    for (QAction* a : {N1, N2, N3, N4, N5, N6, N7, N8}) a->setVisible(visible);
}

void TForm1::ClearTrayAlert() {
    SharedState& s = Shared();
    if (!s.newDataAlert) return;
    TrayIcon1->ShowBalloon(window::kProductName, QString(), kBalloonTimeoutMs);
    s.newDataAlert = false;
    // While a check runs the icon belongs to the worker.
    if (!s.checkRunning) {
        TrayIcon1->SetAnimate(false);
        TrayIcon1->SetIcon(idleIcon_);
    }
}

void TForm1::TrayIcon1Click() {
    ClearTrayAlert();
    // A tray that reports no double-click opens the data window on a single click.
    if (!TrayIcon1->ReportsDoubleClick()) TrayIcon1DblClick();
}

void TForm1::TrayIcon1DblClick() {
    ClearTrayAlert();
    if (Shared().windowShown) {
        // A minimised data window still counts as shown, and on a desktop without a taskbar
        // the tray icon is the only way back to it.
        if (isVisible() && isMinimized()) BringDataWindowToFront();
        return;
    }
    show();
    SetTrayMenuVisible(false);
    BringDataWindowToFront();
}

void TForm1::BringDataWindowToFront() {
    // show() alone leaves a minimised window minimised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void TForm1::N1Click() {
    SetTrayMenuVisible(false);
    show();
}

void TForm1::N8Click() {
    ShowNotice(1, 0);
}

void TForm1::ToolButton1Click() {
    close();
}

namespace {
// Ends the message loop once pallimo has decided to end. Not QCoreApplication::quit(): that
// first asks every window to close and gives up when one refuses, and the version dialog (with
// the options dialog it holds disabled) refuses every close but its own OK. pallimo would stay
// without window, tray icon or schedule, holding the single-instance guard. exit() ends the
// loop and any box or dialog loop inside it. Without a running loop there is nothing to end,
// and exit() would make the next loop of this thread return at once.
void EndMessageLoop() {
    if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}
}  // namespace

void TForm1::HideAndClose() {
    hide();
    if (FormClose()) EndMessageLoop();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (FormClose()) {
        event->accept();
        EndMessageLoop();
    } else {
        event->ignore();
    }
}

bool TForm1::FormClose() {
    if (closing_) return true;  // the final exit runs once
    bool proceeds = true;
    if (resident_ && trayUsable_) {
        ClearTrayAlert();
        if (isVisible()) {
            SetTrayMenuVisible(true);
            hide();
            proceeds = false;
        } else {
            FinalExit();
        }
    } else {
        // Not resident, or resident without a notification area to return to.
        if (resident_) ClearTrayAlert();
        FinalExit();
    }
    SavePositionIfMoved();
    return proceeds;
}

void TForm1::FinalExit() {
    closing_ = true;
    Timer1->stop();
    trayGrace_->stop();
    TrayWatch->Stop();
    TrayWatch->StopWatchingLoss();
    if (Shared().checkRunning && env_.terminateCheckThread) env_.terminateCheckThread();
    if (resident_) {
        TrayIcon1->SetVisible(false);
        idleIcon_ = QIcon();
        busyIcon_ = QIcon();
    }
}

void TForm1::SavePositionIfMoved() {
    try {
        if (x() != startLeft_) env_.registry.write("pox", std::to_string(x()));
        if (y() != startTop_) env_.registry.write("poy", std::to_string(y()));
    } catch (const std::exception&) {
        // A position that cannot be saved must not keep the program from closing.
    }
}

void TForm1::ShowBalloon(const std::string& text) {
    const QString q = Q(text);
    platform::RunOnMainThreadAndWait(
        [this, q] { TrayIcon1->ShowBalloon(window::kProductName, q, kBalloonTimeoutMs); });
}

}  // namespace tivoran
