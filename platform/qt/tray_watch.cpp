/*
 * Watches for a notification area coming up and for the one in use going away, on X11 through
 * native event filters on Qt's xcb connection and on D-Bus through service watchers and the
 * watcher's host signals. Start and Stop cover arrival: MANAGER messages on the roots lead to
 * XEmbedTrayAnnounced, and a registration of the watcher service or its host-registered signal
 * leads to an asynchronous query that emits StatusNotifierHostRegistered on a true answer.
 * WatchForLoss and StopWatchingLoss cover loss for one kind at a time, ending in TrayGone. The X11
 * callbacks are deferred by queued calls, and active_ or the watched kind is checked again on
 * delivery, so a report arriving after a stop is dropped.
 */
#include "platform/qt/tray_watch.h"
#include "platform/qt/status_notifier_watcher.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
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
const QString kHostUnregistered = QStringLiteral("StatusNotifierHostUnregistered");

// A failed request gives a null reply and so XCB_ATOM_NONE. The reply is released with free()
// because xcb allocates replies with malloc.
xcb_atom_t InternAtomReply(xcb_connection_t* connection, xcb_intern_atom_cookie_t cookie) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// The MANAGER atom and the _NET_SYSTEM_TRAY_S<screen> selections of the display's screens.
struct TrayAtoms {
    xcb_atom_t manager = XCB_ATOM_NONE;
    // One atom per screen, in screen order.
    std::vector<xcb_atom_t> selections;

    // All intern requests go out before any reply is awaited, so the round trips overlap: with two
    // screens, three requests are sent and then three replies are collected. The 0 passed as
    // only_if_exists creates an atom that does not exist yet.
    explicit TrayAtoms(xcb_connection_t* connection) {
        const xcb_intern_atom_cookie_t managerCookie = xcb_intern_atom(connection, 0, 7, "MANAGER");
        std::vector<xcb_intern_atom_cookie_t> cookies;
        int screen = 0;
        for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem;
             xcb_screen_next(&it), ++screen) {
            // Screen 1, for example, gives "_NET_SYSTEM_TRAY_S1".
            const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
            cookies.push_back(
                xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()));
        }
        manager = InternAtomReply(connection, managerCookie);
        for (const xcb_intern_atom_cookie_t cookie : cookies)
            selections.push_back(InternAtomReply(connection, cookie));
    }

    // A MANAGER message: a tray has taken one of the selections.
    bool Announces(const void* message) const {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit of response_type marks an event sent by another client, which is how a
        // tray's MANAGER message arrives; masking it off accepts both forms.
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* m = static_cast<const xcb_client_message_event_t*>(message);
        // Format 32 is needed to read data32, and in a MANAGER message data32[1] is the selection
        // that was taken.
        return m->format == 32 && m->type == manager &&
               std::find(selections.begin(), selections.end(), m->data.data32[1]) !=
                   selections.end();
    }
};

// Adds StructureNotify to what this client hears of `window`, keeping what it hears already
// (Qt listens on the same connection).
void HearStructureOf(xcb_connection_t* connection, xcb_window_t window) {
    // An event mask on a window belongs to each client separately, so the current mask is read and
    // extended rather than replaced. Writing StructureNotify alone would drop what Qt selected on
    // this connection. A null reply, such as for a window already destroyed, changes nothing.
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr);
    if (attributes && !(attributes->your_event_mask & XCB_EVENT_MASK_STRUCTURE_NOTIFY)) {
        const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
    }
    std::free(attributes);
}

// Null on any platform but X11 or without a QGuiApplication, and the watch then skips its X11
// parts.
xcb_connection_t* X11Connection() {
    // Only on X11 itself: the offscreen platform offers the interface without a connection.
    auto* guiApp = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = guiApp ? guiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}
}  // namespace

