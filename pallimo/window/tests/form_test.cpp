// TForm1 headless: start-up order, residency, the schedule's timer, the tray and the close,
// and the notice and launch dispatchers, all through the form's seams.
#include "pallimo/window/pallimo_form.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pallimo/check/record_layout.h"
#include "pallimo/check/shared_state.h"
#include "pallimo/window/tests/fake_registry.h"
#include "pallimo/window/tests/form_fixture.h"
#include "platform/process.h"
#include "platform/qt/message_box.h"
#include "platform/qt/tray_icon.h"
#include "platform/qt/tray_watch.h"
#include "platform/registry.h"
#include "testing/hive_lock.h"
#include "testing/test_profile.h"
#include "testing/write_failures.h"

namespace tivoran {
namespace {

using platform::MessageBox;
using window::RegistryAccess;
using window::testing::FakeRegistry;
using window::testing::FormTest;

TEST_F(FormTest, FirstStartWritesDefaultsAndStartsTheInitialLoad) {
    TForm1& f = Create();
    EXPECT_FALSE(f.TerminateRequested());
    ASSERT_FALSE(registry.writes.empty());
    EXPECT_EQ(registry.writes.front().first, "win");
    // First-run table, then the version bookkeeping leaves "now"/"new" alone, then "cnt".
    EXPECT_EQ(registry.writes.back(), (std::pair<std::string, std::string>{"cnt", "1"}));
    EXPECT_EQ(registry.Get("now"), "0051");
    EXPECT_EQ(registry.Get("new"), "0051");
    EXPECT_EQ(registry.Get("wav"), dir.dir() + "app/pallimo.wav");
    EXPECT_EQ(threadsStarted, 1);
    EXPECT_TRUE(Shared().initialLoad);
    EXPECT_TRUE(Shared().checkRunning);
    EXPECT_EQ(f.ToolButton2ImageIndex(), 13);
    EXPECT_FALSE(f.N3->isEnabled());
    EXPECT_EQ(Shared().dataDir, DataDir());
    EXPECT_EQ(f.TileRects[43], QRect(774, 0, 18, 18));
    // Not resident (first-run "mod" is 0): window shown at the start position, timer off.
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.TrayIcon1->Visible());
    EXPECT_FALSE(f.Timer1->isActive());
    EXPECT_EQ(f.pos(), QPoint(f.StartLeft(), f.StartTop()));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FormTest, LaterStartWritesOnlyCounterAndVersions) {
    registry.Set("win", "0");
    registry.Set("now", "0052");
    registry.Set("cnt", "x");  // damaged: counts as 0
    Create();
    std::vector<std::string> names;
    for (const auto& w : registry.writes) names.push_back(w.first);
    EXPECT_EQ(names, (std::vector<std::string>{"new", "cnt"}));
    EXPECT_EQ(registry.Get("cnt"), "1");
    EXPECT_EQ(Shared().startCount, 1);
}

TEST_F(FormTest, MissingResultFileEndsTheStartWithoutTouchingSettings) {
    std::filesystem::remove(DataDir() + "dat_num3.pld");
    TForm1& f = Create();
    EXPECT_TRUE(f.TerminateRequested());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "データの初期化に失敗しました　【0】");
    EXPECT_EQ(boxes[0].caption, "Tivoran");
    EXPECT_TRUE(registry.writes.empty());
    EXPECT_EQ(threadsStarted, 0);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(FormTest, NoApplicationDataFolder) {
    form = std::make_unique<TForm1>([this] {
        auto env = Environment();
        env.appDataDir.clear();
        return env;
    }());
    form->FormCreate();
    EXPECT_TRUE(form->TerminateRequested());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "データの初期化に失敗しました　【1】");
}

TEST_F(FormTest, RegistryErrorIsShownAndEndsTheStart) {
    form = std::make_unique<TForm1>([this] {
        auto env = Environment();
        env.registry.write = [](const std::string&, const std::string&) {
            throw std::runtime_error("hive cannot be written");
        };
        return env;
    }());
    form->FormCreate();
    EXPECT_TRUE(form->TerminateRequested());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "hive cannot be written");
}

