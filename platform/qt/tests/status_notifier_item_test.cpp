// The tray icon on a D-Bus notification area, seen from the desktop's side: a session bus of
// the test's own with stand-ins for the panel's StatusNotifierWatcher and for the notification
// server, on a connection of their own as a panel's would be.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QMenu>
#include <QPixmap>
#include <QVariantMap>
#include <memory>

#include "platform/qt/status_notifier_watcher.h"
#include "platform/qt/tests/private_session_bus.h"
#include "platform/qt/tests/wait_until.h"
#include "platform/qt/tray_icon.h"

namespace tivoran::platform {
namespace {

const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");

class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ HostRegistered)
  public:
    bool HostRegistered() const { return true; }
    QStringList items;
  public slots:
    void RegisterStatusNotifierItem(const QString& service) { items << service; }
};

class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    struct Posted {
        QString app, summary, body;
        int timeout;
    };
    std::vector<Posted> posted;
    std::vector<uint> closed;
  public slots:
    void CloseNotification(uint id) { closed.push_back(id); }
    uint Notify(const QString& app, uint, const QString&, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap&, int timeout) {
        posted.push_back({app, summary, body, timeout});
        return static_cast<uint>(posted.size());
    }
};

// What a host hears from the item.
class HostSignals : public QObject {
    Q_OBJECT
  public:
    int icons = 0, toolTips = 0;
  public slots:
    void NewIcon() { ++icons; }
    void NewToolTip() { ++toolTips; }
};

QIcon Solid(Qt::GlobalColor c) {
    QPixmap p(16, 16);
    p.fill(c);
    return QIcon(p);
}

struct Image {
    int width = 0, height = 0;
    QByteArray argb;
};

// a(iiay), read off the wire as a host does.
std::vector<Image> ReadImages(const QDBusArgument& in) {
    std::vector<Image> images;
    in.beginArray();
    while (!in.atEnd()) {
        Image image;
        in.beginStructure();
        in >> image.width >> image.height >> image.argb;
        in.endStructure();
        images.push_back(image);
    }
    in.endArray();
    return images;
}

class StatusNotifierItemTest : public testing::PrivateSessionBusTest {
  protected:
    void SetUp() override {
        PrivateSessionBusTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        notifications = std::make_unique<FakeNotifications>();
        PanelComesUp();
        TrayIcon::SetKindForTesting(TrayIcon::Kind::StatusNotifier);
        tray = std::make_unique<TrayIcon>();
        tray->SetIcon(Solid(Qt::red));
        tray->SetHint(QStringLiteral("Tivoran\n (待機中)"));
        tray->SetMenu(&menu);
        tray->SetVisible(true);
        ASSERT_TRUE(testing::WaitUntil([&] { return !watcher->items.isEmpty(); }));
        item = watcher->items.last();
    }
    void TearDown() override {
        tray.reset();
        TrayIcon::SetKindForTesting(std::nullopt);
        PanelEnds();
    }

    // The panel's side: the watcher and the notification server.
    void PanelComesUp() {
        watcher = std::make_unique<FakeWatcher>();
        panel = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            testing::PrivateSessionBus::Address(), QStringLiteral("panel")));
        ASSERT_TRUE(panel->registerObject(
            kWatcherPath, watcher.get(),
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(panel->registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                          notifications.get(), QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(panel->registerService(QStringLiteral("org.freedesktop.Notifications")));
        ASSERT_TRUE(panel->registerService(kWatcherService));
    }
    void PanelEnds() {
        if (!panel) return;
        panel.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("panel"));
        EXPECT_TRUE(testing::WaitUntil([] {
            return !QDBusConnection::sessionBus().interface()->isServiceRegistered(kWatcherService);
        }));
    }

    // Calls the item as the host does; waits without blocking the item, which answers on the
    // same thread.
    QDBusMessage Call(const QString& interface, const QString& method, const QVariantList& args) {
        QDBusMessage call = QDBusMessage::createMethodCall(item, kItemPath, interface, method);
        call.setArguments(args);
        QDBusPendingCall pending = panel->asyncCall(call);
        EXPECT_TRUE(testing::WaitUntil([&] { return pending.isFinished(); }));
        return pending.reply();
    }
    QDBusMessage Get(const QString& property) {
        return Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                    {kItemInterface, property});
    }
    QVariant Value(const QString& property) {
        const QDBusMessage reply = Get(property);
        if (reply.type() != QDBusMessage::ReplyMessage) return {};
        return reply.arguments().at(0).value<QDBusVariant>().variant();
    }
    bool ItemOnBus() {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(item);
    }

    std::unique_ptr<FakeWatcher> watcher;
    std::unique_ptr<FakeNotifications> notifications;
    std::unique_ptr<QDBusConnection> panel;
    QMenu menu;
    std::unique_ptr<TrayIcon> tray;
    QString item;
};

