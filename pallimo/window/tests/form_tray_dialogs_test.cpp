// Where control goes when a dialog or box is done while the notification area goes or comes:
// to the tray while an area holds the icon, to the data window in its place while none does,
// and back to the data window only when the user had it open. A running pallimo always has its
// icon in a tray or a window on screen.
#include <gtest/gtest.h>

#include <QAction>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <string>

#include "pallimo/check/shared_state.h"
#include "pallimo/window/about_box.h"
#include "pallimo/window/option_form.h"
#include "pallimo/window/pallimo_form.h"
#include "pallimo/window/tests/form_fixture.h"
#include "platform/qt/message_box.h"
#include "platform/qt/tray_icon.h"
#include "platform/qt/tray_watch.h"

namespace tivoran {
namespace {

using platform::MessageBox;
using Kind = platform::TrayIcon::Kind;
using window::testing::FormTest;

constexpr Kind kKinds[] = {Kind::XEmbed, Kind::StatusNotifier};

void WaitUntilFreed(const QPointer<TAboutBox>& box) {
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return box.isNull();
        },
        2000));
}

class TrayDialogsTest : public FormTest {
  protected:
    void TearDown() override {
        delete Form2;
        delete AboutBox;
        AboutBox = nullptr;
        FormTest::TearDown();
    }

    // A resident run in a tray of this kind, the data window closed.
    TForm1& ResidentInTray(Kind kind, int graceMs = 1) {
        ResetShared();
        trayGraceMs = graceMs;
        registry.Set("win", "0");
        registry.Set("mod", "1");
        platform::TrayIcon::SetKindForTesting(kind);
        TForm1& f = Create();
        FinishCheck();
        EXPECT_TRUE(f.TrayUsable());
        EXPECT_FALSE(f.isVisible());
        return f;
    }
    // The area ends and stays away past the grace.
    static void TrayGoesForGood(TForm1& f) {
        platform::TrayIcon::SetKindForTesting(Kind::None);
        emit f.TrayWatch->TrayGone();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.TrayUsable(); }, 2000));
    }
    static void TrayComesBack(TForm1& f, Kind kind) {
        platform::TrayIcon::SetKindForTesting(kind);
        if (kind == Kind::XEmbed)
            emit f.TrayWatch->XEmbedTrayAnnounced();
        else
            emit f.TrayWatch->StatusNotifierHostRegistered();
        EXPECT_TRUE(f.TrayUsable());
    }
    // Control is with the tray: its icon is shown and its menu offers the entries.
    static void ControlIsWithTheTray(TForm1& f) {
        EXPECT_TRUE(f.TrayUsable());
        EXPECT_TRUE(f.TrayIcon1->Visible());
        EXPECT_FALSE(f.isVisible());
        EXPECT_FALSE(Shared().windowShown);
        EXPECT_TRUE(f.N8->isVisible());
    }
    // Control is with the data window, which stands in for the tray.
    static void ControlIsWithTheDataWindow(TForm1& f) {
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(Shared().windowShown);
        EXPECT_FALSE(f.N8->isVisible());
    }
};

// The dialogs of the tray menu and each way out of them.
struct TrayDialog {
    const char* name;
    std::function<void(TForm1&)> open;
    std::function<void()> close;
};

const TrayDialog kTrayDialogs[] = {
    {"options, OK", [](TForm1& f) { f.N2->trigger(); }, [] { Form2->Buttons[1]->click(); }},
    {"options, キャンセル", [](TForm1& f) { f.N2->trigger(); }, [] { Form2->Buttons[2]->click(); }},
    {"options, closed by the window manager", [](TForm1& f) { f.N2->trigger(); },
     [] { Form2->close(); }},
    {"version, OK",
     [](TForm1& f) {
         f.N51->trigger();
         ASSERT_TRUE(QTest::qWaitFor([] { return AboutBox && AboutBox->isVisible(); }, 2000));
     },
     [] {
         QPointer<TAboutBox> box(AboutBox);
         box->OKButton->click();
         WaitUntilFreed(box);
     }},
    {"version, closed by the window manager",
     [](TForm1& f) {
         f.N51->trigger();
         ASSERT_TRUE(QTest::qWaitFor([] { return AboutBox && AboutBox->isVisible(); }, 2000));
     },
     [] {
         QPointer<TAboutBox> box(AboutBox);
         box->close();
         WaitUntilFreed(box);
     }},
};