// The user's settings in the hive while a sister program rewrites it in place, under its lock,
// as the start begins: the start waits for the whole hive, which is no first run, and only
// counts itself.
TEST_F(FormTest, AStartBesideAWriterThatRewritesTheHiveInPlaceKeepsTheSettings) {
    const tivoran::testing::ScopedProfile profile;
    const std::filesystem::path hive = platform::RegistryStore::DefaultHivePath();
    const RegistryAccess hiveAccess = RegistryAccess::Platform();
    // "win" last: a reader that does not wait finds the first half without it.
    const std::vector<std::pair<std::string, std::string>> settings = {
        {"mod", "0"},    {"kid", "5"}, {"ldf", "0"}, {"now", "0051"},
        {"new", "0051"}, {"cnt", "7"}, {"win", "1"}};
    for (const auto& [name, value] : settings) hiveAccess.write(name, value);
    const std::string whole = tivoran::testing::ReadFileBytes(hive);

    std::promise<void> halfDone;
    std::thread writer([&] {
        bool half = false;
        tivoran::testing::RewriteHiveInPlace(hive, whole, [&] {
            half = true;
            halfDone.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        });
        if (!half) halfDone.set_value();  // the test fails below rather than waiting
    });
    halfDone.get_future().wait();
    form = std::make_unique<TForm1>([&] {
        auto env = Environment();
        env.registry = hiveAccess;
        return env;
    }());
    form->FormCreate();
    writer.join();
    EXPECT_FALSE(form->TerminateRequested());
    EXPECT_TRUE(boxes.empty());
    for (const auto& [name, value] : settings)
        EXPECT_EQ(hiveAccess.Read(name, "missing"), name == "cnt" ? "8" : value) << name;
    EXPECT_EQ(hiveAccess.Read("in1", "missing"), "missing");  // no first-run value
}

// A hive that cannot be read, whose lock another program keeps (here also half way through a
// rewrite), or whose folder takes no files: the start says so in Japanese, naming the file and
// what to do, and ends; nothing is written, the hive stays byte for byte.
TEST_F(FormTest, AnUnusableHiveEndsTheStartWithItsBoxAndStaysAsItWas) {
    const tivoran::testing::ScopedHiveLockWait wait(std::chrono::milliseconds(20));
    enum Hold { kNone, kLock, kFolder };
    struct Case {
        const char* name;
        std::string hive;
        Hold hold;
        const char* says;
    };
    const Case cases[] = {
        {"damaged", "not a registry file\n", kNone,
         "このファイルを別の場所へ移動すると、Tivoranは初期設定で起動します。"},
        {"locked", "REGEDIT4\n", kLock, "設定ファイルが他のプログラムに使用されています"},
        {"locked with settings",
         "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\QuillmossSoft\\K-PALLIMO]\n\"win\"=\"1\"\n",
         kLock, "設定ファイルが他のプログラムに使用されています"},
        // A first run whose values cannot be stored.
        {"read-only folder", "REGEDIT4\n", kFolder, "設定ファイルに書き込めませんでした"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tivoran::testing::ScopedProfile profile;
        const std::filesystem::path hive = platform::RegistryStore::DefaultHivePath();
        tivoran::testing::WriteFileBytes(hive, c.hive);
        std::optional<tivoran::testing::HeldHiveLock> held;
        std::optional<tivoran::testing::UnwritableFolder> folder;
        if (c.hold == kLock) held.emplace(hive);
        if (c.hold == kFolder) {
            folder.emplace(hive.parent_path());
            if (!folder->Effective()) continue;  // the folder takes files all the same
        }
        boxes.clear();
        form = std::make_unique<TForm1>([&] {
            auto env = Environment();
            env.registry = RegistryAccess::Platform();
            return env;
        }());
        form->FormCreate();
        EXPECT_TRUE(form->TerminateRequested());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Tivoran");
        EXPECT_NE(boxes[0].text.find(hive.string()), std::string::npos) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find(c.says), std::string::npos) << boxes[0].text;
        EXPECT_EQ(threadsStarted, 0);
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(tivoran::testing::ReadFileBytes(hive), c.hive);
        form.reset();
    }
}

// Once the program runs, an install test that cannot read the hive tells the user who asked
// why, in place of a wrong "not installed", and gives a caller without a message no answer.
TEST_F(FormTest, AnInstallTestThatCannotReadTheHiveSaysSo) {
    registry.Set("win", "1");
    TForm1& f = Create();
    ASSERT_FALSE(f.TerminateRequested());
    boxes.clear();
    registry.locked = true;
    EXPECT_FALSE(f.CheckSisterProgram(4, true));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("設定ファイルが他のプログラムに使用されています"),
              std::string::npos)
        << boxes[0].text;
    EXPECT_THROW(f.CheckSisterProgram(4, false), platform::RegistryError);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(launches.size(), 0u);
    registry.locked = false;
}

