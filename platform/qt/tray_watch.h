// Waits for a notification area to come up, and tells when the one that shows the icon goes,
// without waking the program while nothing happens.
// The classic X11 one announces itself to every client: when it takes the
// _NET_SYSTEM_TRAY_S<screen> selection it sends a MANAGER message to the root window; it is gone
// when the window that owns the selection is destroyed. The desktop's D-Bus one brings up the
// org.kde.StatusNotifierWatcher service and registers a host with it; it is reported once a
// host is registered, as Qt decides by that, and gone when the service leaves the bus or its
// last host unregisters.
#pragma once

#include <QObject>
#include <memory>

#include "platform/qt/tray_icon.h"

class QDBusServiceWatcher;

namespace tivoran::platform {

class TrayWatch : public QObject {
    Q_OBJECT
  public:
    explicit TrayWatch(QObject* parent = nullptr);
    ~TrayWatch() override;

    // Start also looks once at the D-Bus tray: one may have come up since the program last looked.
    void Start();
    void Stop();
    bool Active() const { return active_; }

    // Watches the notification area of this kind, which shows the icon now, until it goes:
    // TrayGone is then told once. Independent of Start and Stop.
    void WatchForLoss(TrayIcon::Kind kind);
    void StopWatchingLoss();
    // The kind of area whose going is heard now: None while none is, also when the kind's
    // connection (the X display, the session bus) is missing and nothing can be heard.
    TrayIcon::Kind LossWatched() const { return lossWatched_; }
    bool WatchingLoss() const { return lossWatched_ != TrayIcon::Kind::None; }

  signals:
    void XEmbedTrayAnnounced();
    void StatusNotifierHostRegistered();
    void TrayGone();

  private slots:
    void AskForStatusNotifierHost();
    void AskWhetherHostStays();

  private:
    class X11Announcements;
    class X11TrayOwner;
    void Lost();

    std::unique_ptr<X11Announcements> x11_;
    QDBusServiceWatcher* services_ = nullptr;
    bool active_ = false;
    std::unique_ptr<X11TrayOwner> x11Owner_;
    QDBusServiceWatcher* leaving_ = nullptr;
    TrayIcon::Kind lossWatched_ = TrayIcon::Kind::None;
};

}  // namespace tivoran::platform
