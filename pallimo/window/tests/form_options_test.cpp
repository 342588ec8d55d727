// The options dialog opened from the data window and from the tray: what it hides while it is
// up, what comes back, the start entry behind "win" and the restart.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "pallimo/check/shared_state.h"
#include "pallimo/window/option_form.h"
#include "pallimo/window/pallimo_form.h"
#include "pallimo/window/tests/form_fixture.h"
#include "platform/autostart.h"
#include "testing/test_profile.h"

namespace tivoran {
namespace {

using platform::MessageBox;
using window::testing::FormTest;

class FormOptionsTest : public FormTest {
  protected:
    void TearDown() override {
        delete Form2;
        Shared().restartRequested = false;
        FormTest::TearDown();
    }
};

TEST_F(FormOptionsTest, FromTheDataWindowAndBack) {
    TForm1& f = Create();
    FinishCheck();
    EXPECT_TRUE(f.ToolButtons[4]->isVisibleTo(&f));
    QTest::mouseClick(f.ToolButtons[4], Qt::LeftButton);
    ASSERT_NE(Form2, nullptr);
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(OptionsHidMainWindow);
    // A second request brings the open dialog forward instead of opening another.
    TForm2* open = Form2;
    f.ToolButton4Click();
    EXPECT_EQ(Form2, open);
    QTest::mouseClick(Form2->Buttons[2], Qt::LeftButton);  // キャンセル
    EXPECT_TRUE(f.isVisible());
}

TEST_F(FormOptionsTest, FromTheTrayAndBack) {
    registry.Set("win", "0");
    registry.Set("mod", "1");
    TForm1& f = Create();
    FinishCheck();
    ASSERT_TRUE(f.N2->isVisible());
    f.N2->trigger();
    ASSERT_NE(Form2, nullptr);
    EXPECT_FALSE(OptionsHidMainWindow);
    EXPECT_FALSE(f.N2->isVisible());
    EXPECT_TRUE(Shared().windowShown);
    // A double click on the tray icon while the dialog is up shows no data window.
    f.TrayIcon1DblClick();
    EXPECT_FALSE(f.isVisible());
    Form2->close();  // closed by the desktop: as キャンセル
    EXPECT_TRUE(f.N2->isVisible());
    EXPECT_FALSE(Shared().windowShown);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(FormOptionsTest, StartWithTheSessionWritesAndDeletesTheEntry) {
    TForm1& f = Create();
    FinishCheck();
    const std::string entry = platform::AutostartEntryPath("K-PALLIMO");
    std::filesystem::remove(entry);
    f.ToolButton4Click();
    Form2->CheckBoxes[1]->setChecked(true);
    Form2->Button3Click();  // 適用
    EXPECT_EQ(registry.Get("win"), "1");
    EXPECT_NE(tivoran::testing::ReadFileBytes(entry).find("Exec=\"" + dir.dir() + "app/pallimo\""),
              std::string::npos);
    // Saving again without a change leaves an entry in place alone, and writes a lost one again.
    tivoran::testing::WriteFileBytes(entry, "x");
    Form2->Button3Click();
    EXPECT_EQ(tivoran::testing::ReadFileBytes(entry), "x");
    std::filesystem::remove(entry);
    Form2->Button3Click();
    EXPECT_NE(tivoran::testing::ReadFileBytes(entry).find("Exec="), std::string::npos);
    Form2->CheckBoxes[1]->setChecked(false);
    Form2->Button1Click();  // OK
    EXPECT_EQ(registry.Get("win"), "0");
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_TRUE(f.isVisible());
}

TEST_F(FormOptionsTest, ToolbarOptionsApplyAtOnce) {
    TForm1& f = Create();
    FinishCheck();
    f.ToolButton4Click();
    Form2->CheckBoxes[13]->setChecked(false);  // Carvelle's button
    Form2->Button3Click();
    EXPECT_FALSE(f.ToolButtons[5]->isVisibleTo(&f));
    EXPECT_EQ(registry.Get("cvl"), "0");
}

TEST_F(FormOptionsTest, RestartEndsTheProgramWithTheDialogOpen) {
    registry.Set("win", "0");
    registry.Set("mod", "1");
    TForm1& f = Create();
    FinishCheck();
    f.N2->trigger();
    Form2->CheckBoxes[5]->setChecked(false);
    nextAnswer = MessageBox::AnswerYes;
    Form2->Button3Click();  // 適用: the dialog stays, the program ends
    EXPECT_EQ(registry.Get("mod"), "0");
    EXPECT_TRUE(Shared().restartRequested);
    EXPECT_FALSE(f.TrayIcon1->Visible());  // the final exit ran
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_TRUE(Shared().settings.mod);  // residency stays for the rest of this run
}

}  // namespace
}  // namespace tivoran
