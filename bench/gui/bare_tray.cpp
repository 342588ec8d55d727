// The floor of pallimo's resident weight: a bare Qt Widgets program with an icon in the
// notification area and a main window that is never shown, in its message loop. Built a second
// time with libcurl (bare_curl.h).
#include <QApplication>
#include <QMainWindow>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "bench/gui/bare_curl.h"

int main(int argc, char** argv) {
    InitCurlAsPallimoDoes();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare"));
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::blue);
    QSystemTrayIcon tray{QIcon(pixmap)};
    tray.setToolTip(QStringLiteral("bare"));
    tray.show();
    return QApplication::exec();
}