TEST_F(FormTest, ResidentStartupArmsTheTimerAndWaitsForTheLoad) {
    registry.Set("win", "0");
    registry.Set("mod", "1");
    registry.Set("kid", "2");
    registry.Set("in1", "1");
    TForm1& f = Create();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(f.TrayIcon1->Visible());
    EXPECT_EQ(f.TrayIcon1->Hint(), "Tivoran\n [起動モード]\n (待機中)");
    EXPECT_EQ(f.Timer1->interval(), 3000);
    EXPECT_TRUE(f.Timer1->isActive());
    EXPECT_EQ(threadsStarted, 1);

    // The start-up tick while the initial load still runs: nothing starts yet.
    f.Timer1Timer();
    EXPECT_FALSE(f.Timer1->isActive());
    QTest::qWait(20);
    EXPECT_EQ(threadsStarted, 1);
    FinishCheck();
    ASSERT_TRUE(QTest::qWaitFor([&] { return threadsStarted == 2; }, 2000));
    EXPECT_EQ(Shared().checkMode.load(), 0);
    EXPECT_TRUE(Shared().checkRunning);
    EXPECT_EQ(f.Timer1->interval(), 60000);
    EXPECT_TRUE(f.Timer1->isActive());

    // Ordinary ticks every "minute": index 1 is five minutes. A due check that finds one
    // running is dropped.
    registry.Set("in2", "0");
    Shared().settings.in2 = 0;
    for (int i = 0; i < 5; ++i) f.Timer1Timer();
    EXPECT_EQ(threadsStarted, 2);
    EXPECT_EQ(f.schedule().minuteCounter(), 0);
    FinishCheck();
    for (int i = 0; i < 5; ++i) f.Timer1Timer();
    EXPECT_EQ(threadsStarted, 3);
}

TEST_F(FormTest, ResidentWithoutNotificationAreaShowsTheWindow) {
    platform::TrayIcon::SetAvailabilityForTesting(false);
    registry.Set("win", "0");
    registry.Set("mod", "1");
    TForm1& f = Create();
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(Shared().windowShown);
    // New data goes to the notice window: there is no balloon to show it.
    EXPECT_FALSE(Shared().balloonsAvailable);
    // Closing it ends the program: there is no tray to return to.
    EXPECT_TRUE(f.FormClose());
}

// Idle after news without a notification area: the alert is on, and no timer runs: the watch
// for a notification area waits for its announcement.
TEST_F(FormTest, ResidentWithoutNotificationAreaRunsNoTimerAfterNews) {
    ResidentWithoutTrayAndSchedule();
    TForm1& f = Create();
    FinishCheck();
    Shared().newDataAlert = true;
    f.SetTrayAnimate(true);  // the end step of a cycle with news
    EXPECT_TRUE(f.TrayIcon1->Animate());
    EXPECT_FALSE(f.TrayIcon1->AnimationTimerActive());
    std::vector<QString> running;
    for (const QTimer* t : f.findChildren<QTimer*>())
        if (t->isActive()) running.push_back(t->objectName());
    EXPECT_EQ(running, std::vector<QString>{});
    EXPECT_TRUE(f.TrayWatch->Active());
    // A notification area that comes up shows the alert as a resident run does.
    platform::TrayIcon::SetAvailabilityForTesting(true);
    emit f.TrayWatch->XEmbedTrayAnnounced();
    EXPECT_FALSE(f.TrayWatch->Active());
    EXPECT_TRUE(f.TrayIcon1->AnimationTimerActive());
}