// Sees the MANAGER messages on the roots of the display's screens. Qt itself selects
// StructureNotify on the roots to hear them; the watch makes sure of it once, at its start.
class TrayWatch::X11Announcements : public QAbstractNativeEventFilter {
  public:
    X11Announcements(xcb_connection_t* connection, std::function<void()> announced)
        : atoms_(connection), announced_(std::move(announced)) {
        for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem;
             xcb_screen_next(&it))
            HearStructureOf(connection, it.data->root);
        // Sends the mask changes to the server before any event is awaited.
        xcb_flush(connection);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~X11Announcements() override {
        // The application object may already be gone when the watch is destroyed.
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType == "xcb_generic_event_t" && atoms_.Announces(message)) announced_();
        return false;  // Qt's own tray tracking needs it too
    }

  private:
    TrayAtoms atoms_;
    std::function<void()> announced_;
};

// Sees the windows that own the tray selections destroyed. The owners are looked up at the
// start and again after each MANAGER message (a tray that takes over from another).
class TrayWatch::X11TrayOwner : public QAbstractNativeEventFilter {
  public:
    X11TrayOwner(xcb_connection_t* connection, std::function<void()> gone)
        : connection_(connection), atoms_(connection), gone_(std::move(gone)) {
        // The owners are looked up before the filter is installed, so Owned() is meaningful as
        // soon as the constructor returns.
        FindOwners();
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~X11TrayOwner() override {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    bool Owned() const { return !owners_.empty(); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_DESTROY_NOTIFY) {
            const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
            // The owners are looked up again instead of only dropping this one, because another
            // screen's tray may still hold its selection. With trays on two screens, destroying
            // one leaves one owner and no report; gone_ is called only when no owner remains.
            if (std::find(owners_.begin(), owners_.end(), destroyed->window) != owners_.end()) {
                FindOwners();
                if (owners_.empty()) gone_();
            }
        } else if (atoms_.Announces(message)) {
            // A new MANAGER message may mean a tray has replaced the owner, so the lookup selects
            // StructureNotify on the new owner and its destruction will be heard.
            FindOwners();
        }
        return false;  // Qt's own tray tracking needs it too
    }

  private:
    void FindOwners() {
        std::vector<xcb_get_selection_owner_cookie_t> cookies;
        for (const xcb_atom_t selection : atoms_.selections)
            cookies.push_back(xcb_get_selection_owner(connection_, selection));
        // Cleared only after all requests are sent, so the previous list is not needed by the
        // replies.
        owners_.clear();
        for (const xcb_get_selection_owner_cookie_t cookie : cookies) {
            xcb_get_selection_owner_reply_t* reply =
                xcb_get_selection_owner_reply(connection_, cookie, nullptr);
            if (reply && reply->owner != XCB_WINDOW_NONE) {
                owners_.push_back(reply->owner);
                HearStructureOf(connection_, reply->owner);
            }
            std::free(reply);
        }
        xcb_flush(connection_);
    }

    xcb_connection_t* connection_;
    TrayAtoms atoms_;
    std::function<void()> gone_;
    std::vector<xcb_window_t> owners_;
};

TrayWatch::TrayWatch(QObject* parent) : QObject(parent) {}

TrayWatch::~TrayWatch() {
    Stop();
    StopWatchingLoss();
}

void TrayWatch::Start() {
    // A second Start is ignored.
    if (active_) return;
    active_ = true;
    if (xcb_connection_t* connection = X11Connection())
        x11_ = std::make_unique<X11Announcements>(connection, [this] {
            // Told after the event is done with: the tray is looked at outside Qt's handling.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Checked when the queued call runs: a Stop between the event and this call
                    // drops the signal.
                    if (active_) emit XEmbedTrayAnnounced();
                },
                Qt::QueuedConnection);
        });
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus, only the X11 side runs.
    if (!bus.isConnected()) return;
    services_ = new QDBusServiceWatcher(kWatcherService, bus,
                                        QDBusServiceWatcher::WatchForRegistration, this);
    connect(services_, &QDBusServiceWatcher::serviceRegistered, this,
            &TrayWatch::AskForStatusNotifierHost);
    // The empty service accepts the signal from any sender on the watcher's path and interface.
    bus.connect(QString(), kWatcherPath, kWatcherService, kHostRegistered, this,
                SLOT(AskForStatusNotifierHost()));
    // Asked once at the start, so a host that is already registered is reported without waiting
    // for a signal.
    AskForStatusNotifierHost();
}

