// The icon on a desktop's D-Bus notification area (the StatusNotifierItem protocol of KDE
// Plasma, LXQt and GNOME's AppIndicator extension), served by the program itself.
// It publishes no menu: a host then asks the item with ContextMenu(x, y) on a right-click, and
// the program opens its own menu only while it has an entry to offer. (A published menu would
// be popped up by the host even without an entry: an empty popup that swallows the next click.)
#pragma once

#include <QByteArray>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QSystemTrayIcon>

class QDBusServiceWatcher;

namespace tivoran::platform {

class StatusNotifierItem : public QObject {
    Q_OBJECT
  public:
    explicit StatusNotifierItem(QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    void SetIcon(const QIcon& icon);
    void SetToolTip(const QString& text);
    // Shown: on the session bus and registered with the desktop's watcher, again whenever a
    // watcher comes up (a panel that restarts); hidden: off the bus.
    void SetVisible(bool visible);

    // A desktop notification; true when it was sent.
    bool Notify(const QString& title, const QString& text, int timeoutMs);
    // Takes down the notifications sent so far, also one whose id is still on its way.
    void CloseNotifications();

    // What the host reads (the D-Bus adaptor's side).
    const QString& ToolTip() const { return toolTip_; }
    struct Image {
        int width = 0, height = 0;
        QByteArray argb;  // ARGB32, network byte order
    };
    const QList<Image>& IconImages() const { return images_; }

  signals:
    // A click the host reports, in the terms of the classic tray; `at` in screen coordinates.
    void Activated(QSystemTrayIcon::ActivationReason reason, const QPoint& at);
    // For the adaptor: the host re-reads what changed.
    void IconChanged();
    void ToolTipChanged();

  private:
    void Register();
    void Unregister();
    void RegisterWithWatcher();

    QString service_;
    QString toolTip_;
    qint64 iconKey_ = 0;  // the null icon's
    QList<Image> images_;
    QHash<qint64, QList<Image>> cache_;
    QDBusServiceWatcher* watchers_ = nullptr;
    // The ids the notification server gave and not closed yet; the notifications sent so far,
    // numbered from 1, and how many of them the last close took down (those whose id was still
    // on its way are closed when it comes).
    QList<quint32> notifications_;
    quint64 sentNotifications_ = 0;
    quint64 closedUpTo_ = 0;
    bool onBus_ = false;
};

}  // namespace tivoran::platform
