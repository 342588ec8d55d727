// Waits for a notification area to come up, without waking the program while none does.
// The classic X11 one announces itself to every client: when it takes the
// _NET_SYSTEM_TRAY_S<screen> selection it sends a MANAGER message to the root window. The
// desktop's D-Bus one brings up the org.kde.StatusNotifierWatcher service and registers a host
// with it; it is reported once a host is registered, as Qt decides by that.
#pragma once

#include <QObject>
#include <memory>

class QDBusServiceWatcher;

namespace tivoran::platform {

class TrayWatch : public QObject {
    Q_OBJECT
  public:
    explicit TrayWatch(QObject* parent = nullptr);
    ~TrayWatch() override;

    // Start also looks once at the D-Bus tray: one may have come up since Qt's first look.
    void Start();
    void Stop();
    bool Active() const { return active_; }

  signals:
    void XEmbedTrayAnnounced();
    void StatusNotifierHostRegistered();

  private slots:
    void AskForStatusNotifierHost();

  private:
    class X11Announcements;
    std::unique_ptr<X11Announcements> x11_;
    QDBusServiceWatcher* services_ = nullptr;
    bool active_ = false;
};

}  // namespace tivoran::platform
