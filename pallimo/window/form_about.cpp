// The two ways into the version dialog: the tray's "バージョン情報" (N51) and the options
// dialog's button, with the program's surroundings the dialog works in.
#include <QApplication>
#include <QDate>
#include <QScreen>

#include "pallimo/check/shared_state.h"
#include "pallimo/window/about_box.h"
#include "pallimo/window/pallimo_form.h"
#include "platform/deliverable_settings.h"
#include "platform/qt/program_icon.h"

namespace tivoran {

namespace {

window::AboutRect Rect(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

// With no primary screen this falls back to a 1024 x 768 area at the origin, so callers always get
// a rectangle.
window::AboutRect Desktop() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? Rect(screen->availableGeometry()) : window::AboutRect{0, 0, 1024, 768};
}

}  // namespace

// The launch and mainWindow lambdas test Form1 on every call, because they run later and Form1 may
// be null by then. The icon falls back to ProgramIcon when the application has no window icon set.
AboutBoxEnvironment ProgramAboutBoxEnvironment(bool fromOptions) {
    AboutBoxEnvironment env;
    env.fromOptions = fromOptions;
    env.fade = window::FadePlanFor(Shared().fadeEnabled, Shared().osLevel);
    env.launch = [](int kind) {
        if (Form1) Form1->LaunchTarget(kind, "");
    };
    env.currentYear = [] { return QDate::currentDate().year(); };
    env.makerHomeUrl = platform::LoadDeliverableSettings().makerHomeUrl;
    env.desktop = Desktop;
    // The main window keeps its place while it is hidden for the options dialog.
    env.mainWindow = [] { return Form1 ? Rect(Form1->geometry()) : Desktop(); };
    env.icon = QApplication::windowIcon();
    if (env.icon.isNull()) env.icon = platform::ProgramIcon();
    return env;
}

void OpenAboutBox(AboutBoxEnvironment environment) {
    // AboutFromOptions records which way this box was opened, next to the global AboutBox pointer.
    AboutFromOptions = environment.fromOptions;
    AboutBox = new TAboutBox(std::move(environment));
}

void ShowAboutBox(QWidget* optionsDialog) {
    if (!optionsDialog) return;
    // If a box is already open, no second one is made, and the options dialog is enabled again at
    // once.
    if (AboutBox) {
        optionsDialog->setEnabled(true);
        return;
    }
    AboutBoxEnvironment env = ProgramAboutBoxEnvironment(true);
    // The options dialog stays disabled while the box is open. giveBack re-enables it through a
    // QPointer, so a dialog destroyed in the meantime is skipped.
    optionsDialog->setEnabled(false);
    env.stackAbove = optionsDialog;
    env.giveBack = [dialog = QPointer<QWidget>(optionsDialog)] {
        if (dialog) dialog->setEnabled(true);
    };
    OpenAboutBox(std::move(env));
}

void TForm1::N51Click() {
    // Only one box may be open at a time. The tray menu is hidden first, and the form gets control
    // back through GiveControlBack(false).
    if (AboutBox) return;
    SetTrayMenuVisible(false);
    AboutBoxEnvironment env = ProgramAboutBoxEnvironment(false);
    env.giveBack = [form = QPointer<TForm1>(this)] {
        if (form) form->GiveControlBack(false);
    };
    OpenAboutBox(std::move(env));
}

}  // namespace tivoran
