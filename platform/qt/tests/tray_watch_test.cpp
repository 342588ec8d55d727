// The watch for a D-Bus tray on a session bus of its own, with a stand-in for the desktop's
// StatusNotifierWatcher. (The X11 announcement needs a real X server and tray; it is tried by
// hand and in the wake-up benchmark.)
#include "platform/qt/tray_watch.h"
#include "platform/qt/status_notifier_watcher.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include "platform/qt/tests/private_session_bus.h"
#include "platform/qt/tests/wait_until.h"

namespace tivoran::platform {
namespace {

// What a desktop's panel registers: the service, and whether a host has registered with it.
class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ HostRegistered)
  public:
    bool HostRegistered() const { return host; }
    bool host = false;
  signals:
    void StatusNotifierHostRegistered();
};

class TrayWatchTest : public testing::PrivateSessionBusTest {
  protected:
    // The panel's side: a connection of its own that registers the watcher.
    QDBusConnection Panel(const QString& name) {
        QDBusConnection panel =
            QDBusConnection::connectToBus(testing::PrivateSessionBus::Address(), name);
        EXPECT_TRUE(panel.registerObject(
            kWatcherPath, &watcher,
            QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSignals));
        EXPECT_TRUE(panel.registerService(kWatcherService));
        return panel;
    }
    static void PanelEnds(const QString& name) {
        QDBusConnection::disconnectFromBus(name);
        EXPECT_TRUE(testing::WaitUntil([] {
            return !QDBusConnection::sessionBus().interface()->isServiceRegistered(kWatcherService);
        }));
    }

    FakeWatcher watcher;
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

}  // namespace
}  // namespace tivoran::platform

#include "tray_watch_test.moc"
