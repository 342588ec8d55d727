// The title bar a top-level window asks the window manager for: its caption and exactly the
// buttons named, never a maximise box. On X11 Qt passes these on as the window's Motif hints;
// a window manager that follows them (xfwm4, for one) draws nothing else. Openbox does not: it
// keeps its own buttons whatever the hints say, and only its actions drop maximising for a
// window of fixed size. Any close a window manager offers (Alt+F4) reaches closeEvent.
#pragma once

#include <QSize>
#include <Qt>

class QWidget;

namespace tivoran::platform {

struct TitleButtons {
    bool systemMenu = false;
    bool minimize = false;
    bool close = false;
};

// The flags of a captioned window of `type` (Qt::Window, Qt::Dialog or Qt::Tool) with just
// `buttons`: Qt adds none of its defaults, since the title hints are customised.
Qt::WindowFlags TitleBarFlags(Qt::WindowType type, TitleButtons buttons);

// Gives `window` that title bar and fixes it at `size`.
void SetFixedWindow(QWidget& window, Qt::WindowType type, TitleButtons buttons, QSize size);

}  // namespace tivoran::platform