TEST_F(FormTest, NotificationAreaThatComesUpLaterMakesItAResidentRun) {
    platform::TrayIcon::SetAvailabilityForTesting(false);
    registry.Set("win", "0");
    registry.Set("mod", "1");
    TForm1& f = Create();
    FinishCheck();
    ASSERT_TRUE(f.TrayWatch->Active());
    // An announcement of a tray that Qt cannot use after all changes nothing.
    emit f.TrayWatch->XEmbedTrayAnnounced();
    EXPECT_TRUE(f.TrayWatch->Active());
    EXPECT_TRUE(f.isVisible());

    platform::TrayIcon::SetAvailabilityForTesting(true);
    emit f.TrayWatch->XEmbedTrayAnnounced();
    EXPECT_FALSE(f.TrayWatch->Active());
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(Shared().windowShown);
    EXPECT_TRUE(f.N8->isVisible());
    EXPECT_TRUE(f.TrayIcon1->Visible());
    EXPECT_TRUE(Shared().balloonsAvailable);
    EXPECT_FALSE(Shared().restartRequested);
    // From now on closing the window returns to the tray.
    f.N1Click();
    EXPECT_FALSE(f.FormClose());
    EXPECT_FALSE(f.isVisible());
}

// A D-Bus tray that comes up later takes the icon in the running program, as an XEmbed one
// does: no new start (which would count one more start), also while a check runs and a dialog
// is up.
TEST_F(FormTest, DesktopTrayThatComesUpLaterTakesTheIconWithoutANewStart) {
    ResidentWithoutTrayAndSchedule();
    Shared().restartRequested = false;
    TForm1& f = Create();
    const std::string starts = registry.Get("cnt");
    ASSERT_TRUE(Shared().checkRunning);  // the initial load
    QDialog dialog;
    dialog.show();
    platform::TrayIcon::SetKindForTesting(platform::TrayIcon::Kind::StatusNotifier);
    emit f.TrayWatch->StatusNotifierHostRegistered();
    EXPECT_FALSE(f.TrayWatch->Active());
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(f.TrayIcon1->Visible());
    EXPECT_TRUE(f.TrayUsable());
    EXPECT_TRUE(Shared().balloonsAvailable);
    dialog.hide();
    FinishCheck();
    QTest::qWait(50);
    EXPECT_FALSE(Shared().restartRequested);
    EXPECT_EQ(registry.Get("cnt"), starts);
    // From now on closing the window returns to the tray.
    f.N1Click();
    EXPECT_FALSE(f.FormClose());
}

// A notification area that goes: within the grace (a panel that restarts) nothing changes; one
// that stays away leaves the data window in the icon's place, with notices instead of balloons
// and no timer of the tray's; when an area comes up again the window goes back into it. The
// going is told here by hand: offscreen there is no display or bus to hear it on (the D-Bus
// tray's going as the form's watch hears it: form_desktop_tray_test).
TEST_F(FormTest, NotificationAreaThatGoesForGoodLeavesTheDataWindowUntilOneComes) {
    for (const auto kind :
         {platform::TrayIcon::Kind::XEmbed, platform::TrayIcon::Kind::StatusNotifier}) {
        SCOPED_TRACE(static_cast<int>(kind));
        ResetShared();
        trayGraceMs = 30;
        for (const char* name : {"win", "kid", "in1", "in2"}) registry.Set(name, "0");
        registry.Set("mod", "1");
        platform::TrayIcon::SetKindForTesting(kind);
        TForm1& f = Create();
        FinishCheck();
        ASSERT_TRUE(f.TrayUsable());
        ASSERT_FALSE(f.isVisible());
        EXPECT_FALSE(f.TrayWatch->Active());

        // Gone and back within the grace: no window.
        emit f.TrayWatch->TrayGone();
        EXPECT_TRUE(f.TrayWatch->Active());
        EXPECT_FALSE(f.isVisible());
        if (kind == platform::TrayIcon::Kind::XEmbed)
            emit f.TrayWatch->XEmbedTrayAnnounced();
        else
            emit f.TrayWatch->StatusNotifierHostRegistered();
        EXPECT_FALSE(f.TrayWatch->Active());
        QTest::qWait(3 * trayGraceMs);
        EXPECT_FALSE(f.isVisible());
        EXPECT_TRUE(f.TrayUsable());

        // Gone for good, with the alert of news on: after the grace the window shows.
        Shared().newDataAlert = true;
        f.SetTrayAnimate(true);
        platform::TrayIcon::SetKindForTesting(platform::TrayIcon::Kind::None);
        emit f.TrayWatch->TrayGone();
        EXPECT_FALSE(f.isVisible());
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.isVisible(); }, 2000));
        EXPECT_TRUE(Shared().windowShown);
        EXPECT_FALSE(f.N8->isVisible());
        EXPECT_FALSE(f.TrayUsable());
        EXPECT_FALSE(Shared().balloonsAvailable);
        EXPECT_TRUE(f.TrayWatch->Active());
        std::vector<QString> running;
        for (const QTimer* t : f.findChildren<QTimer*>())
            if (t->isActive()) running.push_back(t->objectName());
        EXPECT_EQ(running, std::vector<QString>{});
        EXPECT_FALSE(f.TrayIcon1->AnimationTimerActive());

        // An area comes up again: back into it, as a late tray is joined.
        platform::TrayIcon::SetKindForTesting(kind);
        if (kind == platform::TrayIcon::Kind::XEmbed)
            emit f.TrayWatch->XEmbedTrayAnnounced();
        else
            emit f.TrayWatch->StatusNotifierHostRegistered();
        EXPECT_FALSE(f.isVisible());
        EXPECT_FALSE(Shared().windowShown);
        EXPECT_TRUE(f.N8->isVisible());
        EXPECT_TRUE(f.TrayUsable());
        EXPECT_TRUE(Shared().balloonsAvailable);
        EXPECT_TRUE(f.TrayIcon1->AnimationTimerActive());
        EXPECT_FALSE(Shared().restartRequested);
        form.reset();
    }
}

