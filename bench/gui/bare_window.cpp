// The floor of pallimo's start-up: a bare QMainWindow with a QTabWidget of four tabs, built
// with the window flags of pallimo's data window, shown and in its message loop. Built a second
// time with libcurl (bare_curl.h).
#include <QApplication>
#include <QMainWindow>
#include <QTabWidget>

#include "bench/gui/bare_curl.h"

int main(int argc, char** argv) {
    InitCurlAsPallimoDoes();
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    window.setWindowTitle(QStringLiteral("bare"));
    auto* tabs = new QTabWidget(&window);
    for (int i = 0; i < 4; ++i) {
        auto* page = new QWidget();
        page->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
        tabs->addTab(page, QStringLiteral("Tab %1").arg(i + 1));
    }
    window.setCentralWidget(tabs);
    window.resize(552, 309);
    window.show();
    return QApplication::exec();
}
