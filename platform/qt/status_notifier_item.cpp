/*
 * Serves a StatusNotifierItem on the session bus. StatusNotifierItem holds the icon images and the
 * tool tip. StatusNotifierItemAdaptor exports them as org.kde.StatusNotifierItem properties and
 * turns the host's Activate, SecondaryActivate and ContextMenu calls into the item's Activated
 * signal. SetVisible(true) exports the object, claims a bus name unique to the process and the
 * instance, and asks the watcher to list it, again each time a watcher registers;
 * SetVisible(false) and the destructor release them. Notify and CloseNotifications call
 * org.freedesktop.Notifications asynchronously and keep sent and closed counts, so a notification
 * whose id arrives after a close is still taken down.
 */
#include "platform/qt/status_notifier_item.h"
#include "platform/qt/status_notifier_watcher.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QVariantMap>
#include <QtEndian>
#include <atomic>

namespace tivoran::platform {

using SniImage = StatusNotifierItem::Image;
using SniImages = QList<StatusNotifierItem::Image>;

// The tool tip as the protocol carries it: (icon name, icon images, title, description).
struct SniToolTip {
    QString iconName;
    SniImages images;
    QString title, description;
};

}  // namespace tivoran::platform

// Declared as metatypes so that qDBusRegisterMetaType in the constructor can marshal them as D-Bus
// structures.
Q_DECLARE_METATYPE(tivoran::platform::SniImage)
Q_DECLARE_METATYPE(tivoran::platform::SniToolTip)

namespace tivoran::platform {

// Marshals an image as the structure (iiay): width, height, then the pixel bytes.
QDBusArgument& operator<<(QDBusArgument& out, const SniImage& image) {
    out.beginStructure();
    out << image.width << image.height << image.argb;
    out.endStructure();
    return out;
}
// Reads the fields in the same order operator<< writes them; the two must stay in step.
const QDBusArgument& operator>>(const QDBusArgument& in, SniImage& image) {
    in.beginStructure();
    in >> image.width >> image.height >> image.argb;
    in.endStructure();
    return in;
}
// Marshals the tool tip as (sa(iiay)ss) in the protocol's field order. The image list goes through
// the SniImage operator above.
QDBusArgument& operator<<(QDBusArgument& out, const SniToolTip& tip) {
    out.beginStructure();
    out << tip.iconName << tip.images << tip.title << tip.description;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, SniToolTip& tip) {
    in.beginStructure();
    in >> tip.iconName >> tip.images >> tip.title >> tip.description;
    in.endStructure();
    return in;
}

namespace {
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
// Sizes a host picks from (panels draw 16 to 32 pixels); it scales the nearest.
constexpr int kImageSizes[] = {16, 22, 32};

// Converts the icon to one ARGB32 image per size in kImageSizes. A null icon gives an empty list,
// and a size with no pixmap is skipped. A pixmap of another size, for example one scaled by a
// device pixel ratio, is fitted into size x size with its aspect ratio kept, so a non-square
// pixmap comes out smaller on one side.
SniImages ImagesOf(const QIcon& icon) {
    SniImages images;
    if (icon.isNull()) return images;
    for (const int size : kImageSizes) {
        QImage image = icon.pixmap(QSize(size, size)).toImage();
        if (image.isNull()) continue;
        if (image.width() != size || image.height() != size)
            image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        image = image.convertToFormat(QImage::Format_ARGB32);
        SniImage out{image.width(), image.height(), QByteArray()};
        // Four bytes per pixel, computed in qsizetype; for example, a 32x32 image takes 4096
        // bytes.
        out.argb.resize(qsizetype{4} * image.width() * image.height());
        // Format_ARGB32 holds each pixel as a native-endian 0xAARRGGBB word. qToBigEndian writes
        // each row's words as A, R, G, B bytes, which is the network order the protocol asks for.
        for (int y = 0; y < image.height(); ++y)
            qToBigEndian<quint32>(image.constScanLine(y), image.width(),
                                  out.argb.data() + qsizetype{4} * image.width() * y);
        images.append(out);
    }
    return images;
}
}  // namespace

// What the host sees. There is deliberately no Menu property: see the header.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ Category)
    Q_PROPERTY(QString Id READ Id)
    Q_PROPERTY(QString Title READ Title)
    Q_PROPERTY(QString Status READ Status)
    Q_PROPERTY(int WindowId READ WindowId)
    Q_PROPERTY(bool ItemIsMenu READ ItemIsMenu)
    Q_PROPERTY(QString IconName READ NoName)
    Q_PROPERTY(tivoran::platform::SniImages IconPixmap READ IconPixmap)
    Q_PROPERTY(QString OverlayIconName READ NoName)
    Q_PROPERTY(tivoran::platform::SniImages OverlayIconPixmap READ NoImages)
    Q_PROPERTY(QString AttentionIconName READ NoName)
    Q_PROPERTY(tivoran::platform::SniImages AttentionIconPixmap READ NoImages)
    Q_PROPERTY(QString AttentionMovieName READ NoName)
    Q_PROPERTY(tivoran::platform::SniToolTip ToolTip READ ToolTip)
  public:
    // Parented to the item, so it is deleted with it. The item's change signals are relayed as
    // NewIcon and NewToolTip, which the adaptor sends out as D-Bus signals once the object is
    // exported.
    explicit StatusNotifierItemAdaptor(StatusNotifierItem* item)
        : QDBusAbstractAdaptor(item), item_(item) {
        connect(item, &StatusNotifierItem::IconChanged, this, &StatusNotifierItemAdaptor::NewIcon);
        connect(item, &StatusNotifierItem::ToolTipChanged, this,
                &StatusNotifierItemAdaptor::NewToolTip);
    }

