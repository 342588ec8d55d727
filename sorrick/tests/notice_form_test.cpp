/*
 * Runs the notice form end to end against a temporary profile: a written settings file gives the
 * two link addresses, the registry store gives the installed version, and a launch recorder
 * collects the pages the links ask to open. The cases cover every notice code, the arguments that
 * select no window, the version window's lines and links, a held hive lock, the keyboard, and the
 * window manager's close.
 */
#include "sorrick/notice_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QWindow>
#include <chrono>
#include <cstdlib>

#include "platform/process.h"
#include "platform/qt/link_label.h"
#include "platform/qt/tests/program_icon_match.h"
#include "platform/registry.h"
#include "testing/hive_lock.h"
#include "testing/test_profile.h"
#include "testing/title_bar_expectations.h"

namespace tivoran::sorrick {
namespace {

constexpr const char* kProductPage = "http://www.quillmoss.example/tivoran/";
constexpr const char* kMakerHome = "https://www.quillmoss.example:8443/home/index.html";

class SorrickNoticeForm : public ::testing::Test {
  protected:
    // The settings file is named through an environment variable, so the form's settings loading
    // finds these two addresses; each launch request is appended to launches_ for the checks.
    void SetUp() override {
        const auto conf = profile_.root() / "tivoran.conf";
        testing::WriteFileBytes(conf, std::string("ProductPageUrl=") + kProductPage +
                                          "\nMakerHomeUrl=" + kMakerHome + "\n");
        setenv("TIVORAN_CONF", conf.c_str(), 1);
        platform::SetLaunchRecorder([this](const platform::LaunchRecord& record) {
            launches_.push_back(record);
            return true;
        });
    }
    // Clears the recorder and the variable so that no later test inherits them.
    void TearDown() override {
        platform::SetLaunchRecorder(nullptr);
        unsetenv("TIVORAN_CONF");
    }
    // Writes the "now" value under the key the form's registry reader uses, so the version window
    // shows it.
    static void SetInstalledVersion(const std::string& now) {
        platform::RegistryStore().Write("Software\\QuillmossSoft\\K-PALLIMO", "now", now);
    }
    static std::string Text(const QLabel* label) { return label->text().toStdString(); }

    testing::ScopedProfile profile_;
    std::vector<platform::LaunchRecord> launches_;
};

// The detail cases show that a missing or unreadable detail reads as 99, and that a detail given
// to a non-parse notice is ignored.
TEST_F(SorrickNoticeForm, EachNoticeShowsItsTextAndTheTime) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"0"}, "Numbers データが更新されました"},
        {{"1"}, "Numbers3 データが更新されました"},
        {{"2"}, "Numbers4 データが更新されました"},
        {{"3"}, "MiniLOTO データが更新されました"},
        {{"4"}, "LOTO6 データが更新されました"},
        {{"6"}, "ｲﾝﾀｰﾈｯﾄに接続出来ませんでした"},
        {{"7"}, "インターネット接続エラー"},
        {{"8"}, "一括データ不完全"},
        {{"9", "1"}, "Numbers3 HTML解析エラー1"},
        {{"10", "3"}, "Numbers4 HTML解析エラー3"},
        {{"10"}, "Numbers4 HTML解析エラー99"},
        {{"10", "x"}, "Numbers4 HTML解析エラー99"},
        {{"11", "2"}, "MiniLOTO HTML解析エラー2"},
        {{"12", "5"}, "LOTO6 HTML解析エラー5"},
        {{"13"}, "致命的エラー"},
        {{"6", "4"}, "ｲﾝﾀｰﾈｯﾄに接続出来ませんでした"},  // a detail only parse errors show
    };
    // Only the form of the time is checked, because the form reads the clock itself: a two-digit
    // hour from 00 to 23 and a minute from 00 to 59.
    const QRegularExpression timeOfDay(QStringLiteral("^([01][0-9]|2[0-3])時[0-5][0-9]分$"));
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        // The form shows itself in its constructor, so it is visible with no show call; close() at
        // the end hides it before the next case.
        TForm1 form(c.arguments);
        EXPECT_TRUE(form.showsWindow());
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Tivoran"));
        EXPECT_TRUE(platform::testing::IsProgramIcon(form.windowIcon()));
        EXPECT_EQ(Text(form.Label2), c.message);
        EXPECT_TRUE(timeOfDay.match(form.Label4->text()).hasMatch()) << Text(form.Label4);
        EXPECT_EQ(Text(form.Label1), "");
        EXPECT_EQ(Text(form.Label3), "");
        EXPECT_EQ(Text(form.Label5), "");
        // Layout: five 20-pixel lines over the whole width, OK centred below them.
        EXPECT_EQ(form.size(), QSize(269, 152));
        EXPECT_EQ(form.Label2->geometry(), QRect(0, 20, 269, 20));
        EXPECT_EQ(form.Label4->geometry(), QRect(0, 60, 269, 20));
        EXPECT_EQ(form.Button1->geometry(), QRect(99, 112, 72, 25));
        // The text fits its line.
        EXPECT_LE(form.Label2->sizeHint().width(), 269) << c.message;
        form.close();
    }
}