void TrayWatch::Stop() {
    if (!active_) return;
    active_ = false;
    x11_.reset();
    if (services_) {
        delete services_;
        services_ = nullptr;
        // Disconnects with exactly the arguments given to connect in Start, which is what matches
        // the connection.
        QDBusConnection::sessionBus().disconnect(QString(), kWatcherPath, kWatcherService,
                                                 kHostRegistered, this,
                                                 SLOT(AskForStatusNotifierHost()));
    }
}

void TrayWatch::AskForStatusNotifierHost() {
    if (!active_) return;
    auto* pending = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(HostRegisteredQuery()), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        // An error reply or a false answer emits nothing.
        if (active_ && reply.isValid() && reply.value().variant().toBool())
            emit StatusNotifierHostRegistered();
    });
}

void TrayWatch::WatchForLoss(TrayIcon::Kind kind) {
    // A new call replaces any watch in progress, so only one kind is watched at a time.
    StopWatchingLoss();
    // Told after the event or the call is done with, as the announcements are.
    const auto lostLater = [this] {
        QMetaObject::invokeMethod(this, &TrayWatch::Lost, Qt::QueuedConnection);
    };
    if (kind == TrayIcon::Kind::XEmbed) {
        if (xcb_connection_t* connection = X11Connection()) {
            // Set only when a watch is actually set up; on a platform without an X11 connection
            // nothing is watched.
            lossWatched_ = kind;
            x11Owner_ = std::make_unique<X11TrayOwner>(connection, lostLater);
            // The report still goes through the queue, so TrayGone arrives after WatchForLoss has
            // returned.
            if (!x11Owner_->Owned()) lostLater();  // gone before the watch began
        }
        return;
    }
    // Kind::None sets up no watch.
    if (kind != TrayIcon::Kind::StatusNotifier) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    lossWatched_ = kind;
    leaving_ = new QDBusServiceWatcher(kWatcherService, bus,
                                       QDBusServiceWatcher::WatchForUnregistration, this);
    connect(leaving_, &QDBusServiceWatcher::serviceUnregistered, this, &TrayWatch::Lost);
    // A host leaving does not mean the area is gone, since another host may remain, so the watcher
    // is asked again.
    bus.connect(QString(), kWatcherPath, kWatcherService, kHostUnregistered, this,
                SLOT(AskWhetherHostStays()));
    AskWhetherHostStays();  // it may have gone before the watch began
}

void TrayWatch::StopWatchingLoss() {
    if (!WatchingLoss()) return;
    lossWatched_ = TrayIcon::Kind::None;
    x11Owner_.reset();
    if (leaving_) {
        delete leaving_;
        leaving_ = nullptr;
        QDBusConnection::sessionBus().disconnect(QString(), kWatcherPath, kWatcherService,
                                                 kHostUnregistered, this,
                                                 SLOT(AskWhetherHostStays()));
    }
}

void TrayWatch::Lost() {
    if (!WatchingLoss()) return;
    // Stopping before the emission means a second report, such as an unregistration followed by a
    // false answer, gives only one TrayGone. A slot connected to TrayGone may also start a new
    // watch without it being torn down afterwards.
    StopWatchingLoss();
    emit TrayGone();
}

void TrayWatch::AskWhetherHostStays() {
    if (!WatchingLoss()) return;
    auto* pending = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(HostRegisteredQuery()), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        // The watch may have been stopped or replaced while the call was pending.
        if (!WatchingLoss()) return;
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isValid()) {
            if (!reply.value().variant().toBool()) Lost();
            return;
        }
        // No answer: gone only when the watcher has left the bus (a busy panel has not).
        const QDBusConnectionInterface* daemon = QDBusConnection::sessionBus().interface();
        // The bus interface may be null, and then no loss is reported.
        if (daemon && !daemon->isServiceRegistered(kWatcherService)) Lost();
    });
}

}  // namespace tivoran::platform
