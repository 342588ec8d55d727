// pallimo as the tests run it as a process: the shipped program with its test seams reachable
// from the environment. Never installed.
//   TIVORAN_MESSAGE_LOG      file that message boxes go to instead of the screen
//   TIVORAN_REBOOT_WAIT_MS   the wait of a start with "reboot"
//   TIVORAN_WINDOWS_VERSION  "major.minor" the program behaves as
//   TIVORAN_HIVE_LOCK_WAIT_MS how long the settings hive's lock is waited for
//   TIVORAN_OPEN             what to open once the start-up load is done, as the user would:
//                            "options", "version" (the tray's entry), "options-version" (the
//                            options dialog's button), "exit-question" (the tray's 終了) or
//                            "check" (a check, whose new-version box is awaited); "open" is
//                            written to stdout once it is up
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pallimo/check/shared_state.h"
#include "pallimo/program.h"
#include "pallimo/window/about_box.h"
#include "pallimo/window/option_form.h"
#include "pallimo/window/pallimo_form.h"
#include "platform/registry.h"
#include "testing/message_log.h"

namespace {

using tivoran::AboutBox;
using tivoran::Form2;
using tivoran::TForm1;

bool IsUp(const std::string& what) {
    if (what == "options") return Form2 && Form2->isVisible();
    if (what == "version") return AboutBox && AboutBox->isVisible();
    if (what == "options-version")
        return AboutBox && AboutBox->isVisible() && Form2 && !Form2->isEnabled();
    const QWidget* modal = QApplication::activeModalWidget();
    return qobject_cast<const QMessageBox*>(modal) && modal->isVisible();
}

void Open(TForm1& form, const std::string& what) {
    if (what == "options" || what == "options-version") form.ToolButton4Click();
    if (what == "options-version" && Form2) Form2->Button6Click();
    if (what == "version") form.N51Click();
    if (what == "exit-question") form.N8Click();  // returns once the box is answered
    if (what == "check") form.ToolButton2Click();
}

// Opens `what` once the start-up load has ended (a check must not be running for "check"),
// then reports when it is up. The timer goes on inside the box's own loop.
void OpenWhenLoaded(TForm1& form, const std::string& what) {
    auto* timer = new QTimer(&form);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, &form,
                     [&form, timer, what, opened = false]() mutable {
                         if (!opened) {
                             if (tivoran::Shared().checkRunning) return;
                             opened = true;
                             QTimer::singleShot(0, &form, [&form, what] { Open(form, what); });
                             return;
                         }
                         if (!IsUp(what)) return;
                         timer->stop();
                         std::fputs("open\n", stdout);
                         std::fflush(stdout);
                     });
    timer->start();
}

}  // namespace

int main(int argc, char** argv) {
    tivoran::ProgramOptions options;
    if (const char* log = std::getenv("TIVORAN_MESSAGE_LOG"); log && *log)
        tivoran::testing::LogMessageBoxesTo(log);
    if (const char* wait = std::getenv("TIVORAN_REBOOT_WAIT_MS"))
        options.rebootWait = std::chrono::milliseconds(std::atoi(wait));
    if (const char* wait = std::getenv("TIVORAN_HIVE_LOCK_WAIT_MS"))
        tivoran::platform::SetHiveLockWait(std::chrono::milliseconds(std::atoi(wait)));
    if (const char* version = std::getenv("TIVORAN_WINDOWS_VERSION")) {
        int major = 0, minor = 0;
        if (std::sscanf(version, "%d.%d", &major, &minor) == 2)
            options.windowsVersion = {major, minor};
    }
    if (const char* open = std::getenv("TIVORAN_OPEN"); open && *open)
        options.whenRunning = [what = std::string(open)](TForm1& form) {
            OpenWhenLoaded(form, what);
        };
    return tivoran::RunPallimo(argc, argv, options);
}
