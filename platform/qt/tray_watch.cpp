#include "platform/qt/tray_watch.h"
#include "platform/qt/status_notifier_watcher.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tivoran::platform {

namespace {
const QString kHostRegistered = QStringLiteral("StatusNotifierHostRegistered");

xcb_atom_t InternAtomReply(xcb_connection_t* connection, xcb_intern_atom_cookie_t cookie) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}
}  // namespace

// Sees the MANAGER messages on the roots of the display's screens. Qt itself selects
// StructureNotify on the roots to hear them; the watch makes sure of it once, at its start.
class TrayWatch::X11Announcements : public QAbstractNativeEventFilter {
  public:
    X11Announcements(xcb_connection_t* connection, std::function<void()> announced)
        : announced_(std::move(announced)) {
        const xcb_intern_atom_cookie_t manager = xcb_intern_atom(connection, 0, 7, "MANAGER");
        std::vector<xcb_intern_atom_cookie_t> selections;
        std::vector<std::pair<xcb_window_t, xcb_get_window_attributes_cookie_t>> roots;
        int screen = 0;
        for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem;
             xcb_screen_next(&it), ++screen) {
            const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
            selections.push_back(
                xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()));
            roots.emplace_back(it.data->root, xcb_get_window_attributes(connection, it.data->root));
        }
        manager_ = InternAtomReply(connection, manager);
        for (const xcb_intern_atom_cookie_t cookie : selections)
            selections_.push_back(InternAtomReply(connection, cookie));
        for (const auto& [root, cookie] : roots) {
            xcb_get_window_attributes_reply_t* attributes =
                xcb_get_window_attributes_reply(connection, cookie, nullptr);
            if (attributes && !(attributes->your_event_mask & XCB_EVENT_MASK_STRUCTURE_NOTIFY)) {
                const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
            }
            std::free(attributes);
        }
        xcb_flush(connection);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~X11Announcements() override {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* m = static_cast<const xcb_client_message_event_t*>(message);
        if (m->format == 32 && m->type == manager_ &&
            std::find(selections_.begin(), selections_.end(), m->data.data32[1]) !=
                selections_.end())
            announced_();
        return false;  // Qt's own tray tracking needs it too
    }

  private:
    std::function<void()> announced_;
    xcb_atom_t manager_ = XCB_ATOM_NONE;
    std::vector<xcb_atom_t> selections_;
};

TrayWatch::TrayWatch(QObject* parent) : QObject(parent) {}

TrayWatch::~TrayWatch() {
    Stop();
}

void TrayWatch::Start() {
    if (active_) return;
    active_ = true;
    // Only on X11 itself: the offscreen platform offers the interface without a connection.
    auto* guiApp = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = guiApp ? guiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection())
        x11_ = std::make_unique<X11Announcements>(x11->connection(), [this] {
            // Told after the event is done with: the tray is looked at outside Qt's handling.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (active_) emit XEmbedTrayAnnounced();
                },
                Qt::QueuedConnection);
        });
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    services_ = new QDBusServiceWatcher(kWatcherService, bus,
                                        QDBusServiceWatcher::WatchForRegistration, this);
    connect(services_, &QDBusServiceWatcher::serviceRegistered, this,
            &TrayWatch::AskForStatusNotifierHost);
    bus.connect(QString(), kWatcherPath, kWatcherService, kHostRegistered, this,
                SLOT(AskForStatusNotifierHost()));
    AskForStatusNotifierHost();
}

void TrayWatch::Stop() {
    if (!active_) return;
    active_ = false;
    x11_.reset();
    if (services_) {
        delete services_;
        services_ = nullptr;
        QDBusConnection::sessionBus().disconnect(QString(), kWatcherPath, kWatcherService,
                                                 kHostRegistered, this,
                                                 SLOT(AskForStatusNotifierHost()));
    }
}

void TrayWatch::AskForStatusNotifierHost() {
    if (!active_) return;
    QDBusMessage get = QDBusMessage::createMethodCall(
        kWatcherService, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    get.setAutoStartService(false);  // only a watcher that is there already counts
    auto* pending = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (active_ && reply.isValid() && reply.value().variant().toBool())
            emit StatusNotifierHostRegistered();
    });
}

}  // namespace tivoran::platform