// A resident run whose data window the user opened, and whose notification area then went for
// good.
class TrayGoneFormTest : public FormTest {
  protected:
    TForm1& UsersWindowUpAndTheAreaGone() {
        trayGraceMs = 1;
        registry.Set("win", "0");
        registry.Set("mod", "1");
        TForm1& f = Create();
        FinishCheck();
        f.N1Click();
        EXPECT_TRUE(f.isVisible());
        platform::TrayIcon::SetAvailabilityForTesting(false);
        emit f.TrayWatch->TrayGone();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !f.TrayUsable(); }, 2000));
        return f;
    }
};

// The window stays up; closing it then ends the program, as a resident run without a
// notification area does.
TEST_F(TrayGoneFormTest, NotificationAreaThatGoesWhileTheWindowIsUpLeavesItUp) {
    TForm1& f = UsersWindowUpAndTheAreaGone();
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(Shared().windowShown);
    EXPECT_TRUE(f.FormClose());
}

// An area that comes again leaves the user's window up; closing it then returns to the tray.
// Only a window that stood in for the tray goes by itself.
TEST_F(TrayGoneFormTest, NotificationAreaThatComesAgainLeavesTheUsersWindowUp) {
    TForm1& f = UsersWindowUpAndTheAreaGone();
    platform::TrayIcon::SetAvailabilityForTesting(true);
    emit f.TrayWatch->XEmbedTrayAnnounced();
    EXPECT_TRUE(f.TrayUsable());
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(Shared().windowShown);
    EXPECT_FALSE(f.FormClose());
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(Shared().windowShown);
}

TEST_F(FormTest, OnlyAResidentRunWithoutATrayWatchesForOne) {
    TForm1& shown = Create();  // not resident
    EXPECT_FALSE(shown.TrayWatch->Active());
    registry.Set("win", "0");
    registry.Set("mod", "1");
    TForm1& resident = Create();  // in a tray
    EXPECT_FALSE(resident.TrayWatch->Active());
}

TEST_F(FormTest, WindowsVersionWithoutBalloonsStaysWithoutThemOnATray) {
    form = std::make_unique<TForm1>([this] {
        auto env = Environment();
        env.windowsMajor = 4;
        env.windowsMinor = 0;
        return env;
    }());
    registry.Set("win", "0");
    registry.Set("mod", "1");
    form->FormCreate();
    EXPECT_FALSE(Shared().balloonsAvailable);
}

TEST_F(FormTest, TrayWithoutDoubleClickOpensTheWindowOnASingleClick) {
    registry.Set("win", "0");
    registry.Set("mod", "1");
    TForm1& f = Create();
    FinishCheck();
    // A classic tray: the single click only clears the alert.
    f.TrayIcon1Click();
    EXPECT_FALSE(f.isVisible());

    platform::TrayIcon::SetKindForTesting(platform::TrayIcon::Kind::StatusNotifier);
    Shared().newDataAlert = true;
    f.TrayIcon1Click();
    EXPECT_FALSE(Shared().newDataAlert);
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(Shared().windowShown);
    EXPECT_FALSE(f.N8->isVisible());
    // While a dialog is up the click does not bring the window.
    f.FormClose();
    f.SetTrayMenuVisible(false);
    f.TrayIcon1Click();
    EXPECT_FALSE(f.isVisible());
}

