#include "platform/qt/tray_icon.h"
#include "platform/qt/status_notifier_watcher.h"

#include <QAction>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMenu>

#include "platform/qt/status_notifier_item.h"

namespace tivoran::platform {

namespace {
std::optional<TrayIcon::Kind> g_kindOverride;
constexpr int kDefaultAnimationMs = 1000;

// How long a look at the D-Bus tray may hold the program up when the panel is busy.
constexpr int kHostQueryTimeoutMs = 1000;

// Asked anew at each look: the icon is our own item, which goes into a D-Bus tray that comes up
// (or leaves one that goes) while the program runs.
bool StatusNotifierHostRegistered() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    if (!bus.interface()->isServiceRegistered(kWatcherService)) return false;
    const QDBusMessage reply = bus.call(HostRegisteredQuery(), QDBus::Block, kHostQueryTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().at(0).value<QDBusVariant>().variant().toBool();
}

bool HasVisibleEntry(const QMenu& menu) {
    for (const QAction* action : menu.actions())
        if (action->isVisible() && !action->isSeparator()) return true;
    return false;
}
}  // namespace

TrayIcon::Kind TrayIcon::CurrentKind() {
    if (g_kindOverride) return *g_kindOverride;
    if (StatusNotifierHostRegistered()) return Kind::StatusNotifier;
    return QSystemTrayIcon::isSystemTrayAvailable() ? Kind::XEmbed : Kind::None;
}

void TrayIcon::SetAvailabilityForTesting(std::optional<bool> available) {
    if (available)
        g_kindOverride = *available ? Kind::XEmbed : Kind::None;
    else
        g_kindOverride.reset();
}

void TrayIcon::SetKindForTesting(std::optional<Kind> kind) {
    g_kindOverride = kind;
}

TrayIcon::TrayIcon(QObject* parent) : QObject(parent) {
    animation_.setInterval(kDefaultAnimationMs);
    connect(&animation_, &QTimer::timeout, this, [this] {
        frame_ = 1 - frame_;
        Show(frames_[frame_]);
    });
    Attach();
}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::Attach() {
    const Kind kind = CurrentKind();
    // An area of the other kind than the one the icon was put into: the icon moves over.
    if ((tray_ && kind == Kind::StatusNotifier) || (item_ && kind == Kind::XEmbed)) Detach();
    if (!tray_ && !item_) {
        if (kind == Kind::StatusNotifier) {
            // Not Qt's item: that one always publishes a menu, which the desktop pops up even
            // while it has no entry to offer.
            item_ = new StatusNotifierItem(this);
            connect(item_, &StatusNotifierItem::Activated, this, &TrayIcon::Activated);
            item_->SetIcon(shown_);
            item_->SetToolTip(hint_);
            item_->SetVisible(visible_);
        } else if (QSystemTrayIcon::isSystemTrayAvailable()) {
            tray_ = new QSystemTrayIcon(this);
            connect(tray_, &QSystemTrayIcon::activated, this,
                    [this](QSystemTrayIcon::ActivationReason reason) {
                        Activated(reason, QCursor::pos());
                    });
            tray_->setIcon(shown_);
            tray_->setToolTip(hint_);
            tray_->setVisible(visible_);
        }
    }
    UpdateAnimationTimer();
    return kind != Kind::None;
}

void TrayIcon::Detach() {
    delete tray_;
    tray_ = nullptr;
    delete item_;  // leaves the bus
    item_ = nullptr;
    UpdateAnimationTimer();
}

TrayIcon::Kind TrayIcon::AttachedKind() const {
    if (g_kindOverride) return *g_kindOverride;
    if (item_) return Kind::StatusNotifier;
    return tray_ ? Kind::XEmbed : Kind::None;
}

bool TrayIcon::OnShow() const {
    return visible_ && (tray_ || item_ || (g_kindOverride && *g_kindOverride != Kind::None));
}

void TrayIcon::UpdateAnimationTimer() {
    if (animate_ && OnShow()) {
        if (!animation_.isActive()) animation_.start();
    } else {
        animation_.stop();
    }
}

void TrayIcon::Show(const QIcon& icon) {
    shown_ = icon;
    if (tray_) tray_->setIcon(icon);
    if (item_) item_->SetIcon(icon);
}

void TrayIcon::SetIcon(const QIcon& icon) {
    icon_ = icon;
    if (!animate_) Show(icon);
}

void TrayIcon::SetHint(const QString& hint) {
    hint_ = hint;
    if (tray_) tray_->setToolTip(hint);
    if (item_) item_->SetToolTip(hint);
}

void TrayIcon::SetVisible(bool visible) {
    visible_ = visible;
    if (tray_) tray_->setVisible(visible);
    if (item_) item_->SetVisible(visible);
    UpdateAnimationTimer();
}

void TrayIcon::SetMenu(QMenu* menu) {
    menu_ = menu;
}

void TrayIcon::SetAnimationFrames(const QIcon& first, const QIcon& second) {
    frames_ = {first, second};
}

void TrayIcon::SetAnimate(bool animate) {
    if (animate == animate_) return;
    animate_ = animate;
    if (animate) {
        frame_ = 0;
        Show(frames_[0]);
    } else {
        Show(icon_);
    }
    UpdateAnimationTimer();
}

void TrayIcon::ShowBalloon(const QString& title, const QString& text, int timeoutMs) {
    lastBalloon_ = text;
    ++balloonCount_;
    if ((!tray_ && !item_) || !visible_) return;
    if (text.isEmpty()) {
        // Our own balloon goes with an empty one; a desktop notification would stay as a blank,
        // and is closed instead.
        if (tray_) tray_->showMessage(QString(), QString(), QSystemTrayIcon::NoIcon, 1);
        if (item_) item_->CloseNotifications();
        return;
    }
    if (item_) {
        if (item_->Notify(title, text, timeoutMs)) ++postedBalloons_;
        return;
    }
    tray_->showMessage(title, text, QSystemTrayIcon::Information, timeoutMs);
    ++postedBalloons_;
}

void TrayIcon::Activated(QSystemTrayIcon::ActivationReason reason, const QPoint& at) {
    switch (reason) {
        case QSystemTrayIcon::Context:
            PopUpMenu(at);
            break;
        case QSystemTrayIcon::Trigger:
            emit Clicked();
            break;
        case QSystemTrayIcon::DoubleClick:
            emit DoubleClicked();
            break;
        default:
            break;
    }
}

bool TrayIcon::PopUpMenu(const QPoint& at) {
    // A menu without entries is not popped up: an empty popup would swallow the next click
    // and leave the tray's menu out of step.
    if (!menu_ || !HasVisibleEntry(*menu_)) return false;
    menu_->popup(at - QPoint(menu_->sizeHint().width(), 0));
    return true;
}

}  // namespace tivoran::platform