    QString Category() const { return QStringLiteral("ApplicationStatus"); }
    // The application name, so every item of one process carries the same Id.
    QString Id() const { return QCoreApplication::applicationName(); }
    QString Title() const { return QGuiApplication::applicationDisplayName(); }
    QString Status() const { return QStringLiteral("Active"); }
    // 0: no window is named to the host.
    int WindowId() const { return 0; }
    bool ItemIsMenu() const { return false; }  // a left click activates, it opens no menu
    // Every name property reads empty. Only IconPixmap carries images; the overlay and attention
    // pixmaps stay empty.
    QString NoName() const { return QString(); }
    SniImages NoImages() const { return {}; }
    SniImages IconPixmap() const { return item_->IconImages(); }
    // The tool tip carries only a title, with no icon and no description.
    SniToolTip ToolTip() const { return {QString(), {}, item_->ToolTip(), QString()}; }

  public slots:
    // Host clicks map to the classic tray's reasons: primary to Trigger, secondary to MiddleClick
    // and context menu to Context. The host's x and y become the point.
    void Activate(int x, int y) { emit item_->Activated(QSystemTrayIcon::Trigger, QPoint(x, y)); }
    void SecondaryActivate(int x, int y) {
        emit item_->Activated(QSystemTrayIcon::MiddleClick, QPoint(x, y));
    }
    void ContextMenu(int x, int y) {
        emit item_->Activated(QSystemTrayIcon::Context, QPoint(x, y));
    }
    // Scrolling is accepted and ignored.
    void Scroll(int, const QString&) {}

  signals:
    void NewIcon();
    void NewToolTip();
    void NewTitle();
    void NewStatus(const QString& status);

  private:
    StatusNotifierItem* item_;
};

// The bus name carries the process id and a per-process counter, so each item of this process, and
// each item of every other running process, gets its own name. The metatypes are registered before
// the adaptor exists so that its properties can be marshalled.
StatusNotifierItem::StatusNotifierItem(QObject* parent) : QObject(parent) {
    static std::atomic<int> instances{0};
    service_ = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                   .arg(QCoreApplication::applicationPid())
                   .arg(++instances);
    qDBusRegisterMetaType<SniImage>();
    qDBusRegisterMetaType<SniImages>();
    qDBusRegisterMetaType<SniToolTip>();
    new StatusNotifierItemAdaptor(this);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus no watcher is followed; Register fails the same check later.
    if (!bus.isConnected()) return;
    // A panel that restarts brings up a new watcher, which knows nothing of the item.
    watchers_ = new QDBusServiceWatcher(kWatcherService, bus,
                                        QDBusServiceWatcher::WatchForRegistration, this);
    // Only a shown item re-registers; a hidden one waits for SetVisible(true).
    connect(watchers_, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        if (onBus_) RegisterWithWatcher();
    });
}

// Leaves the bus while the adaptor, a child object, still exists; children are deleted only after
// this body.
StatusNotifierItem::~StatusNotifierItem() {
    Unregister();
}

