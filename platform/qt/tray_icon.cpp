#include "platform/qt/tray_icon.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace tivoran::platform {

namespace {
std::optional<bool> g_availableOverride;
constexpr int kDefaultAnimationMs = 1000;
}  // namespace

bool TrayIcon::Available() {
    if (g_availableOverride) return *g_availableOverride;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::SetAvailabilityForTesting(std::optional<bool> available) {
    g_availableOverride = available;
}

TrayIcon::TrayIcon(QObject* parent) : QObject(parent) {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = new QSystemTrayIcon(this);
        connect(tray_, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger) emit Clicked();
                    if (reason == QSystemTrayIcon::DoubleClick) emit DoubleClicked();
                });
    }
    animation_.setInterval(kDefaultAnimationMs);
    connect(&animation_, &QTimer::timeout, this, [this] {
        frame_ = 1 - frame_;
        Show(frames_[frame_]);
    });
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::Show(const QIcon& icon) {
    shown_ = icon;
    if (tray_) tray_->setIcon(icon);
}

void TrayIcon::SetIcon(const QIcon& icon) {
    icon_ = icon;
    if (!animate_) Show(icon);
}

void TrayIcon::SetHint(const QString& hint) {
    hint_ = hint;
    if (tray_) tray_->setToolTip(hint);
}

void TrayIcon::SetVisible(bool visible) {
    visible_ = visible;
    if (tray_) tray_->setVisible(visible);
}

void TrayIcon::SetMenu(QMenu* menu) {
    if (tray_) tray_->setContextMenu(menu);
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
        animation_.start();
    } else {
        animation_.stop();
        Show(icon_);
    }
}

void TrayIcon::ShowBalloon(const QString& title, const QString& text, int timeoutMs) {
    lastBalloon_ = text;
    ++balloonCount_;
    if (!tray_ || !visible_) return;
    if (text.isEmpty()) {
        tray_->showMessage(QString(), QString(), QSystemTrayIcon::NoIcon, 1);
        return;
    }
    tray_->showMessage(title, text, QSystemTrayIcon::Information, timeoutMs);
}

}  // namespace tivoran::platform
