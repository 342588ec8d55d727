// The notification-area icon: icon, hint, a two-frame animation, the balloon and the menu.
// Works without a notification area (offscreen, a bare X server): every call is accepted and
// the state can be read back, and Available() tells the program to show its window instead.
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <optional>

class QMenu;
class QSystemTrayIcon;

namespace tivoran::platform {

class TrayIcon : public QObject {
    Q_OBJECT
  public:
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    // Whether the desktop has a notification area (tests may decide it).
    static bool Available();
    static void SetAvailabilityForTesting(std::optional<bool> available);

    void SetIcon(const QIcon& icon);
    void SetHint(const QString& hint);
    QString Hint() const { return hint_; }
    void SetVisible(bool visible);
    bool Visible() const { return visible_; }
    void SetMenu(QMenu* menu);

    // The animation alternates the two frames while on; switching it off shows the icon again.
    void SetAnimationFrames(const QIcon& first, const QIcon& second);
    void SetAnimate(bool animate);
    bool Animate() const { return animate_; }
    void SetAnimationInterval(int ms) { animation_.setInterval(ms); }

    // Balloon: title, text and time-out. An empty text takes a balloon down.
    void ShowBalloon(const QString& title, const QString& text, int timeoutMs);
    QString LastBalloonText() const { return lastBalloon_; }
    int BalloonCount() const { return balloonCount_; }
    // The icon shown now (a frame while animating); for tests.
    const QIcon& CurrentIcon() const { return shown_; }

  signals:
    void Clicked();
    void DoubleClicked();

  private:
    void Show(const QIcon& icon);
    QSystemTrayIcon* tray_ = nullptr;  // only where a notification area exists
    QIcon icon_, shown_;
    std::array<QIcon, 2> frames_;
    int frame_ = 0;
    QTimer animation_;
    QString hint_, lastBalloon_;
    int balloonCount_ = 0;
    bool visible_ = false, animate_ = false;
};

}  // namespace tivoran::platform
