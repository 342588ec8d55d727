#include "platform/qt/tray_icon.h"

#include <gtest/gtest.h>

#include "platform/qt/tests/wait_until.h"

#include <QAction>
#include <QMenu>
#include <QPixmap>

#include "platform/qt/sound.h"

namespace tivoran::platform {
namespace {

QIcon Solid(Qt::GlobalColor c) {
    QPixmap p(16, 16);
    p.fill(c);
    return QIcon(p);
}

TEST(TrayIconTest, AnimationAlternatesFramesAndStopsOnTheIcon) {
    TrayIcon::SetAvailabilityForTesting(true);  // a notification area shows the icon
    TrayIcon tray;
    tray.SetVisible(true);
    const QIcon idle = Solid(Qt::green), a = Solid(Qt::red), b = Solid(Qt::yellow);
    tray.SetIcon(idle);
    tray.SetAnimationFrames(a, b);
    tray.SetAnimationInterval(5);
    tray.SetAnimate(true);
    EXPECT_EQ(tray.CurrentIcon().cacheKey(), a.cacheKey());
    EXPECT_TRUE(
        testing::WaitUntil([&] { return tray.CurrentIcon().cacheKey() == b.cacheKey(); }, 2000));
    EXPECT_TRUE(
        testing::WaitUntil([&] { return tray.CurrentIcon().cacheKey() == a.cacheKey(); }, 2000));
    tray.SetAnimate(false);
    EXPECT_EQ(tray.CurrentIcon().cacheKey(), idle.cacheKey());
    TrayIcon::SetAvailabilityForTesting(std::nullopt);
}

// Without a notification area that shows the icon nothing wakes the program for the
// animation; it runs as soon as one does, and stops while the icon is hidden.
TEST(TrayIconTest, AnimationTimerRunsOnlyWhileATrayShowsTheIcon) {
    TrayIcon::SetAvailabilityForTesting(false);
    TrayIcon tray;
    const QIcon idle = Solid(Qt::green), a = Solid(Qt::red), b = Solid(Qt::yellow);
    tray.SetIcon(idle);
    tray.SetAnimationFrames(a, b);
    tray.SetAnimationInterval(5);
    tray.SetVisible(true);
    tray.SetAnimate(true);
    EXPECT_TRUE(tray.Animate());
    EXPECT_FALSE(tray.AnimationTimerActive());
    EXPECT_EQ(tray.CurrentIcon().cacheKey(), a.cacheKey());

    TrayIcon::SetAvailabilityForTesting(true);  // a notification area comes up
    EXPECT_TRUE(tray.Attach());
    EXPECT_TRUE(tray.AnimationTimerActive());
    EXPECT_TRUE(
        testing::WaitUntil([&] { return tray.CurrentIcon().cacheKey() == b.cacheKey(); }, 2000));
    tray.SetVisible(false);
    EXPECT_FALSE(tray.AnimationTimerActive());
    tray.SetVisible(true);
    EXPECT_TRUE(tray.AnimationTimerActive());
    tray.SetAnimate(false);
    EXPECT_FALSE(tray.AnimationTimerActive());
    EXPECT_EQ(tray.CurrentIcon().cacheKey(), idle.cacheKey());
    TrayIcon::SetAvailabilityForTesting(std::nullopt);
}

TEST(TrayIconTest, WorksWithoutANotificationArea) {
    TrayIcon tray;  // offscreen: no notification area
    TrayIcon::SetAvailabilityForTesting(std::nullopt);
    EXPECT_FALSE(TrayIcon::Available());
    tray.SetHint("Tivoran\n (待機中)");
    tray.SetVisible(true);
    tray.ShowBalloon("Tivoran", "LOTO6 が更新されました", 30000);
    EXPECT_EQ(tray.Hint(), "Tivoran\n (待機中)");
    EXPECT_TRUE(tray.Visible());
    EXPECT_EQ(tray.LastBalloonText(), "LOTO6 が更新されました");
    TrayIcon::SetAvailabilityForTesting(true);
    EXPECT_TRUE(TrayIcon::Available());
    TrayIcon::SetAvailabilityForTesting(std::nullopt);
}

// The right-click's menu: never popped up while it has no entry to offer (an empty popup
// swallows the next click), and popped up every time once it has one again.
TEST(TrayIconTest, MenuOpensOnlyWithEntriesAndEveryTime) {
    TrayIcon tray;
    QMenu menu;
    QAction* show = menu.addAction(QStringLiteral("宝くじデータ表示"));
    QAction* quit = menu.addAction(QStringLiteral("終了"));
    tray.SetMenu(&menu);
    for (int round = 0; round < 3; ++round) {
        show->setVisible(false);
        quit->setVisible(false);
        tray.Activated(QSystemTrayIcon::Context, QPoint(600, 500));
        EXPECT_FALSE(menu.isVisible()) << round;
        EXPECT_FALSE(tray.PopUpMenu(QPoint(600, 500)));
        show->setVisible(true);
        quit->setVisible(true);
        tray.Activated(QSystemTrayIcon::Context, QPoint(600, 500));
        EXPECT_TRUE(menu.isVisible()) << round;
        // It opens to the left of the mouse.
        EXPECT_LE(menu.geometry().right(), 600) << round;
        menu.hide();
    }
}

TEST(TrayIconTest, ClicksByKindOfNotificationArea) {
    TrayIcon tray;
    QMenu menu;
    menu.addAction(QStringLiteral("終了"));
    tray.SetMenu(&menu);
    int clicks = 0, doubleClicks = 0;
    QObject::connect(&tray, &TrayIcon::Clicked, [&] { ++clicks; });
    QObject::connect(&tray, &TrayIcon::DoubleClicked, [&] { ++doubleClicks; });
    TrayIcon::SetKindForTesting(TrayIcon::Kind::XEmbed);
    EXPECT_TRUE(tray.ReportsDoubleClick());
    tray.Activated(QSystemTrayIcon::Trigger, QPoint());
    tray.Activated(QSystemTrayIcon::DoubleClick, QPoint());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(doubleClicks, 1);
    // The desktop's D-Bus protocol: single clicks only; the right-click the desktop passes on
    // opens our own menu, as on the classic tray.
    TrayIcon::SetKindForTesting(TrayIcon::Kind::StatusNotifier);
    EXPECT_TRUE(TrayIcon::Available());
    EXPECT_FALSE(tray.ReportsDoubleClick());
    tray.Activated(QSystemTrayIcon::Context, QPoint(600, 500));
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
    TrayIcon::SetKindForTesting(std::nullopt);
}

TEST(SoundTest, MissingFileOrNoOutputIsSkippedQuietly) {
    PlaySoundAsync("/nonexistent/pallimo.wav");
    PlaySoundAsync("");
    testing::WaitUntil([] { return false; }, 10);
    std::vector<std::string> played;
    SetSoundRecorder([&](const std::string& f) { played.push_back(f); });
    PlaySoundAsync("/app/pallimo.wav");
    SetSoundRecorder(nullptr);
    EXPECT_EQ(played, std::vector<std::string>{"/app/pallimo.wav"});
}

}  // namespace
}  // namespace tivoran::platform
