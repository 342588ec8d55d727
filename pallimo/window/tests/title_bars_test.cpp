// pallimo's windows as the window manager sees them: the buttons each title bar asks for, and
// the window manager's own close (Alt+F4) of the data window, which is its close box. Closing
// the options dialog and the version dialog that way is tested with them (as キャンセル, as OK).
#include <gtest/gtest.h>

#include <QAction>
#include <QWindow>

#include "pallimo/check/shared_state.h"
#include "pallimo/window/about_box.h"
#include "pallimo/window/option_form.h"
#include "pallimo/window/pallimo_form.h"
#include "pallimo/window/tests/form_fixture.h"
#include "testing/title_bar_expectations.h"

namespace tivoran {
namespace {

using window::testing::FormTest;

class TitleBarsTest : public FormTest {
  protected:
    void TearDown() override {
        delete AboutBox;
        delete Form2;
        FormTest::TearDown();
    }
};

TEST_F(TitleBarsTest, EachWindowAsksForItsOwnButtons) {
    TForm1& f = Create();
    FinishCheck();
    f.ToolButton4Click();  // the options dialog
    ASSERT_NE(Form2, nullptr);
    Form2->Button6Click();  // and over it the version dialog
    ASSERT_NE(AboutBox, nullptr);
    // window, kind, system menu, minimise box, close box
    tivoran::testing::ExpectTitleBars({
        {"data window", &f, Qt::Window, true, true, true},
        {"options dialog", Form2, Qt::Dialog},
        {"version dialog", AboutBox, Qt::Tool},
    });
}

// The close that the window manager delivers, as a close box's or Alt+F4's.
bool CloseFromTheWindowManager(QWidget& window) {
    return window.windowHandle() && window.windowHandle()->close();
}

TEST_F(TitleBarsTest, WindowManagerCloseOfTheDataWindowIsItsCloseBox) {
    // Resident with a tray: the window goes to the tray and the program runs on.
    registry.Set("win", "0");
    registry.Set("mod", "1");
    TForm1& resident = Create();
    FinishCheck();
    resident.N1Click();
    ASSERT_TRUE(resident.isVisible());
    EXPECT_FALSE(CloseFromTheWindowManager(resident));
    EXPECT_FALSE(resident.isVisible());
    EXPECT_FALSE(Shared().windowShown);
    EXPECT_TRUE(resident.N8->isVisible());
    EXPECT_TRUE(resident.TrayIcon1->Visible());
    EXPECT_TRUE(boxes.empty());

    // Not resident: the program ends at once, keeping the window's new place.
    form.reset();
    ResetShared();
    registry.Set("mod", "0");
    TForm1& single = Create();
    FinishCheck();
    ASSERT_TRUE(single.isVisible());
    single.move(single.StartLeft() + 30, single.StartTop());
    EXPECT_TRUE(CloseFromTheWindowManager(single));
    EXPECT_FALSE(single.isVisible());
    EXPECT_EQ(registry.Get("pox"), std::to_string(single.StartLeft() + 30));
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace tivoran
