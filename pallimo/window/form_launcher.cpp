// TForm1's launcher commands: the sister programs after their install test, the web pages,
// the help file and the updater for pallimo itself. The toolbar buttons and the tray-menu
// entries share these handlers; Yes on pallimo's own new-version notice starts the updater the
// same way as the tray's entry.
#include "pallimo/window/pallimo_form.h"

#include "pallimo/check/shared_state.h"
#include "pallimo/window/notices.h"
#include "platform/qt/message_box.h"

namespace tivoran {

void TForm1::LaunchSister(int sisterIndex, int launchKind) {
    // The install test has already told the user (or started the program) when it says no.
    if (CheckSisterProgram(sisterIndex, true)) LaunchTarget(launchKind, "");
}

void TForm1::ToolButton5Click() {
    LaunchSister(4, 2);  // Carvelle
}
void TForm1::ToolButton6Click() {
    LaunchSister(3, 3);  // Ferrowind
}
void TForm1::ToolButton7Click() {
    LaunchSister(1, 4);  // Brisolde
}
void TForm1::ToolButton8Click() {
    LaunchSister(2, 5);  // Quastrel
}
void TForm1::ToolButton9Click() {
    LaunchSister(5, 6);  // Dembrey
}

void TForm1::ToolButton10Click() {
    LaunchTarget(7, "");
}
void TForm1::ToolButton11Click() {
    LaunchTarget(8, "");
}
void TForm1::ToolButton12Click() {
    LaunchTarget(9, "");
}
void TForm1::ToolButton13Click() {
    LaunchTarget(10, "");
}

bool TForm1::StartOwnUpdater() {
    if (LaunchTarget(1, "5")) return true;
    platform::MessageBox::Show(window::UpdaterStartFailedText(Shared().appDir + "quendle"),
                               window::kProductName, platform::MessageBox::Ok);
    return false;
}

void TForm1::N52Click() {
    // The updater replaces pallimo's program file: pallimo ends so that the file is free, but
    // only when the updater really runs; otherwise the user would be left with neither.
    if (StartOwnUpdater()) CloseMainWindow();
}

}  // namespace tivoran
