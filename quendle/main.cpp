// quendle: brings one installed product up to the version on the maker's server and starts it
// again when its window closes. The first argument is the ProductNumber.
#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "platform/http.h"
#include "platform/qt/main_thread_runner.h"
#include "platform/qt/program_icon.h"
#include "platform/thread.h"
#include "quendle/status_steps.h"
#include "quendle/updater_form.h"

namespace {

// Long enough for a stopped worker's last read to end, short enough not to hang the exit.
constexpr auto kWorkerExitWait = std::chrono::seconds(5);

void ShowException(const QString& message) {
    QMessageBox::critical(nullptr, QString::fromUtf8(tivoran::quendle::kCaption), message);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(tivoran::quendle::kCaption));
    // The program's icon on every window, the message boxes' too.
    QApplication::setWindowIcon(tivoran::platform::ProgramIcon());
    // The form decides when the program ends: a closed window may still wait for its worker.
    QApplication::setQuitOnLastWindowClosed(false);
    QTranslator qtBase;
    if (qtBase.load(QStringLiteral("qtbase_ja"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtBase);
    tivoran::platform::InitHttp();
    tivoran::platform::InstallMainThreadRunner();

    int exitCode = 0;
    try {
        const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
        tivoran::quendle::TForm1 form(arguments);
        // An unlisted product: end at once, having read, shown and started nothing.
        if (!form.selectsProduct()) return 0;
        QObject::connect(&form, &tivoran::quendle::TForm1::programEnds, &app,
                         &QCoreApplication::quit, Qt::QueuedConnection);
        form.show();
        QApplication::exec();
        // From here no status step runs: a worker still waiting for one is released.
        tivoran::platform::EndMainThreadSteps();
        tivoran::platform::WaitForWorkersToEnd(kWorkerExitWait);
        if (tivoran::platform::RunningWorkerCount() > 0) std::_Exit(0);
    } catch (const std::exception& error) {
        ShowException(QString::fromLocal8Bit(error.what()));
        exitCode = 1;
    } catch (...) {
        ShowException(QString());
        exitCode = 1;
    }
    return exitCode;
}
