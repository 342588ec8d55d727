#include "platform/qt/tray_icon.h"

#include <gtest/gtest.h>

#include "platform/qt/tests/wait_until.h"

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
    TrayIcon tray;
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
