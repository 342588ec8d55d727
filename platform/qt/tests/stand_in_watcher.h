// A stand-in for a desktop panel's StatusNotifierWatcher, for tests on a private session bus:
// whether a host shows items, and the items registered with it. A test registers it on a
// connection of its own and emits its signals as the panel would.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace tivoran::platform::testing {

class StandInWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ HostRegistered)
  public:
    explicit StandInWatcher(bool hostRegistered = false) : host(hostRegistered) {}
    bool HostRegistered() const { return host; }
    bool host;
    QStringList items;
  public slots:
    void RegisterStatusNotifierItem(const QString& service) { items << service; }
  signals:
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();
};

}  // namespace tivoran::platform::testing
