#include "platform/qt/title_bar.h"

#include <QWidget>

namespace tivoran::platform {

Qt::WindowFlags TitleBarFlags(Qt::WindowType type, TitleButtons buttons) {
    Qt::WindowFlags flags = type;
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (buttons.systemMenu) flags |= Qt::WindowSystemMenuHint;
    if (buttons.minimize) flags |= Qt::WindowMinimizeButtonHint;
    if (buttons.close) flags |= Qt::WindowCloseButtonHint;
    return flags;
}

void SetFixedWindow(QWidget& window, Qt::WindowType type, TitleButtons buttons, QSize size) {
    window.setWindowFlags(TitleBarFlags(type, buttons));
    // Equal minimum and maximum sizes: the window manager offers no resizing and no maximising.
    window.setFixedSize(size);
}

}  // namespace tivoran::platform
