// TForm2 headless: what it shows of the running settings, the enable rules from a few starting
// settings, the install test of the sister options, and how each way out gives the data window
// or the tray menu's entries back.
#include "pallimo/window/option_form.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <optional>
#include <stdexcept>

#include "pallimo/window/check_sister.h"
#include "pallimo/window/settings.h"
#include "pallimo/window/tests/fake_registry.h"
#include "platform/qt/message_box.h"
#include "platform/registry.h"
#include "testing/test_profile.h"

namespace tivoran {
namespace {

using platform::MessageBox;
using window::testing::FakeRegistry;

// Fixture that builds the running settings from first-run values with the test's `stored` pairs
// laid over them, then opens a TForm2 whose every effect on its surroundings (registry writes,
// message boxes, sister install tests, launches, giving back the data window or tray menu) is
// recorded in fields that the tests inspect afterwards.
class OptionFormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Every message box is captured instead of shown and answered with `answer`, so a test can
        // set AnswerYes before a click that asks about a restart and later check the text, caption
        // and buttons in `boxes`.
        MessageBox::SetAnswerer([this](const MessageBox::Request& r) {
            boxes.push_back(r);
            return answer;
        });
        FakeRegistry firstRun;
        window::WriteFirstRunValues(firstRun.Access(), dir.dir());
        // The test's pairs are set after the first-run values, so they override them; for example
        // {"mod","1"} makes the settings start resident.
        for (const auto& [name, value] : stored) firstRun.Set(name, value);
        // The callback answers every install query during loading with true, so options stored as
        // on load as on; whether the program is still installed is tested again when the form
        // opens.
        window::LoadRunningSettings(settings, firstRun.Access(), osLevel, dir.dir(),
                                    [](int) { return true; });
        // Default: the options were opened from the data window, so closing gives the data window
        // back; Open keeps whatever value a test set before calling it.
        OptionsHidMainWindow = true;
    }
    void TearDown() override {
        // After OK the form may already be freed by a deferred delete; the QPointer is then null
        // and deleting null does nothing.
        delete form.data();
        MessageBox::ClearTestAnswers();
        OptionsHidMainWindow = false;
    }

    window::OptionsEnvironment Environment() {
        window::OptionsEnvironment env;
        env.settings = &settings;
        env.restartRequested = &restartRequested;
        env.osLevel = osLevel;
        // Writes are recorded in order; failWrites throws a plain runtime_error and hiveError
        // throws a copy of the stored RegistryError, letting tests check how the form reports each
        // kind of failure.
        env.write = [this](const std::string& name, const std::string& value) {
            if (failWrites) throw std::runtime_error("hive cannot be written");
            if (hiveError) throw *hiveError;
            writes.emplace_back(name, value);
        };
        env.setStartupEntry = [](bool) {};
        env.startupEntryExists = [] { return true; };
        env.fileExists = [](const std::string&) { return false; };
        env.applyToolbarOptions = [] {};
        // The real install test over the sisters' registry values; none is installed.
        env.checkSisterProgram = [this](int k, bool showMessage) {
            // Each tested program number is recorded in order, so tests can check which check box
            // tests which program and that unticking tests none.
            sisterTests.push_back(k);
            window::SisterCheckServices services;
            services.read = sisterRegistry.Access().read;
            services.fileExists = [](const std::string&) { return false; };
            services.showMessage = [](const std::string& text) {
                // The message goes through MessageBox, so it lands in `boxes` with the sister
                // caption.
                MessageBox::Show(text, window::kSisterMessageCaption, MessageBox::Ok);
            };
            services.launch = [](const std::string&) {};
            return window::CheckSisterProgram(k, showMessage, services);
        };
        env.launchTarget = [this](int kind, const std::string& p) {
            launches.emplace_back(kind, p);
            return true;
        };
        // The flag says whether opening the options hid the data window: true counts a re-show of
        // it, false records that the tray menu's entries were given back.
        env.giveBack = [this](bool hidDataWindow) {
            if (hidDataWindow)
                ++dataWindowShown;
            else
                trayMenu.push_back(true);
        };
        env.closeDataWindow = [this] { ++dataWindowClosed; };
        env.chooseSoundFile = [this](QWidget*) { return chosenFile; };
        return env;
    }
    TForm2& Open() {
        // Settings as a test wants them; the opener's flag as the test set it.
        const bool hid = OptionsHidMainWindow;
        // SetUp runs again so the settings reflect `stored` as the test changed it after the
        // fixture's own SetUp; it resets OptionsHidMainWindow to true, hence the save and restore
        // around it.
        SetUp();
        OptionsHidMainWindow = hid;
        // Open assigns a new form without freeing the previous one, so tests that open twice
        // delete `form` first.
        form = new TForm2(Environment());
        // The global points at the new form; once the form is freed it must read nullptr again, as
        // the OK test checks.
        Form2 = form;
        return *form;
    }
    // True only when every widget is enabled; an empty list gives true.
    bool Enabled(std::initializer_list<QWidget*> widgets) {
        for (QWidget* w : widgets)
            if (!w->isEnabled()) return false;
        return true;
    }
    // True only when no widget is enabled; an empty list gives true.
    bool Disabled(std::initializer_list<QWidget*> widgets) {
        for (QWidget* w : widgets)
            if (w->isEnabled()) return false;
        return true;
    }
    static void Choose(QComboBox* combo, int index) {
        // The user's choice, by keyboard: programmatic index changes run no handler.
        while (combo->currentIndex() < index) QTest::keyClick(combo, Qt::Key_Down);
        while (combo->currentIndex() > index) QTest::keyClick(combo, Qt::Key_Up);
    }

