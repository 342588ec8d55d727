/*
 * Builds the FormEnvironment the window runs with: the platform registry access, the system clock,
 * the app folders and a screen-metrics callback that reads Qt's style and primary screen.
 */
#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <algorithm>

#include "pallimo/window/pallimo_form.h"
#include "platform/folders.h"

namespace tivoran::window {

namespace {

ScreenMetrics QtScreenMetrics() {
    ScreenMetrics m;
    if (QStyle* style = QApplication::style()) {
        m.vScrollWidth = style->pixelMetric(QStyle::PM_ScrollBarExtent);
        // A style that reports a zero frame width still yields a one-pixel frame.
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

}  // namespace

FormEnvironment BasicEnvironment() {
    FormEnvironment env;
    env.registry = RegistryAccess::Platform();
    env.clock = SystemTimeOfDay();
    // The function itself is stored, so the metrics are measured each time they are asked for, not
    // once here.
    env.screenMetrics = QtScreenMetrics;
    env.isThemeActive = [] { return true; };
    env.appDir = platform::AppDir();
    env.appDataDir = platform::AppDataDir();
    return env;
}

}  // namespace tivoran::window