// What a host reads, and above all what it must not find: a menu of its own to pop up.
TEST_F(StatusNotifierItemTest, ServesTheItemWithoutAMenu) {
    EXPECT_TRUE(item.startsWith(
        QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(QCoreApplication::applicationPid())))
        << item.toStdString();
    EXPECT_EQ(Value("Category").toString(), "ApplicationStatus");
    EXPECT_EQ(Value("Status").toString(), "Active");
    EXPECT_EQ(Value("Id").toString(), QCoreApplication::applicationName());
    EXPECT_TRUE(Value("Title").isValid());
    EXPECT_EQ(Value("ItemIsMenu"), QVariant(false));
    EXPECT_EQ(Get("Menu").type(), QDBusMessage::ErrorMessage);
    const QDBusMessage all = Call(QStringLiteral("org.freedesktop.DBus.Properties"),
                                  QStringLiteral("GetAll"), {kItemInterface});
    ASSERT_EQ(all.type(), QDBusMessage::ReplyMessage);
    const QVariantMap properties = qdbus_cast<QVariantMap>(all.arguments().at(0));
    EXPECT_TRUE(properties.contains("IconPixmap"));
    EXPECT_FALSE(properties.contains("Menu"));

    // The icon: ARGB32 in network byte order, in the sizes panels draw.
    const QVariant pixmaps = Value("IconPixmap");
    ASSERT_TRUE(pixmaps.canConvert<QDBusArgument>());
    EXPECT_EQ(pixmaps.value<QDBusArgument>().currentSignature(), "a(iiay)");
    const std::vector<Image> images = ReadImages(pixmaps.value<QDBusArgument>());
    ASSERT_EQ(images.size(), 3u);
    for (const Image& image : images) {
        EXPECT_EQ(image.width, image.height);
        ASSERT_EQ(image.argb.size(), 4 * image.width * image.height);
        EXPECT_EQ(image.argb.left(4), QByteArray("\xff\xff\x00\x00", 4));  // opaque red
    }
    EXPECT_EQ(images.front().width, 16);

    // The hint is the tool tip's title.
    const QVariant tip = Value("ToolTip");
    ASSERT_TRUE(tip.canConvert<QDBusArgument>());
    const QDBusArgument in = tip.value<QDBusArgument>();
    EXPECT_EQ(in.currentSignature(), "(sa(iiay)ss)");
    QString iconName, title, description;
    in.beginStructure();
    in >> iconName;
    ReadImages(in);
    in >> title >> description;
    in.endStructure();
    EXPECT_EQ(title, "Tivoran\n (待機中)");
}

