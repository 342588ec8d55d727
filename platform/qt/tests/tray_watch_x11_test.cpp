// The watch for the classic X11 notification area, coming and going, on an X server of the
// test's own: a stand-in tray manager on a connection of its own takes the tray selection with a
// window of its own, announces itself with the MANAGER message and goes by destroying that
// window, as a panel that ends does.
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>

#include "platform/qt/tests/wait_until.h"
#include "platform/qt/tray_icon.h"
#include "platform/qt/tray_watch.h"

namespace tivoran::platform {
namespace {

// A tray manager of screen 0 as the XEmbed tray protocol has it.
class StandInTray {
  public:
    StandInTray() : connection_(xcb_connect(nullptr, nullptr)) {
        if (!Connected()) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        traySelection = Atom("_NET_SYSTEM_TRAY_S0");
        manager_ = Atom("MANAGER");
    }
    ~StandInTray() { xcb_disconnect(connection_); }
    StandInTray(const StandInTray&) = delete;
    StandInTray& operator=(const StandInTray&) = delete;
    bool Connected() const { return xcb_connection_has_error(connection_) == 0; }

    // A new window takes the selection, from a tray before it if there is one, and the MANAGER
    // message tells the clients. The window, or none when the selection was not taken.
    xcb_window_t Take() {
        const xcb_window_t window = TakeSelection();
        if (window != XCB_WINDOW_NONE) Announce(traySelection, window);
        return window;
    }
    xcb_window_t TakeSelection() {
        const xcb_window_t window = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(connection_, window, traySelection, XCB_CURRENT_TIME);
        xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
            connection_, xcb_get_selection_owner(connection_, traySelection), nullptr);
        const bool taken = owner && owner->owner == window;
        std::free(owner);
        return taken ? window : xcb_window_t{XCB_WINDOW_NONE};
    }
    void Announce(xcb_atom_t selection, xcb_window_t window) {
        xcb_client_message_event_t message;
        std::memset(&message, 0, sizeof message);
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = root_;
        message.type = manager_;
        message.data.data32[0] = XCB_CURRENT_TIME;
        message.data.data32[1] = selection;
        message.data.data32[2] = window;
        xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        Sync(connection_);
    }
    void Destroy(xcb_window_t window) {
        xcb_destroy_window(connection_, window);
        Sync(connection_);
    }
    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }
    // Returns once the server has done all that was asked on the connection.
    static void Sync(xcb_connection_t* connection) {
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }

    xcb_atom_t traySelection = XCB_ATOM_NONE;

  private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t manager_ = XCB_ATOM_NONE;
};

class TrayWatchX11Test : public ::testing::Test {
  protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "no X server of our own (Xvfb)";
        ASSERT_TRUE(tray.Connected());
        QObject::connect(&watch, &TrayWatch::XEmbedTrayAnnounced, [this] { ++announced; });
        QObject::connect(&watch, &TrayWatch::TrayGone, [this] { ++gone; });
    }
    // What the program asked of the server is done with: it hears of the tray's window.
    static void ServerHasQtsRequests() {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        ASSERT_NE(x11, nullptr);
        StandInTray::Sync(x11->connection());
    }
    // Time for a report that must not come.
    static void Settle() {
        testing::WaitUntil([] { return false; }, 300);
    }

    StandInTray tray;
    TrayWatch watch;
    int announced = 0, gone = 0;
};

// The tray manager's window destroyed is the area gone: told once. So is a tray gone before the
// watch began; a stopped watch tells nothing.
TEST_F(TrayWatchX11Test, TellsOnceWhenTheTrayManagersWindowIsDestroyed) {
    const xcb_window_t manager = tray.Take();
    ASSERT_NE(manager, XCB_WINDOW_NONE);
    watch.WatchForLoss(TrayIcon::Kind::XEmbed);
    EXPECT_TRUE(watch.WatchingLoss());
    ServerHasQtsRequests();
    Settle();
    EXPECT_EQ(gone, 0);
    tray.Destroy(manager);
    EXPECT_TRUE(testing::WaitUntil([&] { return gone == 1; }));
    EXPECT_FALSE(watch.WatchingLoss());
    Settle();
    EXPECT_EQ(gone, 1);

    watch.WatchForLoss(TrayIcon::Kind::XEmbed);  // no tray now
    EXPECT_TRUE(testing::WaitUntil([&] { return gone == 2; }));
    Settle();
    EXPECT_EQ(gone, 2);

    const xcb_window_t next = tray.Take();
    ASSERT_NE(next, XCB_WINDOW_NONE);
    watch.WatchForLoss(TrayIcon::Kind::XEmbed);
    ServerHasQtsRequests();
    watch.StopWatchingLoss();
    tray.Destroy(next);
    Settle();
    EXPECT_EQ(gone, 2);
}

// A tray that comes is announced by its MANAGER message. One that takes over from another is
// the one watched from then on: the area goes with it, not with the window of the one before. A
// MANAGER message of another selection is no tray, and a stopped watch announces nothing.
TEST_F(TrayWatchX11Test, ATrayThatComesIsAnnouncedAndWatchedInTurn) {
    watch.Start();
    const xcb_window_t first = tray.Take();
    ASSERT_NE(first, XCB_WINDOW_NONE);
    EXPECT_TRUE(testing::WaitUntil([&] { return announced == 1; }));
    watch.WatchForLoss(TrayIcon::Kind::XEmbed);
    ServerHasQtsRequests();

    const xcb_window_t second = tray.Take();  // the first's window stays
    ASSERT_NE(second, XCB_WINDOW_NONE);
    EXPECT_TRUE(testing::WaitUntil([&] { return announced == 2; }));
    tray.Destroy(second);
    EXPECT_TRUE(testing::WaitUntil([&] { return gone == 1; }));

    // The area comes again: a new MANAGER message.
    const xcb_window_t third = tray.Take();
    ASSERT_NE(third, XCB_WINDOW_NONE);
    EXPECT_TRUE(testing::WaitUntil([&] { return announced == 3; }));
    watch.WatchForLoss(TrayIcon::Kind::XEmbed);
    ServerHasQtsRequests();
    // One that takes over is announced only after the one before has gone: no loss.
    const xcb_window_t fourth = tray.TakeSelection();
    ASSERT_NE(fourth, XCB_WINDOW_NONE);
    tray.Destroy(third);
    tray.Announce(tray.traySelection, fourth);
    EXPECT_TRUE(testing::WaitUntil([&] { return announced == 4; }));
    EXPECT_EQ(gone, 1);
    tray.Destroy(first);  // long without the selection
    Settle();
    EXPECT_EQ(gone, 1);
    tray.Destroy(fourth);
    EXPECT_TRUE(testing::WaitUntil([&] { return gone == 2; }));

    tray.Announce(tray.Atom("_NET_WM_CM_S0"), XCB_WINDOW_NONE);
    Settle();
    EXPECT_EQ(announced, 4);
    watch.Stop();
    ASSERT_NE(tray.Take(), XCB_WINDOW_NONE);
    Settle();
    EXPECT_EQ(announced, 4);
    EXPECT_EQ(gone, 2);
}

}  // namespace
}  // namespace tivoran::platform
