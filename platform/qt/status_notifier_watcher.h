// Where the desktop's D-Bus notification area (its StatusNotifierWatcher) is found: the tray
// watch, our own tray item and their tests speak to it by these names.
#pragma once

#include <QDBusMessage>
#include <QString>

namespace tivoran::platform {

inline const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
inline const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

// Asks the watcher whether a host (a panel that shows items) is registered with it; only a
// watcher that is there already answers, none is started for it.
inline QDBusMessage HostRegisteredQuery() {
    QDBusMessage get = QDBusMessage::createMethodCall(
        kWatcherService, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    get.setAutoStartService(false);
    return get;
}

}  // namespace tivoran::platform