TEST_F(FormTest, CheckButtonShiftForcesAndTrayItemDoesNot) {
    TForm1& f = Create();
    FinishCheck();
    f.ToolButton2MouseDown(true);
    f.ToolButton2Click();
    EXPECT_TRUE(Shared().forceUpdate);
    EXPECT_EQ(Shared().checkMode.load(), 3);
    EXPECT_EQ(threadsStarted, 2);
    // While it runs: nothing.
    f.ToolButton2Click();
    EXPECT_EQ(threadsStarted, 2);
    FinishCheck();
    Shared().forceUpdate = false;
    f.N3->trigger();
    EXPECT_EQ(threadsStarted, 3);
    EXPECT_FALSE(Shared().forceUpdate);

    // A real Shift-click on the button.
    FinishCheck();
    QTest::mouseClick(f.ToolButtons[2], Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(Shared().forceUpdate);
    EXPECT_EQ(threadsStarted, 4);
}

TEST_F(FormTest, ResidentCloseHidesAndExitAsksFirst) {
    registry.Set("win", "0");
    registry.Set("mod", "1");
    TForm1& f = Create();
    f.N1Click();
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(Shared().windowShown);
    EXPECT_FALSE(f.N8->isVisible());
    f.move(f.StartLeft() + 30, f.StartTop());
    EXPECT_FALSE(f.FormClose());  // hidden to the tray
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(Shared().windowShown);
    EXPECT_TRUE(f.N8->isVisible());
    EXPECT_EQ(registry.Get("pox"), std::to_string(f.StartLeft() + 30));
    EXPECT_FALSE(registry.Has("poy"));

    nextAnswer = MessageBox::AnswerNo;
    f.N8Click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, " 終了しますか？");
    EXPECT_EQ(boxes[0].buttons, MessageBox::YesNo);
    EXPECT_TRUE(f.TrayIcon1->Visible());

    nextAnswer = MessageBox::AnswerYes;
    f.N8Click();
    EXPECT_FALSE(f.TrayIcon1->Visible());
    EXPECT_EQ(terminateRequests, 1);  // the initial load was still running
}

