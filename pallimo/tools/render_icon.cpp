// Renders the programs' icon (platform/qt/program_icon.h) as PNG files for the desktop's icon
// theme, one per size: <output folder>/tivoran-<size>.png. Run at build time, without a display;
// usage: render_icon <output folder> <size>...
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/qt/program_icon.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: render_icon <output folder> <size>...\n");
        return 2;
    }
    // The fonts and the painter need a GUI application; the build has no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int appArgc = 1;
    QGuiApplication app(appArgc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "render_icon: cannot make %s\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const std::string text = argv[i];
        const int size = std::atoi(text.c_str());
        if (size < 16 || size > 1024 || std::to_string(size) != text) {
            std::fprintf(stderr, "render_icon: not a size: %s\n", argv[i]);
            return 2;
        }
        const QString file = folder + QStringLiteral("/tivoran-%1.png").arg(size);
        if (!tivoran::platform::ProgramIconImage(size).save(file, "PNG")) {
            std::fprintf(stderr, "render_icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
