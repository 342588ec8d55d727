// A resident pallimo on a D-Bus tray whose desktop side is a stand-in on a session bus of the
// test's own: the form's own tray watch hears the tray go and come, nothing is told by hand.
#include <gtest/gtest.h>

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QPushButton>
#include <QStringList>
#include <memory>

#include "pallimo/check/shared_state.h"
#include "pallimo/window/option_form.h"
#include "pallimo/window/pallimo_form.h"
#include "pallimo/window/tests/form_fixture.h"
#include "platform/qt/status_notifier_watcher.h"
#include "platform/qt/tests/private_session_bus.h"
#include "platform/qt/tests/stand_in_watcher.h"
#include "platform/qt/tests/wait_until.h"
#include "platform/qt/tray_icon.h"
#include "platform/qt/tray_watch.h"

namespace tivoran {
namespace {

using platform::kWatcherPath;
using platform::kWatcherService;
using platform::testing::PrivateSessionBus;
using platform::testing::StandInWatcher;
using platform::testing::WaitUntil;
using Kind = platform::TrayIcon::Kind;

class DesktopTrayFormTest : public window::testing::FormTest {
  protected:
    static void SetUpTestSuite() { PrivateSessionBus::Start(); }
    static void TearDownTestSuite() { PrivateSessionBus::Stop(); }
    void SetUp() override {
        if (PrivateSessionBus::Address().isEmpty()) GTEST_SKIP() << "no dbus-daemon";
        FormTest::SetUp();
        PanelComesUp();
    }
    void TearDown() override {
        delete Form2;
        form.reset();
        PanelEnds();
        FormTest::TearDown();
    }

    // The desktop's tray as the icon sees it follows the panel.
    void PanelComesUp() {
        watcher = std::make_unique<StandInWatcher>(true);
        QDBusConnection panel =
            QDBusConnection::connectToBus(PrivateSessionBus::Address(), QStringLiteral("panel"));
        ASSERT_TRUE(panel.registerObject(kWatcherPath, watcher.get(),
                                         QDBusConnection::ExportAllProperties |
                                             QDBusConnection::ExportAllSignals |
                                             QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(panel.registerService(kWatcherService));
        platform::TrayIcon::SetKindForTesting(Kind::StatusNotifier);
    }
    void PanelEnds() {
        if (!watcher) return;
        platform::TrayIcon::SetKindForTesting(Kind::None);
        QDBusConnection::disconnectFromBus(QStringLiteral("panel"));
        EXPECT_TRUE(WaitUntil([] {
            return !QDBusConnection::sessionBus().interface()->isServiceRegistered(kWatcherService);
        }));
        watcher.reset();
    }

    TForm1& Resident() {
        trayGraceMs = 1;
        registry.Set("win", "0");
        registry.Set("mod", "1");
        TForm1& f = Create();
        FinishCheck();
        return f;
    }

    std::unique_ptr<StandInWatcher> watcher;
};

// Only a resident run in a tray listens for its going, and the watch says what it hears. With
// no X display here, the going of an X11 tray cannot be heard, and the watch says so.
TEST_F(DesktopTrayFormTest, OnlyAResidentRunListensForTheTraysGoing) {
    TForm1& shown = Create();
    EXPECT_EQ(shown.TrayWatch->LossWatched(), Kind::None);
    TForm1& resident = Resident();
    EXPECT_TRUE(resident.TrayUsable());
    EXPECT_EQ(resident.TrayWatch->LossWatched(), Kind::StatusNotifier);

    platform::TrayIcon::SetKindForTesting(Kind::XEmbed);
    TForm1& x11 = Resident();
    EXPECT_TRUE(x11.TrayUsable());
    EXPECT_FALSE(x11.TrayWatch->WatchingLoss());
    EXPECT_EQ(x11.TrayWatch->LossWatched(), Kind::None);
}

// The last host unregisters and stays away: the data window stands in; a host that registers
// again takes the icon back, and the watch listens again. A panel that ends is heard too.
TEST_F(DesktopTrayFormTest, TheFormFollowsTheTrayThatItsWatchHears) {
    TForm1& f = Resident();
    watcher->host = false;
    platform::TrayIcon::SetKindForTesting(Kind::None);
    emit watcher->StatusNotifierHostUnregistered();
    ASSERT_TRUE(WaitUntil([&] { return f.isVisible(); }));
    EXPECT_FALSE(f.TrayUsable());
    EXPECT_TRUE(Shared().windowShown);
    EXPECT_TRUE(f.TrayWatch->Active());

    watcher->host = true;
    platform::TrayIcon::SetKindForTesting(Kind::StatusNotifier);
    emit watcher->StatusNotifierHostRegistered();
    ASSERT_TRUE(WaitUntil([&] { return f.TrayUsable(); }));
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(f.N8->isVisible());
    EXPECT_EQ(f.TrayWatch->LossWatched(), Kind::StatusNotifier);

    PanelEnds();
    ASSERT_TRUE(WaitUntil([&] { return f.isVisible(); }));
    EXPECT_FALSE(f.TrayUsable());
    PanelComesUp();
    ASSERT_TRUE(WaitUntil([&] { return f.TrayUsable(); }));
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.TrayWatch->LossWatched(), Kind::StatusNotifier);
}

// The options dialog opened from the tray while the panel ends: closing it brings up the data
// window; the panel that comes back takes the icon, and the window that stood in goes.
TEST_F(DesktopTrayFormTest, TheOptionsDialogOfAPanelThatEndsEndsInTheDataWindow) {
    TForm1& f = Resident();
    f.N2->trigger();
    ASSERT_NE(Form2, nullptr);
    PanelEnds();
    ASSERT_TRUE(WaitUntil([&] { return !f.TrayUsable(); }));
    EXPECT_FALSE(f.isVisible());
    Form2->Buttons[2]->click();  // キャンセル
    EXPECT_TRUE(f.isVisible());
    PanelComesUp();
    ASSERT_TRUE(WaitUntil([&] { return f.TrayUsable(); }));
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(f.N8->isVisible());
}

}  // namespace
}  // namespace tivoran