// Opened from the tray, which then goes for good: the dialog stays up alone, and when it is
// done the data window comes up in the tray's place; when an area comes again, the icon goes
// into it and the window that stood in goes.
TEST_F(TrayDialogsTest, ADialogFromATrayThatGoesForGoodEndsInTheDataWindow) {
    for (const Kind kind : kKinds) {
        for (const TrayDialog& dialog : kTrayDialogs) {
            SCOPED_TRACE(std::string(dialog.name) + (kind == Kind::XEmbed ? " XEmbed" : " D-Bus"));
            TForm1& f = ResidentInTray(kind);
            dialog.open(f);
            TrayGoesForGood(f);
            EXPECT_FALSE(f.isVisible());  // the dialog is what the user sees
            dialog.close();
            ControlIsWithTheDataWindow(f);
            TrayComesBack(f, kind);
            ControlIsWithTheTray(f);
            form.reset();
        }
    }
}

// Gone only within the grace (a panel that restarts): control goes back to the tray.
TEST_F(TrayDialogsTest, ADialogFromATrayThatComesBackInTimeEndsInTheTray) {
    for (const Kind kind : kKinds) {
        for (const TrayDialog& dialog : kTrayDialogs) {
            SCOPED_TRACE(std::string(dialog.name) + (kind == Kind::XEmbed ? " XEmbed" : " D-Bus"));
            TForm1& f = ResidentInTray(kind, 10000);
            dialog.open(f);
            emit f.TrayWatch->TrayGone();
            TrayComesBack(f, kind);
            dialog.close();
            ControlIsWithTheTray(f);
            form.reset();
        }
    }
}

// The reverse: the options dialog opened from the data window that stands in for the tray (one
// that went for good, or none since the start); an area comes while it is up. Its way out
// returns control to the tray, not to the window that only stood in for it.
TEST_F(TrayDialogsTest, TheStandInsDialogEndsInATrayThatCameMeanwhile) {
    for (const Kind kind : kKinds) {
        for (const bool trayAtStart : {true, false}) {
            SCOPED_TRACE(std::string(trayAtStart ? "gone" : "none at the start") +
                         (kind == Kind::XEmbed ? " XEmbed" : " D-Bus"));
            TForm1* started = nullptr;
            if (trayAtStart) {
                started = &ResidentInTray(kind);
                TrayGoesForGood(*started);
            } else {
                ResetShared();
                ResidentWithoutTrayAndSchedule();
                started = &Create();
                FinishCheck();
            }
            TForm1& f = *started;
            ControlIsWithTheDataWindow(f);
            f.ToolButton4Click();
            ASSERT_NE(Form2, nullptr);
            EXPECT_FALSE(f.isVisible());
            TrayComesBack(f, kind);
            EXPECT_FALSE(f.isVisible());  // the dialog is still up
            Form2->Buttons[2]->click();   // キャンセル
            ControlIsWithTheTray(f);
            form.reset();
        }
    }
    // Without an area by the time it is done, the window stands in again.
    TForm1& f = ResidentInTray(Kind::XEmbed);
    TrayGoesForGood(f);
    f.ToolButton4Click();
    TrayComesBack(f, Kind::XEmbed);
    TrayGoesForGood(f);
    Form2->Buttons[2]->click();
    ControlIsWithTheDataWindow(f);
}

// A box that the check cycle shows while the tray goes for good. The box takes nothing from the
// tray, so the data window stands in as soon as the grace is over, and stays when the box is
// done; an area that comes takes the icon back.
TEST_F(TrayDialogsTest, ACheckCycleBoxWhileTheTrayGoesForGood) {
    for (const Kind kind : kKinds) {
        SCOPED_TRACE(kind == Kind::XEmbed ? "XEmbed" : "D-Bus");
        TForm1& f = ResidentInTray(kind);
        bool windowWhileTheBoxWasUp = false;
        MessageBox::SetAnswerer([&](const MessageBox::Request&) {
            TrayGoesForGood(f);
            windowWhileTheBoxWasUp = f.isVisible();
            return MessageBox::AnswerOk;
        });
        f.ShowNotice(5, 0);  // Carvelle's data file failed
        EXPECT_TRUE(windowWhileTheBoxWasUp);
        ControlIsWithTheDataWindow(f);
        TrayComesBack(f, kind);
        ControlIsWithTheTray(f);
        form.reset();
    }
}

}  // namespace
}  // namespace tivoran