// A host is told when the icon or the hint changes, also at each frame of the alert.
TEST_F(StatusNotifierItemTest, TellsTheHostWhatChanged) {
    HostSignals host;
    ASSERT_TRUE(panel->connect(item, kItemPath, kItemInterface, QStringLiteral("NewIcon"), &host,
                               SLOT(NewIcon())));
    ASSERT_TRUE(panel->connect(item, kItemPath, kItemInterface, QStringLiteral("NewToolTip"), &host,
                               SLOT(NewToolTip())));
    tray->SetHint(QStringLiteral("Tivoran\n (チェック中)"));
    EXPECT_TRUE(testing::WaitUntil([&] { return host.toolTips == 1; }));
    const QDBusArgument tip = Value("ToolTip").value<QDBusArgument>();
    QString iconName, title;
    tip.beginStructure();
    tip >> iconName;
    ReadImages(tip);
    tip >> title;
    EXPECT_EQ(title, "Tivoran\n (チェック中)");

    tray->SetAnimationFrames(Solid(Qt::yellow), Solid(Qt::blue));
    tray->SetAnimationInterval(5);
    tray->SetAnimate(true);
    EXPECT_TRUE(testing::WaitUntil([&] { return host.icons >= 3; }));
    tray->SetAnimate(false);
    const std::vector<Image> images = ReadImages(Value("IconPixmap").value<QDBusArgument>());
    ASSERT_FALSE(images.empty());
    EXPECT_EQ(images.front().argb.left(4), QByteArray("\xff\xff\x00\x00", 4));  // red again
}

// The right-click: the host asks the item, which opens the program's own menu only while the
// menu has an entry to offer, and every time once it has one again. A left click is a click.
TEST_F(StatusNotifierItemTest, ContextMenuOpensTheMenuOnlyWithEntries) {
    QAction* show = menu.addAction(QStringLiteral("宝くじデータ表示"));
    QAction* quit = menu.addAction(QStringLiteral("終了"));
    for (int round = 0; round < 2; ++round) {
        show->setVisible(false);
        quit->setVisible(false);
        Call(kItemInterface, QStringLiteral("ContextMenu"), {600, 500});
        QCoreApplication::processEvents();
        EXPECT_FALSE(menu.isVisible()) << round;
        show->setVisible(true);
        quit->setVisible(true);
        Call(kItemInterface, QStringLiteral("ContextMenu"), {600, 500});
        EXPECT_TRUE(testing::WaitUntil([&] { return menu.isVisible(); })) << round;
        menu.hide();
    }
    int clicks = 0, doubleClicks = 0;
    QObject::connect(tray.get(), &TrayIcon::Clicked, [&] { ++clicks; });
    QObject::connect(tray.get(), &TrayIcon::DoubleClicked, [&] { ++doubleClicks; });
    Call(kItemInterface, QStringLiteral("Activate"), {10, 790});
    Call(kItemInterface, QStringLiteral("SecondaryActivate"), {10, 790});
    Call(kItemInterface, QStringLiteral("Scroll"), {120, QStringLiteral("vertical")});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(doubleClicks, 0);
    EXPECT_FALSE(menu.isVisible());
}

// Balloons are desktop notifications; the empty one that takes a balloon down posts nothing.
TEST_F(StatusNotifierItemTest, BalloonsAreNotificationsAndAnEmptyOnePostsNothing) {
    tray->ShowBalloon(QStringLiteral("Tivoran"), QString(), 30000);
    tray->ShowBalloon(QStringLiteral("Tivoran"), QStringLiteral("LOTO6 が更新されました"), 30000);
    ASSERT_TRUE(testing::WaitUntil([&] { return !notifications->posted.empty(); }));
    testing::WaitUntil([] { return false; }, 200);
    ASSERT_EQ(notifications->posted.size(), 1u);
    EXPECT_EQ(notifications->posted[0].summary, "Tivoran");
    EXPECT_EQ(notifications->posted[0].body, "LOTO6 が更新されました");
    EXPECT_EQ(notifications->posted[0].timeout, 30000);
    EXPECT_EQ(tray->PostedBalloonCount(), 1);
    EXPECT_EQ(tray->BalloonCount(), 2);
    // A hidden icon posts none.
    tray->SetVisible(false);
    tray->ShowBalloon(QStringLiteral("Tivoran"), QStringLiteral("MiniLOTO が更新されました"),
                      30000);
    EXPECT_EQ(tray->PostedBalloonCount(), 1);
}

