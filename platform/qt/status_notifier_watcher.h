// Where the desktop's D-Bus notification area (its StatusNotifierWatcher) is found: the tray
// watch, our own tray item and their tests speak to it by these names.
#pragma once

#include <QString>

namespace tivoran::platform {

inline const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
inline const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

}  // namespace tivoran::platform