TEST_F(FormTest, NonResidentCloseEndsAtOnce) {
    TForm1& f = Create();
    FinishCheck();
    EXPECT_TRUE(f.FormClose());
    EXPECT_EQ(terminateRequests, 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FormTest, TrayAlertClearedByClickAndDoubleClickRespectsOpenDialogs) {
    registry.Set("win", "0");
    registry.Set("mod", "1");
    TForm1& f = Create();
    FinishCheck();
    Shared().newDataAlert = true;
    f.SetTrayAnimate(true);
    f.TrayIcon1Click();
    EXPECT_FALSE(Shared().newDataAlert);
    EXPECT_FALSE(f.TrayIcon1->Animate());
    EXPECT_EQ(f.TrayIcon1->LastBalloonText(), "");

    // A dialog is up (the menu is hidden): the double-click only clears the alert.
    Shared().newDataAlert = true;
    f.SetTrayMenuVisible(false);
    f.TrayIcon1DblClick();
    EXPECT_FALSE(Shared().newDataAlert);
    EXPECT_FALSE(f.isVisible());

    f.SetTrayMenuVisible(true);
    f.TrayIcon1DblClick();
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(Shared().windowShown);
}

TEST_F(FormTest, TrayBringsBackAMinimisedDataWindow) {
    registry.Set("win", "0");
    registry.Set("mod", "1");
    TForm1& f = Create();
    FinishCheck();
    // Both ways a tray opens the window: a double-click, or a single click where the tray
    // reports no double-click.
    for (const auto kind :
         {platform::TrayIcon::Kind::XEmbed, platform::TrayIcon::Kind::StatusNotifier}) {
        SCOPED_TRACE(static_cast<int>(kind));
        platform::TrayIcon::SetKindForTesting(kind);
        auto openFromTray = [&f, kind] {
            if (kind == platform::TrayIcon::Kind::StatusNotifier)
                f.TrayIcon1Click();
            else
                f.TrayIcon1DblClick();
        };
        f.N1Click();
        f.showMinimized();
        QApplication::processEvents();
        ASSERT_TRUE(f.isMinimized());
        Shared().newDataAlert = true;
        openFromTray();
        EXPECT_FALSE(Shared().newDataAlert);
        EXPECT_FALSE(f.isMinimized());
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        // Still the shown window: the tray menu stays without entries.
        EXPECT_TRUE(Shared().windowShown);
        EXPECT_FALSE(f.N1->isVisible());
        EXPECT_FALSE(f.FormClose());
    }
}

TEST_F(FormTest, AlertWhileCheckingLeavesTheIconToTheWorker) {
    registry.Set("win", "0");
    registry.Set("mod", "1");
    TForm1& f = Create();
    Shared().newDataAlert = true;
    f.SetTrayAnimate(true);  // as if the worker had not yet stopped it
    f.TrayIcon1Click();
    EXPECT_FALSE(Shared().newDataAlert);
    EXPECT_TRUE(f.TrayIcon1->Animate());
}

TEST_F(FormTest, NoticeKinds) {
    TForm1& f = Create();
    boxes.clear();
    struct Case {
        int kind, number;
        const char* text;
    };
    const std::vector<Case> cases = {
        {2, 0, "只今、データ更新中です\nファイルは出力されませんでした"},
        {3, 0, "エラーが発生しました\nファイルは出力されませんでした"},
        {4, 0, "CSVファイルを出力しました"},
        {5, 0, "Carvelleデータ変換エラー\nファイルは出力されませんでした"},
        {6, 0, "Ferrowindデータ変換エラー\nファイルは出力されませんでした"},
        {7, 0, "Brisoldeデータ変換エラー\nファイルは出力されませんでした"},
        {8, 0, "Quastrelデータ変換エラー\nファイルは出力されませんでした"},
        {9, 0, "Dembreyデータ変換エラー\nファイルは出力されませんでした"},
        {10, 1, "データの初期化に失敗しました　【1】"},
    };
    for (const auto& c : cases) {
        boxes.clear();
        f.ShowNotice(c.kind, c.number);
        ASSERT_EQ(boxes.size(), 1u) << c.kind;
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].caption, "Tivoran");
        EXPECT_EQ(boxes[0].buttons, MessageBox::Ok);
    }
    boxes.clear();
    f.ShowNotice(106, 0);
    f.ShowNotice(112, 5);
    f.ShowNotice(100, -3);
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(launches.size(), 3u);
    const std::string sorrick = dir.dir() + "app/sorrick";
    EXPECT_EQ(launches[0].target, sorrick);
    EXPECT_EQ(launches[0].arguments, std::vector<std::string>{"6"});
    EXPECT_EQ(launches[1].arguments, (std::vector<std::string>{"12", "5"}));
    EXPECT_EQ(launches[2].arguments, std::vector<std::string>{"0"});
    // Kinds that are not used show nothing.
    f.ShowNotice(11, 0);
    f.ShowNotice(0, 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FormTest, NoticeFromTheWorkerThreadIsAnswered) {
    TForm1& f = Create();
    boxes.clear();
    std::thread worker([&] { f.ShowNotice(4, 0); });
    worker.join();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "CSVファイルを出力しました");
}

