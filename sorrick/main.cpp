// sorrick: shows the one notice (or the version window) its command line selects and ends when
// the user presses OK.
#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>
#include <exception>
#include <string>
#include <vector>

#include "platform/qt/program_icon.h"
#include "platform/qt/window_finder.h"
#include "sorrick/notice_form.h"

namespace {

void ShowException(const QString& message) {
    QMessageBox::critical(nullptr, QStringLiteral("Tivoran"), message);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The program's icon on every window, the message boxes' too.
    QApplication::setWindowIcon(tivoran::platform::ProgramIcon());
    QTranslator qtBase;
    if (qtBase.load(QStringLiteral("qtbase_ja"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtBase);

    try {
        const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
        tivoran::sorrick::TForm1 form(arguments);
        // A code without a notice: end at once, never leave a process without a window.
        if (!form.showsWindow()) return 0;
        tivoran::platform::RegisterFindableWindow(&form, QStringLiteral("TForm1"));
        return app.exec();
    } catch (const std::exception& error) {
        ShowException(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ShowException(QString());
    }
    return 1;
}
