#include "quendle/program.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QTranslator>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "platform/http.h"
#include "platform/qt/main_thread_runner.h"
#include "platform/qt/program_icon.h"
#include "platform/qt/termination_signal.h"
#include "platform/thread.h"
#include "quendle/status_steps.h"
#include "quendle/updater_form.h"

namespace tivoran::quendle {
namespace {

// Long enough for a stopped worker's last read to end, short enough not to hang the exit.
constexpr auto kWorkerExitWait = std::chrono::seconds(5);

void ShowException(const QString& message) {
    QMessageBox::critical(nullptr, QString::fromUtf8(kCaption), message);
}

}  // namespace

int RunQuendle(int argc, char** argv, const ProgramOptions& options) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(kCaption));
    // The program's icon on every window, the message boxes' too.
    QApplication::setWindowIcon(platform::ProgramIcon());
    // The form decides when the program ends: a closed window may still wait for its worker.
    QApplication::setQuitOnLastWindowClosed(false);
    QTranslator qtBase;
    if (qtBase.load(QStringLiteral("qtbase_ja"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtBase);
    platform::InitHttp();
    platform::InstallMainThreadRunner();

    int exitCode = 0;
    try {
        const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
        TForm1 form(arguments);
        // An unlisted product: end at once, having read, shown and started nothing.
        if (!form.selectsProduct()) return 0;
        QObject::connect(&form, &TForm1::programEnds, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        // A logout, Ctrl+C or `kill` end the program in order: the download is stopped and its
        // "temp.exe" removed. A message box after the window went finds no window to end.
        platform::CallOnTerminationSignal([window = QPointer<TForm1>(&form)] {
            if (window) window->EndOnSignal();
        });
        form.show();
        if (options.whenShown)
            QTimer::singleShot(0, &form, [&form, &options] { options.whenShown(form); });
        QApplication::exec();
        // From here no status step runs: a worker still waiting for one is released.
        platform::EndMainThreadSteps();
        platform::WaitForWorkersToEnd(kWorkerExitWait);
        if (platform::RunningWorkerCount() > 0) std::_Exit(0);
    } catch (const std::exception& error) {
        ShowException(QString::fromLocal8Bit(error.what()));
        exitCode = 1;
    } catch (...) {
        ShowException(QString());
        exitCode = 1;
    }
    return exitCode;
}

}  // namespace tivoran::quendle