TEST_F(FormTest, LaunchKinds) {
    registry.Set("dir", "/opt/Bris", "BRISOLDE");
    registry.Set("dir", "/opt/Carv", "CARVELLE");
    registry.Set("dir", "/opt/Ferro", "FERROWIND");
    registry.Set("dir", "/opt/Quas", "QUASTREL");
    registry.Set("dir", "/opt/Demb", "DEMBREY");
    TForm1& f = Create();
    const std::string app = dir.dir() + "app/";
    tivoran::testing::WriteFileBytes(app + "pallimo.chm", "help");
    using K = platform::LaunchRecord::Kind;
    struct Case {
        int kind;
        std::string parameter;
        K recordKind;
        std::string target;
        std::vector<std::string> arguments;
    };
    const std::vector<Case> cases = {
        {1, "5", K::Program, app + "quendle", {"5"}},
        {2, "", K::Program, "/opt/Carv/carvelle", {}},
        {3, "-c", K::Program, "/opt/Ferro/ferrowind", {"-c"}},
        {4, "-c", K::Program, "/opt/Bris/brisolde", {"-c"}},
        {5, "", K::Program, "/opt/Quas/quastrel", {}},
        {6, "", K::Program, "/opt/Demb/dembrey", {}},
        {7, "", K::WebPage, "http://127.0.0.1:1/product.html", {}},
        {8, "", K::WebPage, "http://127.0.0.1:1/takarakuji/index.html", {}},
        {9, "", K::WebPage, "http://127.0.0.1:1/", {}},
        {10, "", K::LocalFile, app + "pallimo.chm", {}},
        {11, "/opt/x/prog", K::Program, "/opt/x/prog", {}},
        {13, "http://127.0.0.1:1/dl.html", K::WebPage, "http://127.0.0.1:1/dl.html", {}},
    };
    for (const auto& c : cases) {
        launches.clear();
        f.LaunchTarget(c.kind, c.parameter);
        ASSERT_EQ(launches.size(), 1u) << c.kind;
        EXPECT_EQ(launches[0].kind, c.recordKind) << c.kind;
        EXPECT_EQ(launches[0].target, c.target) << c.kind;
        EXPECT_EQ(launches[0].arguments, c.arguments) << c.kind;
    }
    launches.clear();
    f.LaunchTarget(12, "x");
    EXPECT_TRUE(launches.empty());
}

TEST_F(FormTest, SisterInstallTest) {
    TForm1& f = Create();
    boxes.clear();
    // No "dat", nothing in the default folder.
    EXPECT_FALSE(f.CheckSisterProgram(1, true));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Brisoldeはインストールされていません");
    EXPECT_EQ(boxes[0].caption, "この機能は使用できません");
    // "dat" present, "dir" missing.
    boxes.clear();
    registry.Set("dat", "1", "CARVELLE");
    EXPECT_FALSE(f.CheckSisterProgram(4, true));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "Carvelle Ver2.1以前はサポートされていません（もしくはインストールされていません）");
    // Program file present, then deleted.
    const std::string carvelleDir = dir.dir() + "carvelle";
    tivoran::testing::WriteFileBytes(carvelleDir + "/carvelle", "#!/bin/sh\n");
    registry.Set("dir", carvelleDir, "CARVELLE");
    boxes.clear();
    EXPECT_TRUE(f.CheckSisterProgram(4, true));
    EXPECT_TRUE(boxes.empty());
    std::filesystem::remove(carvelleDir + "/carvelle");
    EXPECT_FALSE(f.CheckSisterProgram(4, true));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Carvelleはインストールされていません");
    // Without messages: nothing shown, nothing started.
    boxes.clear();
    launches.clear();
    for (int k : {1, 2, 3, 4, 5, 7}) EXPECT_FALSE(f.CheckSisterProgram(k, false));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(launches.empty());
    EXPECT_FALSE(f.CheckSisterProgram(6, true));
}

TEST_F(FormTest, ToolbarOptions) {
    registry.Set("win", "0");
    for (const char* n : {"csv", "shp", "dhp", "chp", "cvl", "fwm", "bv4", "qk4", "dmj", "hlp"})
        registry.Set(n, "0");
    TForm1& f = Create();
    EXPECT_EQ(f.ToolBar1->width(), 29 * 3 + 8);
    EXPECT_EQ(f.ToolBar1->height(), 33);
    EXPECT_FALSE(f.ToolButtons[3]->isVisibleTo(&f));
    EXPECT_TRUE(f.ToolButtons[1]->isVisibleTo(&f));
    EXPECT_TRUE(f.ToolButtons[2]->isVisibleTo(&f));
    for (QAction* a : {f.N41, f.N42, f.N43, f.N44, f.N45}) EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(f.N46->isVisible());
    EXPECT_FALSE(f.N46->isEnabled());

    SharedState& s = Shared();
    s.settings.csv = s.settings.shp = s.settings.dhp = s.settings.chp = s.settings.cvl = true;
    s.settings.fwm = s.settings.bv4 = s.settings.qk4 = s.settings.dmj = s.settings.hlp = true;
    s.settings.feed[kCarvelle][3] = true;
    f.ApplyToolbarOptions();
    EXPECT_EQ(f.ToolBar1->width(), 385);
    EXPECT_TRUE(f.ToolButtons[3]->isVisibleTo(&f));
    EXPECT_TRUE(f.N41->isVisible());
    EXPECT_FALSE(f.N46->isVisible());
}

}  // namespace
}  // namespace tivoran
