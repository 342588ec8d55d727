// The notification-area icon: icon, hint, a two-frame animation, the balloon and the menu.
// Works without a notification area (offscreen, a bare X server): every call is accepted and
// the state can be read back, and Available() tells the program to show its window instead.
// A notification area that appears later is joined by Attach(), and one that has gone is left
// by Detach().
#pragma once

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>
#include <array>
#include <optional>

class QMenu;

namespace tivoran::platform {

class StatusNotifierItem;

class TrayIcon : public QObject {
    Q_OBJECT
  public:
    // The kinds of notification area: none; the classic X11 one (XEmbed), where the program
    // draws its own menu and balloons and sees double-clicks; the desktop's D-Bus protocol
    // (StatusNotifierItem: KDE Plasma, GNOME's AppIndicator extension), where the program serves
    // the item itself and still opens its own menu, balloons are desktop notifications and only
    // single clicks are reported.
    enum class Kind { None, XEmbed, StatusNotifier };

    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    // What the desktop offers now (tests may decide it).
    static Kind CurrentKind();
    static bool Available() { return CurrentKind() != Kind::None; }
    // The kind of area the icon is in now (tests may decide it): known without asking the
    // desktop, so a click never waits for a busy panel.
    Kind AttachedKind() const;
    // Whether a double-click on the icon is reported at all.
    bool ReportsDoubleClick() const { return AttachedKind() != Kind::StatusNotifier; }
    static void SetAvailabilityForTesting(std::optional<bool> available);  // true: XEmbed
    static void SetKindForTesting(std::optional<Kind> kind);

    // Puts the icon into a notification area that has come up since; true when there is one.
    bool Attach();
    // Takes the icon out of a notification area that has gone; its state stays for Attach().
    void Detach();

    void SetIcon(const QIcon& icon);
    void SetHint(const QString& hint);
    QString Hint() const { return hint_; }
    void SetVisible(bool visible);
    bool Visible() const { return visible_; }
    void SetMenu(QMenu* menu);

    // The animation alternates the two frames while on; switching it off shows the icon again.
    // Its timer runs only while a notification area shows the icon: without one nothing wakes
    // the program for it.
    void SetAnimationFrames(const QIcon& first, const QIcon& second);
    void SetAnimate(bool animate);
    bool Animate() const { return animate_; }
    bool AnimationTimerActive() const { return animation_.isActive(); }
    void SetAnimationInterval(int ms) { animation_.setInterval(ms); }

    // Balloon: title, text and time-out. An empty text takes the balloon down (a desktop
    // notification is closed); it never posts an (empty) notification.
    void ShowBalloon(const QString& title, const QString& text, int timeoutMs);
    QString LastBalloonText() const { return lastBalloon_; }
    int BalloonCount() const { return balloonCount_; }
    // Balloons and notifications that reached the desktop.
    int PostedBalloonCount() const { return postedBalloons_; }
    // The icon shown now (a frame while animating); for tests.
    const QIcon& CurrentIcon() const { return shown_; }

    // What a click on the icon does: a right-click opens the menu (only when it has an entry
    // to offer, at `at`), the others are signalled.
    void Activated(QSystemTrayIcon::ActivationReason reason, const QPoint& at);
    // Opens the menu to the left of `at` when it has a visible entry; true when it did.
    bool PopUpMenu(const QPoint& at);

  signals:
    void Clicked();
    void DoubleClicked();

  private:
    void Show(const QIcon& icon);
    // Whether a notification area shows the icon now (tests may decide there is one).
    bool OnShow() const;
    void UpdateAnimationTimer();
    // Only where a notification area exists: Qt's icon on an XEmbed tray, our own item on a
    // D-Bus one.
    QSystemTrayIcon* tray_ = nullptr;
    StatusNotifierItem* item_ = nullptr;
    QMenu* menu_ = nullptr;
    QIcon icon_, shown_;
    std::array<QIcon, 2> frames_;
    int frame_ = 0;
    QTimer animation_;
    QString hint_, lastBalloon_;
    int balloonCount_ = 0, postedBalloons_ = 0;
    bool visible_ = false, animate_ = false;
};

}  // namespace tivoran::platform