    // Temporary folder used as the program folder; its path is joined to file names directly, as
    // in dir.dir() + "pallimo.wav".
    tivoran::testing::TempDir dir;
    // Name and value pairs laid over the first-run values on the next SetUp or Open.
    std::vector<std::pair<std::string, std::string>> stored;
    // Level 5 gives the eight-page layout without the Brisolde page; level 3 gives all nine pages.
    int osLevel = 5;
    RunningSettings settings;
    // Set by the form when the user accepts a restart.
    std::atomic<bool> restartRequested{false};
    FakeRegistry sisterRegistry;
    std::vector<std::pair<std::string, std::string>> writes;
    bool failWrites = false;
    // When set, each write throws this error instead of recording.
    std::optional<platform::RegistryError> hiveError;
    std::vector<int> sisterTests;
    std::vector<std::pair<int, std::string>> launches;
    std::vector<bool> trayMenu;
    int dataWindowShown = 0, dataWindowClosed = 0;
    // Empty means the user cancelled the file chooser.
    std::optional<std::string> chosenFile;
    std::vector<MessageBox::Request> boxes;
    MessageBox::Answer answer = MessageBox::AnswerOk;
    // Becomes null when the form is deleted, so tests can tell whether it was freed.
    QPointer<TForm2> form;
};

