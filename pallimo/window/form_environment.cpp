#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "pallimo/window/pallimo_form.h"
#include "platform/folders.h"

namespace tivoran::window {

namespace {

ScreenMetrics QtScreenMetrics() {
    ScreenMetrics m;
    if (QStyle* style = QApplication::style()) {
        m.vScrollWidth = style->pixelMetric(QStyle::PM_ScrollBarExtent);
        m.cxFixedFrame = m.cyFixedFrame =
            std::max(1, style->pixelMetric(QStyle::PM_DefaultFrameWidth));
    }
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        m.workWidth = area.width();
        m.workHeight = area.height();
    }
    return m;
}

// The Windows version the program behaves as: 6.1 unless TIVORAN_WINDOWS_VERSION says
// "major.minor".
void WindowsVersion(int& major, int& minor) {
    major = 6;
    minor = 1;
    if (const char* v = std::getenv("TIVORAN_WINDOWS_VERSION")) {
        int a = 0, b = 0;
        if (std::sscanf(v, "%d.%d", &a, &b) == 2) {
            major = a;
            minor = b;
        }
    }
}

}  // namespace

FormEnvironment BasicEnvironment() {
    FormEnvironment env;
    env.registry = RegistryAccess::Platform();
    env.clock = SystemTimeOfDay();
    env.screenMetrics = QtScreenMetrics;
    WindowsVersion(env.windowsMajor, env.windowsMinor);
    env.isThemeActive = [] { return true; };
    env.appDir = platform::AppDir();
    env.appDataDir = platform::AppDataDir();
    return env;
}

}  // namespace tivoran::window
