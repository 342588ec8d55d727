// The 16 × 16 pictures of the tray: the idle and busy icons (ImageList3) and the two frames of
// the new-data animation (ImageList2), drawn at start.
#pragma once

#include <QIcon>

namespace tivoran::window {

QIcon IdleTrayIcon();
QIcon BusyTrayIcon();
QIcon AlertFrame(int frame);  // 0 or 1

}  // namespace tivoran::window