// Checks the designed size, texts and combo items, that the first-run values show in the controls,
// and that opening shows no message box and tests no sister program.
TEST_F(OptionFormTest, DesignedFormAndFirstRunValues) {
    TForm2& f = Open();
    EXPECT_EQ(f.windowTitle(), "オプション設定");
    EXPECT_EQ(f.size(), QSize(544, 331));
    EXPECT_EQ(f.PageControl1->currentIndex(), 0);
    EXPECT_EQ(f.PageControl1->geometry(), QRect(9, 8, 528, 267));
    EXPECT_TRUE(f.Buttons[1]->isDefault());
    EXPECT_FALSE(f.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(f.CheckBoxes[19]->text(), "DATA更新時にCarvelleを起動する");
    EXPECT_EQ(f.CheckBoxes[36]->text(),
              "DATA更新時にDembreyを当選番号チェックモードで起動＆実行する");
    EXPECT_EQ(f.ComboBoxes[4]->count(), 12);
    EXPECT_EQ(f.ComboBoxes[4]->itemText(11), "55");
    EXPECT_EQ(f.ComboBoxes[7]->itemText(2), "３秒後");
    // First-run values: in1 5, in2 3, 19:00 to 21:00, kid 2, port "0" empty.
    EXPECT_EQ(f.ComboBoxes[1]->currentText(), "60分");
    EXPECT_EQ(f.ComboBoxes[2]->currentText(), "５分");
    EXPECT_EQ(f.ComboBoxes[3]->currentText(), "19");
    EXPECT_EQ(f.ComboBoxes[5]->currentText(), "21");
    EXPECT_EQ(f.ComboBoxes[7]->currentText(), "３秒後");
    EXPECT_EQ(f.Edit1->text().toStdString(), dir.dir() + "pallimo.wav");
    EXPECT_EQ(f.Edit3->text(), "");
    EXPECT_TRUE(f.CheckBoxes[3]->isChecked());
    EXPECT_TRUE(f.CheckBoxes[8]->isChecked());
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(sisterTests.empty());
}

TEST_F(OptionFormTest, PagesByWindowsVersion) {
    TForm2& vista = Open();
    ASSERT_EQ(vista.PageControl1->count(), 8);  // no Brisolde page
    EXPECT_EQ(vista.PageControl1->tabText(5), "Ferrowind");
    EXPECT_EQ(vista.PageControl1->tabText(6), "Quastrel");
    EXPECT_TRUE(vista.CheckBoxes[15]->isHidden());
    // Freed before the next Open replaces `form`, which would otherwise leave it alive.
    delete form.data();

    osLevel = 3;
    TForm2& xp = Open();
    const QStringList expected = {"全般",      "ﾁｪｯｸ方法", "通信",     "DATA画面", "Carvelle",
                                  "Ferrowind", "Brisolde", "Quastrel", "Dembrey"};
    QStringList tabs;
    for (int i = 0; i < xp.PageControl1->count(); ++i) tabs << xp.PageControl1->tabText(i);
    EXPECT_EQ(tabs, expected);
    EXPECT_FALSE(xp.CheckBoxes[15]->isHidden());
}

// Resident with the specific interval at index 0: the interval combos stay on while the
// time-window combos 3 to 6 and their labels are off until combo 2 leaves index 0.
TEST_F(OptionFormTest, ScheduleRulesWhenResident) {
    stored = {{"mod", "1"}, {"in2", "0"}};
    TForm2& f = Open();
    auto* const* c = f.ComboBoxes.data();
    auto* const* l = f.Labels.data();
    EXPECT_TRUE(Enabled({c[1], c[2], c[7], l[2], l[7], l[20]}));
    EXPECT_TRUE(Disabled({c[3], c[4], c[5], c[6], l[3], l[4], l[5], l[6]}));
    // The program setting an index runs no rule; the user's choice does.
    f.ComboBoxes[2]->setCurrentIndex(3);
    // Index 3 set by code leaves the window combos off, since no handler ran.
    EXPECT_TRUE(Disabled({c[3], c[6]}));
    Choose(f.ComboBoxes[2], 1);
    EXPECT_TRUE(Enabled({c[3], c[4], c[5], c[6], l[3], l[4], l[5], l[6]}));
    Choose(f.ComboBoxes[2], 0);
    EXPECT_TRUE(Disabled({c[3], c[4], c[5], c[6], l[3], l[4], l[5], l[6]}));
}

// Not resident: every schedule combo and label is off; ticking check box 5 by mouse turns them all
// on.
TEST_F(OptionFormTest, ScheduleRulesWhenNotResident) {
    stored = {{"mod", "0"}, {"in2", "3"}};
    TForm2& f = Open();
    auto* const* c = f.ComboBoxes.data();
    auto* const* l = f.Labels.data();
    EXPECT_TRUE(Disabled(
        {c[1], c[2], c[3], c[4], c[5], c[6], c[7], l[2], l[3], l[4], l[5], l[6], l[7], l[20]}));
    QTest::mouseClick(f.CheckBoxes[5], Qt::LeftButton);
    EXPECT_TRUE(Enabled(
        {c[1], c[2], c[3], c[4], c[5], c[6], c[7], l[2], l[3], l[4], l[5], l[6], l[7], l[20]}));
    // Unlike a combo's index, a check change made by code does run the rule and turns the controls
    // off again.
    f.CheckBoxes[5]->setChecked(false);
    EXPECT_TRUE(Disabled({c[1], c[2], c[3], c[7], l[2], l[20]}));
}

// The sound box drives the sound path, its label and the chooser button; the system-settings box 6
// and the proxy box 7 drive the proxy fields.
TEST_F(OptionFormTest, SoundAndConnectionRules) {
    stored = {{"snd", "1"}};
    TForm2& f = Open();
    EXPECT_TRUE(Enabled({f.Labels[1], f.Edit1, f.Buttons[5]}));
    // "ldf" 1 with "lpx" 0: the proxy box and its fields are off.
    EXPECT_FALSE(f.CheckBoxes[7]->isChecked());
    EXPECT_TRUE(Disabled({f.CheckBoxes[7], f.Labels[8], f.Labels[9], f.Edit2, f.Edit3}));
    f.CheckBoxes[6]->setChecked(false);
    EXPECT_TRUE(f.CheckBoxes[7]->isEnabled());
    EXPECT_TRUE(Disabled({f.Labels[8], f.Labels[9], f.Edit2, f.Edit3}));
    f.CheckBoxes[7]->setChecked(true);
    EXPECT_TRUE(Enabled({f.Labels[8], f.Labels[9], f.Edit2, f.Edit3}));
    // The system's settings again: the proxy box is unchecked and everything is off.
    f.CheckBoxes[6]->setChecked(true);
    EXPECT_FALSE(f.CheckBoxes[7]->isChecked());
    EXPECT_TRUE(Disabled({f.CheckBoxes[7], f.Labels[8], f.Labels[9], f.Edit2, f.Edit3}));
    f.CheckBoxes[4]->setChecked(false);
    EXPECT_TRUE(Disabled({f.Labels[1], f.Edit1, f.Buttons[5]}));
    delete form.data();

    // A second form with direct connection and a proxy stored shows the proxy fields on and filled
    // with the stored host and port.
    stored = {{"ldf", "0"}, {"lpx", "1"}, {"lpa", "proxy.local"}, {"lpp", "3128"}};
    TForm2& proxy = Open();
    EXPECT_TRUE(Enabled({proxy.CheckBoxes[7], proxy.Edit2, proxy.Edit3, proxy.Labels[9]}));
    EXPECT_EQ(proxy.Edit3->text(), "3128");
    EXPECT_EQ(proxy.Edit2->text(), "proxy.local");
}

// A mouse click runs the real install test for program 4; as nothing is installed the box is
// unticked again and exactly one message box is shown.
TEST_F(OptionFormTest, SisterOptionOfAProgramThatIsNotInstalledUnticks) {
    TForm2& f = Open();
    QTest::mouseClick(f.CheckBoxes[19], Qt::LeftButton);  // Carvelle, start after new data
    EXPECT_FALSE(f.CheckBoxes[19]->isChecked());
    EXPECT_EQ(sisterTests, std::vector<int>{4});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Carvelleはインストールされていません");
    EXPECT_EQ(boxes[0].caption, "この機能は使用できません");
    // Each page tests its own program.
    sisterTests.clear();
    for (int n : {22, 26, 30, 34}) f.CheckBoxes[n]->setChecked(true);
    // Boxes 22, 26, 30 and 34 test programs 3, 1, 2 and 5 in that order.
    EXPECT_EQ(sisterTests, (std::vector<int>{3, 1, 2, 5}));

    // Installed: the box stays ticked; unticking tests nothing.
    const std::string carvelle = dir.dir() + "carvelle";
    sisterRegistry.Set("dat", "1", "CARVELLE");
    sisterRegistry.Set("dir", carvelle, "CARVELLE");
    auto env = Environment();
    // The replaced test reports only program 4 as installed, so ticking box 20 keeps it ticked.
    env.checkSisterProgram = [this](int k, bool) {
        sisterTests.push_back(k);
        return k == 4;
    };
    delete form.data();
    form = new TForm2(env);
    sisterTests.clear();
    form->CheckBoxes[20]->setChecked(true);
    EXPECT_TRUE(form->CheckBoxes[20]->isChecked());
    form->CheckBoxes[20]->setChecked(false);
    // Only the tick tested program 4; the untick added nothing.
    EXPECT_EQ(sisterTests, std::vector<int>{4});
}

TEST_F(OptionFormTest, SisterOptionSetForAProgramRemovedSinceTheStart) {
    // LoadSettings found Dembrey installed; it has gone since.
    stored = {{"dm1", "1"}};
    TForm2& f = Open();
    EXPECT_FALSE(f.CheckBoxes[35]->isChecked());
    EXPECT_EQ(sisterTests, std::vector<int>{5});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Dembreyはインストールされていません");
    // Saving stores the unticked box.
    f.Button3Click();
    // The unticked box differs from the running value, so it is the only write.
    EXPECT_EQ(writes, (std::vector<std::pair<std::string, std::string>>{{"dm1", "0"}}));
}

// OK writes only the changed option, updates the running settings, shows the data window again
// because the options hid it, and frees the form by a deferred delete.
TEST_F(OptionFormTest, OkSavesAndBringsTheDataWindowBack) {
    TForm2& f = Open();
    f.CheckBoxes[2]->setChecked(true);
    QTest::mouseClick(f.Buttons[1], Qt::LeftButton);
    EXPECT_EQ(writes, (std::vector<std::pair<std::string, std::string>>{{"dkg", "1"}}));
    EXPECT_TRUE(settings.dkg);
    EXPECT_EQ(dataWindowShown, 1);
    EXPECT_TRUE(trayMenu.empty());
    // Runs pending events; the explicit DeferredDelete dispatch then deletes the form so the
    // QPointer and Form2 both read null.
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());  // closed and freed
    EXPECT_EQ(Form2, nullptr);
}

