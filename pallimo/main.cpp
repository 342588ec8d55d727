// WinMain of pallimo: the "reboot" wait, the single-instance guard, the application and its
// main window, the message loop, a bounded wait for a running check at exit, and the restart
// that the options may ask for.
#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>

#include "pallimo/check/shared_state.h"
#include "pallimo/window/artwork.h"
#include "pallimo/window/notices.h"
#include "pallimo/window/pallimo_form.h"
#include "platform/folders.h"
#include "platform/http.h"
#include "platform/process.h"
#include "platform/qt/instance_guard.h"
#include "platform/qt/main_thread_runner.h"
#include "platform/qt/message_box.h"
#include "platform/qt/window_finder.h"
#include "platform/thread.h"

namespace {

using tivoran::platform::MessageBox;

// Long enough for a result file to be written whole, short enough not to hang the exit.
constexpr auto kWorkerExitWait = std::chrono::seconds(5);

// TIVORAN_REBOOT_WAIT_MS shortens the restart's wait in tests.
std::chrono::milliseconds RebootWait() {
    if (const char* v = std::getenv("TIVORAN_REBOOT_WAIT_MS"))
        return std::chrono::milliseconds(std::atoi(v));
    return std::chrono::milliseconds(3000);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "reboot") == 0) std::this_thread::sleep_for(RebootWait());

    QApplication app(argc, argv);
    QTranslator qtBase;
    if (qtBase.load("qtbase_ja", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtBase);

    // One atomic test-and-take; held until the process ends.
    auto guard = std::make_unique<tivoran::platform::InstanceGuard>("pallimo");
    if (!guard->Owned()) {
        MessageBox::Show(std::string("既に") + tivoran::window::kProductName + "は起動しています",
                         tivoran::window::kProductName, MessageBox::Ok);
        tivoran::platform::BringForwardWindowOfClass(QStringLiteral("TForm1"));
        return 0;
    }

    tivoran::platform::InitHttp();
    tivoran::platform::InstallMainThreadRunner();
    QApplication::setApplicationName(QString::fromUtf8(tivoran::window::kProductName));
    QApplication::setWindowIcon(tivoran::window::MakeProgramIcon());
    // No display name: Qt would append it to every window title, and the captions are exact.
    // The tray keeps the program alive; only the form's own exit ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    // Created with new: when a worker outlives the exit wait, the window it may still reach is
    // left in place and the process ends without tearing it down.
    auto* form = new tivoran::TForm1(tivoran::window::ProgramEnvironment());
    tivoran::platform::RegisterFindableWindow(form, QStringLiteral("TForm1"));
    {
        try {
            form->FormCreate();
            QApplication::exec();
        } catch (const std::exception& e) {
            MessageBox::Show(e.what(), tivoran::window::kProductName, MessageBox::Ok);
        } catch (...) {
            MessageBox::Show("", tivoran::window::kProductName, MessageBox::Ok);
        }
        // From here no main-thread step runs: a waiting worker is released and ends.
        tivoran::platform::EndMainThreadSteps();
        tivoran::platform::WaitForWorkersToEnd(kWorkerExitWait);
    }
    const bool workerLeft = tivoran::platform::RunningWorkerCount() > 0;
    guard->Release();

    if (tivoran::Shared().restartRequested)
        tivoran::platform::StartDetached(tivoran::platform::ProgramPath(), {"reboot"});
    if (workerLeft) std::_Exit(0);
    delete form;
    return 0;
}
