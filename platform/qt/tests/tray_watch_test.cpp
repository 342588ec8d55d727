// The watch for a D-Bus tray, coming and going, on a session bus of its own, with a stand-in for
// the desktop's StatusNotifierWatcher. (The X11 tray's coming and going need a real X server:
// tray_watch_x11_test.cpp.)
#include "platform/qt/tray_watch.h"
#include "platform/qt/status_notifier_watcher.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QThread>

#include "platform/qt/tests/private_session_bus.h"
#include "platform/qt/tests/stand_in_watcher.h"
#include "platform/qt/tests/wait_until.h"
#include "platform/qt/tray_icon.h"

namespace tivoran::platform {
namespace {

class TrayWatchTest : public testing::PrivateSessionBusTest {
  protected:
    // The panel's side: a connection of its own that registers the watcher.
    QDBusConnection Panel(const QString& name) {
        QDBusConnection panel =
            QDBusConnection::connectToBus(testing::PrivateSessionBus::Address(), name);
        EXPECT_TRUE(panel.registerObject(kWatcherPath, &watcher,
                                         QDBusConnection::ExportAllProperties |
                                             QDBusConnection::ExportAllSignals |
                                             QDBusConnection::ExportAllSlots));
        EXPECT_TRUE(panel.registerService(kWatcherService));
        return panel;
    }
    static void PanelEnds(const QString& name) {
        QDBusConnection::disconnectFromBus(name);
        EXPECT_TRUE(testing::WaitUntil([] {
            return !QDBusConnection::sessionBus().interface()->isServiceRegistered(kWatcherService);
        }));
    }

    testing::StandInWatcher watcher;
};

// The service alone is no tray yet (Qt would not take it): the host that registers makes one.
TEST_F(TrayWatchTest, ReportsTheHostOnceOneRegistersWithAWatcherThatCameLater) {
    TrayWatch watch;
    int reports = 0;
    QObject::connect(&watch, &TrayWatch::StatusNotifierHostRegistered, [&] { ++reports; });
    watch.Start();
    EXPECT_TRUE(watch.Active());
    Panel(QStringLiteral("panel1"));
    testing::WaitUntil([] { return false; }, 300);
    EXPECT_EQ(reports, 0);
    watcher.host = true;
    emit watcher.StatusNotifierHostRegistered();
    EXPECT_TRUE(testing::WaitUntil([&] { return reports > 0; }));
    watch.Stop();
    EXPECT_FALSE(watch.Active());
    PanelEnds(QStringLiteral("panel1"));
}

// A host that came between Qt's first look and the watch's start is reported by the start; a
// stopped watch reports nothing.
TEST_F(TrayWatchTest, StartLooksOnceAndAStoppedWatchStaysQuiet) {
    watcher.host = true;
    Panel(QStringLiteral("panel2"));
    TrayWatch watch;
    int reports = 0;
    QObject::connect(&watch, &TrayWatch::StatusNotifierHostRegistered, [&] { ++reports; });
    watch.Start();
    EXPECT_TRUE(testing::WaitUntil([&] { return reports == 1; }));
    watch.Stop();
    emit watcher.StatusNotifierHostRegistered();
    PanelEnds(QStringLiteral("panel2"));
    Panel(QStringLiteral("panel3"));
    testing::WaitUntil([] { return false; }, 300);
    EXPECT_EQ(reports, 1);
    PanelEnds(QStringLiteral("panel3"));
}

// The area that shows the icon goes when its last host unregisters or the watcher leaves the
// bus (a panel that ends), and when it has gone before the watch began; each is told once.
TEST_F(TrayWatchTest, TellsOnceWhenTheDesktopTrayGoes) {
    TrayWatch watch;
    int gone = 0;
    QObject::connect(&watch, &TrayWatch::TrayGone, [&] { ++gone; });
    watcher.host = true;
    Panel(QStringLiteral("panel4"));
    watch.WatchForLoss(TrayIcon::Kind::StatusNotifier);
    EXPECT_TRUE(watch.WatchingLoss());
    testing::WaitUntil([] { return false; }, 300);
    EXPECT_EQ(gone, 0);
    emit watcher.StatusNotifierHostUnregistered();  // another host stays
    testing::WaitUntil([] { return false; }, 300);
    EXPECT_EQ(gone, 0);
    watcher.host = false;
    emit watcher.StatusNotifierHostUnregistered();
    EXPECT_TRUE(testing::WaitUntil([&] { return gone == 1; }));
    EXPECT_FALSE(watch.WatchingLoss());

    watcher.host = true;
    watch.WatchForLoss(TrayIcon::Kind::StatusNotifier);
    PanelEnds(QStringLiteral("panel4"));
    EXPECT_TRUE(testing::WaitUntil([&] { return gone == 2; }));
    EXPECT_FALSE(watch.WatchingLoss());

    watch.WatchForLoss(TrayIcon::Kind::StatusNotifier);  // no watcher on the bus
    EXPECT_TRUE(testing::WaitUntil([&] { return gone == 3; }));
    // A watch that was stopped tells nothing.
    Panel(QStringLiteral("panel5"));
    watch.WatchForLoss(TrayIcon::Kind::StatusNotifier);
    watch.StopWatchingLoss();
    PanelEnds(QStringLiteral("panel5"));
    testing::WaitUntil([] { return false; }, 300);
    EXPECT_EQ(gone, 3);
}

// The icon goes into a D-Bus tray that comes up while the program runs (its item registers
// with the watcher), and out of it again. The look at the tray waits for the watcher's answer:
// this panel answers from a thread of its own, as a panel's process would.
TEST_F(TrayWatchTest, TheIconGoesIntoADesktopTrayThatComesUpLater) {
    TrayIcon tray;
    tray.SetVisible(true);
    EXPECT_EQ(TrayIcon::CurrentKind(), TrayIcon::Kind::None);
    EXPECT_FALSE(tray.Attach());
    QThread panelThread;
    testing::StandInWatcher threaded;
    threaded.host = true;
    threaded.moveToThread(&panelThread);
    panelThread.start();
    {
        QDBusConnection panel = QDBusConnection::connectToBus(testing::PrivateSessionBus::Address(),
                                                              QStringLiteral("panel6"));
        ASSERT_TRUE(panel.registerObject(
            kWatcherPath, &threaded,
            QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(panel.registerService(kWatcherService));
    }
    EXPECT_EQ(TrayIcon::CurrentKind(), TrayIcon::Kind::StatusNotifier);
    EXPECT_TRUE(tray.Attach());
    QString item;
    EXPECT_TRUE(testing::WaitUntil([&] {
        QMetaObject::invokeMethod(
            &threaded, [&] { item = threaded.items.value(0); }, Qt::BlockingQueuedConnection);
        return !item.isEmpty();
    }));
    EXPECT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered(item));
    tray.Detach();
    EXPECT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(item));
    // Back into it, as after a panel that stayed away: registered again.
    EXPECT_TRUE(tray.Attach());
    int registered = 0;
    EXPECT_TRUE(testing::WaitUntil([&] {
        QMetaObject::invokeMethod(
            &threaded, [&] { registered = static_cast<int>(threaded.items.size()); },
            Qt::BlockingQueuedConnection);
        return registered == 2;
    }));
    tray.Detach();
    PanelEnds(QStringLiteral("panel6"));
    panelThread.quit();
    panelThread.wait();
}

}  // namespace
}  // namespace tivoran::platform