// An empty list, non-numbers, codes without a notice, trailing junk, a number beyond 32 bits and
// an empty string all leave the form hidden, so main returns at once.
TEST_F(SorrickNoticeForm, ArgumentsWithoutAWindowShowNothing) {
    const std::vector<std::vector<std::string>> cases = {{},     {"abc"}, {"15"},          {"-1"},
                                                         {"99"}, {"4x"},  {"99999999999"}, {""}};
    for (const auto& arguments : cases) {
        TForm1 form(arguments);
        EXPECT_FALSE(form.showsWindow()) << ::testing::PrintToString(arguments);
        EXPECT_FALSE(form.isVisible()) << ::testing::PrintToString(arguments);
    }
}

TEST_F(SorrickNoticeForm, VersionWindowShowsInstalledVersionYearAndHost) {
    const std::string year = std::to_string(QDate::currentDate().year());
    SetInstalledVersion("0051");
    // Both version codes give the same window, and the extra detail argument is ignored.
    for (const std::string code : {"5", "14"}) {
        SCOPED_TRACE(code);
        TForm1 form({code, "7"});
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.windowTitle().toStdString(), "バージョン情報");
        EXPECT_TRUE(platform::testing::IsProgramIcon(form.windowIcon()));
        // "0051" reads as 51 and shows with a point before the last digit, as 5.1.
        EXPECT_EQ(Text(form.Label1), "Tivoran Ver5.1");
        EXPECT_EQ(Text(form.Label2), "Copyright (C) " + year + " QuillmossSoft");
        // Label3 shows only the host of the maker's address, without its scheme, port or path.
        EXPECT_EQ(Text(form.Label3), "www.quillmoss.example");
        EXPECT_EQ(Text(form.Label4), "");
        EXPECT_EQ(Text(form.Label5), "");
        EXPECT_EQ(form.Label1->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(form.Label3->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_LE(form.Label1->sizeHint().width(), 269);
        form.close();
    }
}

// Each case gets its own profile so that an earlier "now" cannot carry over; with no value, the
// unknown 9999 shows as 999.9, and "0007" reads as 7, shown as .7.
TEST_F(SorrickNoticeForm, VersionFromNow) {
    struct Case {
        std::optional<std::string> now;
        std::string line;
    } cases[] = {
        {"0007", "Tivoran Ver.7"},
        {std::nullopt, "Tivoran Ver999.9"},
        {"garbage", "Tivoran Ver999.9"},  // still a window, never a hang or crash
    };
    for (const auto& c : cases) {
        testing::ScopedProfile own;
        if (c.now) SetInstalledVersion(*c.now);
        TForm1 form({"5"});
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(Text(form.Label1), c.line);
        form.close();
    }
}

// A program that keeps the hive locked (a sister that hangs): once the wait is over the version
// window reads it as an unreadable hive and shows the unknown version; nothing hangs.
TEST_F(SorrickNoticeForm, VersionWindowBesideAHeldHiveLock) {
    SetInstalledVersion("0051");
    // The lock wait is cut to 20 ms, so the test ends soon after the held lock turns the read into
    // the unknown version.
    const testing::ScopedHiveLockWait wait(std::chrono::milliseconds(20));
    const testing::HeldHiveLock held(platform::RegistryStore::DefaultHivePath());
    ASSERT_TRUE(held.Held());
    TForm1 form({"5"});
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(Text(form.Label1), "Tivoran Ver999.9");
    form.close();
}

// Label1 gets a real press and release so that LinkLabel's own click detection is exercised;
// Label3's slot is called directly, which gives the order product page, then home page.
TEST_F(SorrickNoticeForm, VersionLinksOpenThePagesAndLookLikeLinks) {
    TForm1 form({"14"});
    // A real click on the label, press and release inside it.
    const QPointF inside(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, inside, form.Label1->mapToGlobal(inside),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, inside, form.Label1->mapToGlobal(inside),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(form.Label1, &press);
    QApplication::sendEvent(form.Label1, &release);
    form.Label3Click();
    ASSERT_EQ(launches_.size(), 2u);
    EXPECT_EQ(launches_[0].kind, platform::LaunchRecord::WebPage);
    EXPECT_EQ(launches_[0].target, kProductPage);
    EXPECT_EQ(launches_[1].target, kMakerHome);

    // Label1 stays bold on leave because its base font is bold, and only the underline and colour
    // change; Label3 is never bold.
    form.Label1MouseEnter();
    EXPECT_TRUE(form.Label1->font().bold());
    EXPECT_TRUE(form.Label1->font().underline());
    EXPECT_EQ(form.Label1->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    form.Label1MouseLeave();
    EXPECT_TRUE(form.Label1->font().bold());
    EXPECT_FALSE(form.Label1->font().underline());
    EXPECT_EQ(form.Label1->palette().color(QPalette::WindowText), QColor(Qt::black));
    form.Label3MouseEnter();
    EXPECT_FALSE(form.Label3->font().bold());
    EXPECT_TRUE(form.Label3->font().underline());
    form.Label3MouseLeave();
    EXPECT_FALSE(form.Label3->font().underline());
    form.close();
}

// In a notice the link slots do nothing: there is no launch and no change of font.
TEST_F(SorrickNoticeForm, NoticeLinesAreNoLinks) {
    TForm1 form({"0"});
    const QFont before = form.Label1->font();
    form.Label1MouseEnter();
    form.Label3MouseEnter();
    form.Label1Click();
    form.Label3Click();
    EXPECT_TRUE(launches_.empty());
    EXPECT_EQ(form.Label1->font(), before);
    EXPECT_FALSE(form.Label3->font().underline());
    form.close();
}

// keyPressEvent swallows Escape, so the window stays open; Return reaches the default OK button,
// which closes it.
TEST_F(SorrickNoticeForm, EnterPressesOkEscapeDoesNothing) {
    TForm1 form({"13"});
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&form, &escape);
    EXPECT_TRUE(form.isVisible());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    EXPECT_FALSE(form.isVisible());
}

// Neither window has a system menu or a close box. A close the window manager offers all the
// same (Alt+F4) closes the window as OK does, and with its last window the program ends.
TEST_F(SorrickNoticeForm, TitleBarsAndTheWindowManagersCloseAsOk) {
    // ExpectTitleBars checks each window's title-bar setup; closing through the QWindow handle is
    // the path a window manager's close takes, and it has to hide the window.
    const struct {
        const char* window;
        std::vector<std::string> arguments;
    } cases[] = {{"notice", {"1"}}, {"version window", {"5"}}};
    for (const auto& c : cases) {
        TForm1 form(c.arguments);
        testing::ExpectTitleBars({{c.window, &form, Qt::Window}});
        ASSERT_NE(form.windowHandle(), nullptr);
        EXPECT_TRUE(form.windowHandle()->close());
        EXPECT_FALSE(form.isVisible());
    }
}

}  // namespace
}  // namespace tivoran::sorrick