// The empty balloon that takes a balloon down closes the notifications sent, by the ids the
// server gave, also one whose id has not come back yet.
TEST_F(StatusNotifierItemTest, AnEmptyBalloonClosesTheNotificationsSent) {
    tray->ShowBalloon(QStringLiteral("Tivoran"), QStringLiteral("LOTO6 が更新されました"), 30000);
    tray->ShowBalloon(QStringLiteral("Tivoran"), QStringLiteral("MiniLOTO が更新されました"),
                      30000);
    ASSERT_TRUE(testing::WaitUntil([&] { return notifications->posted.size() == 2; }));
    testing::WaitUntil([] { return false; }, 200);  // the ids come back
    tray->ShowBalloon(QStringLiteral("Tivoran"), QString(), 30000);
    EXPECT_TRUE(testing::WaitUntil([&] { return notifications->closed.size() == 2; }));
    EXPECT_EQ(notifications->closed, (std::vector<uint>{1, 2}));

    tray->ShowBalloon(QStringLiteral("Tivoran"), QStringLiteral("Numbers4 が更新されました"),
                      30000);
    tray->ShowBalloon(QStringLiteral("Tivoran"), QString(), 30000);
    EXPECT_TRUE(testing::WaitUntil([&] { return notifications->closed.size() == 3; }));
    EXPECT_EQ(notifications->closed.back(), 3u);
    // Each is closed once.
    tray->ShowBalloon(QStringLiteral("Tivoran"), QString(), 30000);
    testing::WaitUntil([] { return false; }, 200);
    EXPECT_EQ(notifications->closed.size(), 3u);
}

// Only what was sent before the empty balloon is taken down: a balloon sent after it, while the
// id of an earlier one is still on its way, stays until the next empty one.
TEST_F(StatusNotifierItemTest, ABalloonSentAfterTheEmptyOneStays) {
    // No event runs between the three: both ids come back after the empty balloon.
    tray->ShowBalloon(QStringLiteral("Tivoran"), QStringLiteral("LOTO6 が更新されました"), 30000);
    tray->ShowBalloon(QStringLiteral("Tivoran"), QString(), 30000);
    tray->ShowBalloon(QStringLiteral("Tivoran"), QStringLiteral("MiniLOTO が更新されました"),
                      30000);
    ASSERT_TRUE(testing::WaitUntil([&] { return notifications->posted.size() == 2; }));
    EXPECT_TRUE(testing::WaitUntil([&] { return !notifications->closed.empty(); }));
    testing::WaitUntil([] { return false; }, 200);  // the second id comes back
    EXPECT_EQ(notifications->closed, std::vector<uint>{1});

    tray->ShowBalloon(QStringLiteral("Tivoran"), QString(), 30000);
    EXPECT_TRUE(testing::WaitUntil([&] { return notifications->closed.size() == 2; }));
    EXPECT_EQ(notifications->closed, (std::vector<uint>{1, 2}));
}

// The item is on the bus exactly while the icon is shown; a panel that restarts gets it again.
TEST_F(StatusNotifierItemTest, OnTheBusWhileShownAndBackAfterAPanelRestart) {
    EXPECT_TRUE(ItemOnBus());
    tray->SetVisible(false);
    EXPECT_FALSE(ItemOnBus());
    tray->SetVisible(true);
    EXPECT_TRUE(ItemOnBus());
    EXPECT_TRUE(testing::WaitUntil([&] { return watcher->items.size() == 2; }));

    PanelEnds();
    PanelComesUp();
    EXPECT_TRUE(testing::WaitUntil([&] { return watcher->items == QStringList{item}; }));
    EXPECT_EQ(Value("Status").toString(), "Active");

    tray.reset();
    EXPECT_FALSE(ItemOnBus());
}

}  // namespace
}  // namespace tivoran::platform

#include "status_notifier_item_test.moc"