// Apply writes and keeps the dialog open; the later Cancel drops the unapplied untick of box 3, so
// msg stays true and only "dkg" is written, then the tray menu is given back.
TEST_F(OptionFormTest, CancelAfterApplyKeepsTheAppliedValues) {
    OptionsHidMainWindow = false;  // opened from the tray
    TForm2& f = Open();
    f.show();
    f.CheckBoxes[2]->setChecked(true);
    QTest::mouseClick(f.Buttons[3], Qt::LeftButton);  // 適用
    EXPECT_TRUE(f.isVisible());                       // the dialog stays open
    f.CheckBoxes[3]->setChecked(false);
    QTest::mouseClick(f.Buttons[2], Qt::LeftButton);  // キャンセル
    EXPECT_EQ(writes, (std::vector<std::pair<std::string, std::string>>{{"dkg", "1"}}));
    EXPECT_TRUE(settings.msg);
    EXPECT_EQ(trayMenu, std::vector<bool>{true});
    EXPECT_EQ(dataWindowShown, 0);
}

// Escape cancels: the ticked box is not written and the data window comes back; a second form
// opened from the tray and closed by the window manager gives the tray menu back and hides.
TEST_F(OptionFormTest, EscapeAndTheWindowManagerCloseActAsCancel) {
    TForm2& f = Open();
    f.show();
    f.CheckBoxes[2]->setChecked(true);
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_EQ(dataWindowShown, 1);
    EXPECT_TRUE(writes.empty());

    OptionsHidMainWindow = false;
    TForm2& g = Open();
    g.show();
    g.close();  // as a desktop closes a window
    EXPECT_EQ(trayMenu, std::vector<bool>{true});
    EXPECT_FALSE(g.isVisible());
}

