// The floor of pallimo's resident weight: a bare Qt Widgets program with an icon in the
// notification area and a main window that is never shown, in its message loop. Built a second
// time with BARE_WITH_CURL: the same with libcurl linked and initialised, as pallimo's main
// does for its downloads.
#include <QApplication>
#include <QMainWindow>
#include <QPixmap>
#include <QSystemTrayIcon>
#ifdef BARE_WITH_CURL
#include <curl/curl.h>
#endif

int main(int argc, char** argv) {
#ifdef BARE_WITH_CURL
    curl_global_init(CURL_GLOBAL_DEFAULT);
#endif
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
