#include "pallimo/program.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>
#include <tuple>
#include <utility>

#include "pallimo/check/shared_state.h"
#include "pallimo/window/notices.h"
#include "pallimo/window/pallimo_form.h"
#include "platform/folders.h"
#include "platform/http.h"
#include "platform/process.h"
#include "platform/qt/instance_guard.h"
#include "platform/qt/main_thread_runner.h"
#include "platform/qt/message_box.h"
#include "platform/qt/program_icon.h"
#include "platform/qt/termination_signal.h"
#include "platform/qt/window_finder.h"
#include "platform/thread.h"

namespace {

using tivoran::platform::MessageBox;

// Long enough for a result file to be written whole, short enough not to hang the exit.
constexpr auto kWorkerExitWait = std::chrono::seconds(5);

}  // namespace

namespace tivoran {

int RunPallimo(int argc, char** argv, const ProgramOptions& options) {
    if (argc > 1 && std::strcmp(argv[1], "reboot") == 0)
        std::this_thread::sleep_for(options.rebootWait);

    QApplication app(argc, argv);
    // The program's icon on every window from the first, the box that says pallimo runs already.
    QApplication::setWindowIcon(platform::ProgramIcon());
    QTranslator qtBase;
    if (qtBase.load("qtbase_ja", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtBase);

    // One atomic test-and-take; held until the process ends.
    auto guard = std::make_unique<platform::InstanceGuard>("pallimo");
    if (!guard->Owned()) {
        MessageBox::Show(std::string("既に") + window::kProductName + "は起動しています",
                         window::kProductName, MessageBox::Ok);
        platform::BringForwardWindowOfClass(QStringLiteral("TForm1"));
        return 0;
    }

    platform::InitHttp();
    platform::InstallMainThreadRunner();
    QApplication::setApplicationName(QString::fromUtf8(window::kProductName));
    // No display name: Qt would append it to every window title, and the captions are exact.
    // The tray keeps the program alive; only the form's own exit ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    // Created with new: when a worker outlives the exit wait, the window it may still reach is
    // left in place and the process ends without tearing it down.
    window::FormEnvironment environment = window::ProgramEnvironment();
    if (options.windowsVersion)
        std::tie(environment.windowsMajor, environment.windowsMinor) = *options.windowsVersion;
    auto* form = new TForm1(std::move(environment));
    // Ctrl+C, a logout or `kill` end the program as its own exit does: tray icon removed,
    // running check asked to stop and waited for, position saved.
    platform::CallOnTerminationSignal([form] { form->CloseMainWindow(); });
    platform::RegisterFindableWindow(form, QStringLiteral("TForm1"));
    {
        try {
            form->FormCreate();
            if (options.whenRunning)
                QTimer::singleShot(0, form, [form, &options] { options.whenRunning(*form); });
            QApplication::exec();
        } catch (const std::exception& e) {
            MessageBox::Show(e.what(), window::kProductName, MessageBox::Ok);
        } catch (...) {
            MessageBox::Show("", window::kProductName, MessageBox::Ok);
        }
        // From here no main-thread step runs: a waiting worker is released and ends.
        platform::EndMainThreadSteps();
        platform::WaitForWorkersToEnd(kWorkerExitWait);
    }
    const bool workerLeft = platform::RunningWorkerCount() > 0;
    guard->Release();

    if (Shared().restartRequested) platform::StartDetached(platform::ProgramPath(), {"reboot"});
    if (workerLeft) std::_Exit(0);
    delete form;
    return 0;
}

}  // namespace tivoran