// With no version dialog the button is hidden and its handler leaves the form enabled; with one
// the button shows, a click opens it once and disables the form.
TEST_F(OptionFormTest, VersionButtonWaitsForItsDialog) {
    TForm2& f = Open();
    EXPECT_FALSE(f.Buttons[6]->isVisibleTo(&f));
    f.Button6Click();
    EXPECT_TRUE(f.isEnabled());
    delete form.data();

    int opened = 0;
    auto env = Environment();
    env.openVersionDialog = [&] { ++opened; };
    form = new TForm2(env);
    EXPECT_TRUE(form->Buttons[6]->isVisibleTo(form));
    EXPECT_EQ(form->Buttons[6]->text(), "バージョン情報");
    form->show();
    QTest::mouseClick(form->Buttons[6], Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(form->isEnabled());
    // While the version dialog holds it, a close from outside does nothing.
    form->close();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(dataWindowShown, 0);
}

// The help button launches kind 10 with an empty path; the chooser keeps the field when cancelled
// and takes the chosen path otherwise.
TEST_F(OptionFormTest, HelpAndSoundFileChooser) {
    stored = {{"snd", "1"}};
    TForm2& f = Open();
    QTest::mouseClick(f.Buttons[4], Qt::LeftButton);
    EXPECT_EQ(launches, (std::vector<std::pair<int, std::string>>{{10, ""}}));
    const QString before = f.Edit1->text();
    chosenFile.reset();  // the user cancels
    QTest::mouseClick(f.Buttons[5], Qt::LeftButton);
    EXPECT_EQ(f.Edit1->text(), before);
    chosenFile = "/media/sounds/chime.wav";
    QTest::mouseClick(f.Buttons[5], Qt::LeftButton);
    EXPECT_EQ(f.Edit1->text(), "/media/sounds/chime.wav");
    // Checked only when saved: it does not exist, so the stored path comes back.
    f.Button3Click();
    EXPECT_EQ(f.Edit1->text(), before);
    // fileExists always answers false here, so the chosen file is refused on save: nothing is
    // written and the field shows the stored path again.
    EXPECT_TRUE(writes.empty());
}

// With 8080 stored, "80a" is refused and the field shows 8080 again; a blank field stores "0"; "x"
// is then refused again and, with "0" stored, leaves the field empty, so the one write is lpp 0.
TEST_F(OptionFormTest, RefusedPortShowsTheStoredOneAgain) {
    stored = {{"ldf", "0"}, {"lpx", "1"}, {"lpp", "8080"}};
    TForm2& f = Open();
    f.Edit3->setText("80a");
    f.Button3Click();
    EXPECT_EQ(f.Edit3->text(), "8080");
    f.Edit3->setText(" ");
    f.Button3Click();
    EXPECT_EQ(writes, (std::vector<std::pair<std::string, std::string>>{{"lpp", "0"}}));
    f.Edit3->setText("x");
    f.Button3Click();
    EXPECT_EQ(f.Edit3->text(), "");
}

// With residency ticked and Yes answered, OK asks once, requests the restart and closes the data
// window instead of showing it; the running residency stays off.
TEST_F(OptionFormTest, RestartAcceptedOnOk) {
    TForm2& f = Open();
    f.CheckBoxes[5]->setChecked(true);
    answer = MessageBox::AnswerYes;
    f.Button1Click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(
        boxes[0].text,
        "オプション設定を有効にするには再起動する必要があります\n今すぐTivoranを再起動しますか？");
    EXPECT_EQ(boxes[0].caption, "Tivoran");
    EXPECT_EQ(boxes[0].buttons, MessageBox::YesNo);
    EXPECT_TRUE(restartRequested);
    EXPECT_EQ(dataWindowClosed, 1);
    EXPECT_EQ(dataWindowShown, 0);  // the program ends: the data window stays hidden
    EXPECT_FALSE(settings.mod);
}

// The exception's text is shown as is, the dialog stays open and the data window is not given
// back.
TEST_F(OptionFormTest, AFailedSaveIsShownAndOkKeepsTheDialog) {
    TForm2& f = Open();
    f.show();
    f.CheckBoxes[2]->setChecked(true);
    failWrites = true;
    f.Button1Click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "hive cannot be written");
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(dataWindowShown, 0);
}

// The registry's own error texts are English: the user is told in the program's words.
TEST_F(OptionFormTest, ASaveThatFindsTheHiveLockedSaysSoInJapanese) {
    TForm2& f = Open();
    f.show();
    f.CheckBoxes[2]->setChecked(true);
    // Only the path from the error reaches the message; its English text is replaced by the
    // program's own wording.
    hiveError.emplace(platform::RegistryError::Cause::Locked, "/home/u/user.reg",
                      "registry hive /home/u/user.reg: stays locked by another program");
    f.Button1Click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "設定ファイルが他のプログラムに使用されています\n/home/u/user.reg\n\n"
              "そのプログラムを終了するか、しばらく待ってから、もう一度お試しください。");
    EXPECT_EQ(boxes[0].caption, "Tivoran");
    EXPECT_TRUE(f.isVisible());
}

}  // namespace
}  // namespace tivoran