// Icons are compared by cacheKey, and the converted images are cached under the same key. An
// unchanged icon neither converts nor emits. When the cache holds more than four entries it is
// emptied before the lookup, so it holds at most five.
void StatusNotifierItem::SetIcon(const QIcon& icon) {
    // The alert animation swaps two icons every second: each is converted once.
    if (icon.cacheKey() == iconKey_) return;
    if (cache_.size() > 4) cache_.clear();
    auto cached = cache_.find(icon.cacheKey());
    if (cached == cache_.end()) cached = cache_.insert(icon.cacheKey(), ImagesOf(icon));
    iconKey_ = icon.cacheKey();
    // A copy of the cached list, so it stays valid after the cache is cleared.
    images_ = *cached;
    emit IconChanged();
}

void StatusNotifierItem::SetToolTip(const QString& text) {
    // Unchanged text sends no signal, so the host is not asked to re-read.
    if (text == toolTip_) return;
    toolTip_ = text;
    emit ToolTipChanged();
}

void StatusNotifierItem::SetVisible(bool visible) {
    if (visible)
        Register();
    else
        Unregister();
}

// Runs in order: export the adaptor at kItemPath, claim the bus name, then tell the watcher. A
// failed name claim undoes the export so a later call starts clean. onBus_ makes a repeated call
// do nothing.
void StatusNotifierItem::Register() {
    if (onBus_) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    if (!bus.registerObject(kItemPath, this, QDBusConnection::ExportAdaptors)) return;
    if (!bus.registerService(service_)) {
        bus.unregisterObject(kItemPath);
        return;
    }
    onBus_ = true;
    RegisterWithWatcher();
}

void StatusNotifierItem::Unregister() {
    // A hidden item, including one being destroyed, does not touch the bus.
    if (!onBus_) return;
    onBus_ = false;
    // The watcher drops the item when its name goes.
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(service_);
    bus.unregisterObject(kItemPath);
}

// Names the item by its bus name. setAutoStartService(false) keeps the bus from launching a
// watcher that is not running.
void StatusNotifierItem::RegisterWithWatcher() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kWatcherService,
                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << service_;
    call.setAutoStartService(false);
    // Not waited for: a busy panel must not hold the program up.
    QDBusConnection::sessionBus().asyncCall(call);
}

namespace {
// Builds a method call on the freedesktop notification service, its standard object path and its
// interface.
QDBusMessage NotificationsCall(const QString& method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                          QStringLiteral("/org/freedesktop/Notifications"),
                                          QStringLiteral("org.freedesktop.Notifications"), method);
}

// Sent without waiting for the reply; a failure goes unreported.
void CloseNotification(quint32 id) {
    QDBusMessage call = NotificationsCall(QStringLiteral("CloseNotification"));
    call << id;
    QDBusConnection::sessionBus().asyncCall(call);
}
}  // namespace

bool StatusNotifierItem::Notify(const QString& title, const QString& text, int timeoutMs) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = NotificationsCall(QStringLiteral("Notify"));
    // Follows Notify's argument list: app name, replaces-id 0 (a new notification), no app icon,
    // summary, body, no actions, no hints, and a timeout in milliseconds.
    call << QGuiApplication::applicationDisplayName() << quint32{0} << QString() << title << text
         << QStringList() << QVariantMap() << qint32{timeoutMs};
    // The id comes back later: the program does not wait for the notification server. Whether
    // it is to be closed on arrival depends on whether it was sent before the last close.
    const quint64 sent = ++sentNotifications_;
    // The pending-call watcher is a child of the item, and the connection uses the item as its
    // context. An item destroyed before the reply therefore takes the handler with it.
    auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, sent](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<quint32> reply = *w;
                // A failed call or a reply without an id leaves nothing to close or keep.
                if (!reply.isValid()) return;
                if (sent <= closedUpTo_)
                    CloseNotification(reply.value());
                else
                    notifications_.append(reply.value());
            });
    return true;
}

// Closes every id known so far and marks all notifications sent so far as closed. Ids still on
// their way are closed by Notify's reply handler.
void StatusNotifierItem::CloseNotifications() {
    for (const quint32 id : std::as_const(notifications_)) CloseNotification(id);
    notifications_.clear();
    closedUpTo_ = sentNotifications_;
}

}  // namespace tivoran::platform

#include "status_notifier_item.moc"
