/*
 * Checks the About dialog in two layers: first the pure rules (version text, notice line,
 * position, which fades run, and the AboutFade state machine stepped by hand), then the live
 * TAboutBox on Qt's offscreen platform. The live tests open the dialog through OpenAboutBox with
 * an AboutBoxEnvironment whose callbacks count give-backs and record launches, and whose clock,
 * desktop and main window are fixed. Each test then waits for the dialog's deferred deletion and
 * for the global AboutBox to return to null. The last fixture drives the program's two openers,
 * the tray menu and the options dialog, on a real TForm1.
 */
#include "pallimo/window/about_box.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <vector>

#include "pallimo/window/tests/form_fixture.h"
#include "platform/qt/link_label.h"
#include "platform/qt/tests/wait_until.h"

namespace tivoran {
namespace {

using platform::testing::WaitUntil;
using window::AboutFade;
using window::AboutPoint;
using window::AboutRect;
using window::FadePlan;
using State = AboutFade::State;

std::string Text(const QLabel* label) {
    return label->text().toStdString();
}

// Every alpha a fade sets until it stops.
std::vector<int> RunFade(AboutFade& fade) {
    // Step yields an alpha until the fade has nothing left to do, and that first empty result ends
    // the loop; a fade with no steps gives an empty vector.
    std::vector<int> alphas;
    while (const auto alpha = fade.Step()) alphas.push_back(*alpha);
    return alphas;
}

TEST(AboutBoxRules, VersionNumberAndNoticeLine) {
    // The expected texts split the code as tens and units around the point, with nothing before
    // the point for a code under 10: 5 gives ".5".
    const std::pair<int, const char*> versions[] = {{51, "5.1"}, {100, "10.0"}, {5, ".5"}};
    for (const auto& [code, text] : versions) EXPECT_EQ(window::VersionNumberText(code), text);
    EXPECT_EQ(window::AboutNoticeLine(2031), "Copyright (C) QuillmossSoft 2004-2031");
}

TEST(AboutBoxRules, FromTheTrayCentredOnTheDesktopFromTheOptionsOnTheMainWindow) {
    const AboutRect desktop{0, 0, 1280, 1000};
    const AboutRect second{1280, 24, 1920, 1056};  // a desktop that does not start at 0, 0
    struct Case {
        bool fromOptions;
        AboutRect desktop, main;
        AboutPoint expected;
    } cases[] = {
        {false, desktop, {100, 100, 552, 309}, {493, 398}},
        {false, second, {0, 0, 552, 309}, {2093, 450}},
        {true, desktop, {100, 100, 552, 309}, {229, 152}},
        {true, second, {1500, 300, 552, 309}, {1629, 352}},
        // Kept on the desktop: a main window hanging over any edge.
        {true, desktop, {-400, -200, 552, 309}, {0, 0}},
        {true, desktop, {1100, 900, 552, 309}, {986, 796}},
        // A desktop smaller than the dialog: its top-left corner stays reachable.
        {true, {0, 0, 200, 100}, {0, 0, 552, 309}, {0, 0}},
    };
    // The dialog is 294 by 204. From the tray it is centred on the desktop: (1280-294)/2 = 493 and
    // (1000-204)/2 = 398. On the second desktop: 1280+813 = 2093 and 24+426 = 450. From the
    // options it is centred on the main window: 100+(552-294)/2 = 229 and 100+(309-204)/2 = 152,
    // the half rounded down. It is then clamped: 1100+129 = 1229 is pulled back to 1280-294 = 986.
    // On the too-small desktop the left/top clamp wins, so the result is 0, 0.
    for (const Case& c : cases) {
        const AboutPoint at = window::AboutBoxPosition(c.fromOptions, 294, 204, c.desktop, c.main);
        EXPECT_EQ(at, c.expected) << c.fromOptions << " " << c.main.left << "," << c.main.top;
    }
}

TEST(AboutBoxRules, WhichFadesRun) {
    struct Case {
        bool fadeEnabled;
        int osLevel;
        bool fadeIn, fadeOut;
    } cases[] = {{true, 1, true, true},   {true, 3, true, true},    {true, 4, false, true},
                 {true, 99, false, true}, {false, 3, false, false}, {false, 5, false, false}};
    for (const Case& c : cases) {
        const FadePlan plan = window::FadePlanFor(c.fadeEnabled, c.osLevel);
        EXPECT_EQ(plan.fadeIn, c.fadeIn) << c.fadeEnabled << " " << c.osLevel;
        EXPECT_EQ(plan.fadeOut, c.fadeOut) << c.fadeEnabled << " " << c.osLevel;
    }
}

TEST(AboutBoxRules, FadeInAndOutStepByStep) {
    AboutFade fade({true, true});
    EXPECT_EQ(fade.Show(), 0);
    const std::vector<int> in = RunFade(fade);
    ASSERT_EQ(in.size(), 128u);
    // The fade-in rises by 2 from alpha 1 to 255 (2*127+1), which takes 128 steps after Show's
    // starting alpha of 0.
    for (size_t i = 0; i < in.size(); ++i) EXPECT_EQ(in[i], static_cast<int>(2 * i + 1));
    EXPECT_EQ(fade.state(), State::Shown);

    EXPECT_TRUE(fade.BeginClose());
    EXPECT_FALSE(fade.BeginClose());  // a second OK during the fade-out does nothing
    const std::vector<int> out = RunFade(fade);
    ASSERT_EQ(out.size(), 128u);
    // The fade-out mirrors this, from 254 down to 0 (254-2*127), also 128 steps.
    for (size_t n = 0; n < out.size(); ++n) EXPECT_EQ(out[n], static_cast<int>(254 - 2 * n));
    EXPECT_EQ(fade.state(), State::Closed);
    EXPECT_FALSE(fade.BeginClose());
}

TEST(AboutBoxRules, OkDuringTheFadeInStopsItAndFadesOutFromWhereItWas) {
    AboutFade fade({true, true});
    fade.Show();
    for (int i = 0; i < 10; ++i) fade.Step();
    // Ten steps reach 2*9+1 = 19, so the fade-out starts one below the alpha the fade-in stopped
    // at and takes ten steps to reach 0.
    ASSERT_EQ(fade.alpha(), 19);
    EXPECT_TRUE(fade.BeginClose());
    EXPECT_EQ(fade.state(), State::FadingOut);
    const std::vector<int> out = RunFade(fade);
    EXPECT_EQ(out, (std::vector<int>{18, 16, 14, 12, 10, 8, 6, 4, 2, 0}));
    EXPECT_EQ(fade.state(), State::Closed);

    // OK before the first step: straight to transparent and closed.
    AboutFade early({true, true});
    // With no step taken the alpha is still 0, so the fade-out is a single step to 0.
    early.Show();
    EXPECT_TRUE(early.BeginClose());
    EXPECT_EQ(RunFade(early), std::vector<int>{0});
    EXPECT_EQ(early.state(), State::Closed);
}

TEST(AboutBoxRules, WithoutAFadeInOrWithoutAnyFade) {
    AboutFade outOnly({false, true});  // FadeEnabled from OsLevel 4 on
    // Without a fade-in, Show returns full opacity and the dialog is Shown at once, so Step has
    // nothing to do until BeginClose.
    EXPECT_EQ(outOnly.Show(), 255);
    EXPECT_EQ(outOnly.state(), State::Shown);
    EXPECT_FALSE(outOnly.Step());
    EXPECT_TRUE(outOnly.BeginClose());
    EXPECT_EQ(RunFade(outOnly).size(), 128u);
    EXPECT_EQ(outOnly.state(), State::Closed);

    AboutFade none({false, false});
    EXPECT_EQ(none.Show(), 255);
    // With no fade at all, BeginClose goes straight to Closed, and no step follows.
    EXPECT_TRUE(none.BeginClose());
    EXPECT_EQ(none.state(), State::Closed);
    EXPECT_FALSE(none.Step());
}

// The offscreen platform can neither blend nor raise windows and says so at every step of a
// fade; the tests read the dialog's own state instead.
class QuietOffscreenPlatform {
  public:
    // The previous handler is kept in a static member because the filter must be a plain function;
    // the destructor puts it back, so messages reach it again after the test.
    QuietOffscreenPlatform() { previous_ = qInstallMessageHandler(&Filter); }
    ~QuietOffscreenPlatform() { qInstallMessageHandler(previous_); }

  private:
    static void Filter(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        // Only the offscreen plugin's complaints are dropped; every other message is passed to the
        // handler that was installed before.
        if (text.startsWith(QStringLiteral("This plugin does not support"))) return;
        if (previous_) previous_(type, context, text);
    }
    static inline QtMessageHandler previous_ = nullptr;
};

// Presses Enter twice on the dialog as soon as it shows, and notes its fade at each press.
class EnterWhenShown : public QObject {
  public:
    std::vector<State> statesAtPress;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            // The presses are posted, not sent, so they arrive in later turns of the event loop,
            // after the show has finished and while the fade-in runs.
            for (int i = 0; i < 2; ++i)
                QCoreApplication::postEvent(
                    watched, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
        } else if (event->type() == QEvent::KeyPress) {
            // An event filter sees the press before the dialog handles it, so the state recorded
            // is the one the press finds.
            statesAtPress.push_back(static_cast<TAboutBox*>(watched)->fade().state());
        }
        // Returning false lets each press go on to the dialog, so Enter still reaches the default
        // OK button.
        return false;
    }
};

// The dialog as its openers create it, with a fixed clock and a fixed desktop.
class AboutBoxTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // This frees any dialog a test left open and clears the global, so the next test's opener
        // never finds one already there.
        delete AboutBox;
        AboutBox = nullptr;
    }
    QuietOffscreenPlatform quiet_;
    // The tests rely on the default plan to show the dialog at full opacity with no fade steps.
    AboutBoxEnvironment Environment(FadePlan fade = {}) {
        AboutBoxEnvironment env;
        env.fade = fade;
        env.giveBack = [this] {
            ++givenBack;
            // AboutBox is checked first because the give-back may come when the global no longer
            // holds a dialog. The state and opacity are taken at that moment, so the tests can see
            // whether controls came back before or after the fade finished.
            if (AboutBox) stateAtGiveBack = AboutBox->fade().state();
            if (AboutBox) opacityAtGiveBack = AboutBox->windowOpacity();
        };
        env.launch = [this](int kind) { launches.push_back(kind); };
        env.currentYear = [] { return 2031; };
        env.makerHomeUrl = "http://www.quillmoss.example:8080/home/index.html";
        env.desktop = [] { return AboutRect{0, 0, 1280, 1000}; };
        env.mainWindow = [] { return AboutRect{100, 100, 552, 309}; };
        return env;
    }
    TAboutBox& Open(AboutBoxEnvironment env) {
        OpenAboutBox(std::move(env));
        // OpenAboutBox publishes the dialog only through the global AboutBox, which is why the
        // reference is taken from it.
        return *AboutBox;
    }
    static bool Freed(const QPointer<TAboutBox>& box) {
        // deleteLater only queues a DeferredDelete, so that event is delivered here; the QPointer
        // is nulled once the dialog is really destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return box.isNull();
    }

    int givenBack = 0;
    // Hidden and -1 are values a give-back never records, so they show that the callback did not
    // run.
    State stateAtGiveBack = State::Hidden;
    double opacityAtGiveBack = -1;
    std::vector<int> launches;
};

TEST_F(AboutBoxTest, ShowsItsTextsAndComesUpOnItsFirstTick) {
    TAboutBox& box = Open(Environment());
    EXPECT_FALSE(AboutFromOptions);
    EXPECT_EQ(box.windowTitle().toStdString(), "バージョン情報");
    EXPECT_EQ(Text(box.ProductName), "Tivoran");
    EXPECT_EQ(Text(box.Version), "Version");
    EXPECT_EQ(Text(box.Label1), "5.1");
    EXPECT_EQ(Text(box.Copyright), "Copyright (C) QuillmossSoft 2004-2031");
    EXPECT_EQ(Text(box.Comments), "www.quillmoss.example");
    EXPECT_EQ(box.size(), QSize(294, 204));
    EXPECT_FALSE(box.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(box.OKButton->isDefault());
    // Hidden until the opener has returned to the event loop.
    EXPECT_FALSE(box.isVisible());
    ASSERT_TRUE(WaitUntil([&] { return box.isVisible(); }));
    // These are the same numbers as the desktop case of the position rule.
    EXPECT_EQ(box.pos(), QPoint(493, 398));  // centred on the desktop
    EXPECT_EQ(box.windowOpacity(), 1.0);
}

TEST_F(AboutBoxTest, FromTheOptionsCentredOnTheMainWindow) {
    AboutBoxEnvironment env = Environment();
    env.fromOptions = true;
    TAboutBox& box = Open(std::move(env));
    EXPECT_TRUE(AboutFromOptions);
    ASSERT_TRUE(WaitUntil([&] { return box.isVisible(); }));
    EXPECT_EQ(box.pos(), QPoint(229, 152));
}

TEST_F(AboutBoxTest, OkDuringTheFadeInNeverFreesTheDialogUnderTheFade) {
    // By hand: the fade-in is a few steps up when OK comes.
    TAboutBox& box = Open(Environment({true, true}));
    QPointer<TAboutBox> guard(&box);
    // The first tick is driven by hand to start the fade-in at opacity 0; the 20 steps that follow
    // reach alpha 2*19+1 = 39.
    box.Timer1Timer();
    EXPECT_EQ(box.windowOpacity(), 0.0);
    for (int i = 0; i < 20; ++i) box.FadeStep();
    EXPECT_EQ(box.fade().state(), State::FadingIn);
    box.OKButtonClick();
    EXPECT_FALSE(box.OKButton->isEnabled());
    EXPECT_EQ(box.fade().state(), State::FadingOut);
    box.FadeStep();
    // After one fade-out step the opacity must be below 39/255, the point where the fade-in was
    // stopped.
    EXPECT_LT(box.windowOpacity(), 39.0 / 255);  // going down from where the fade-in stopped
    // Controls come back only when the fade-out ends, with the dialog Closed and transparent.
    EXPECT_EQ(givenBack, 0);
    ASSERT_TRUE(WaitUntil([&] { return Freed(guard); }));
    EXPECT_EQ(givenBack, 1);
    EXPECT_EQ(stateAtGiveBack, State::Closed);
    EXPECT_EQ(opacityAtGiveBack, 0.0);
    EXPECT_EQ(AboutBox, nullptr);

    // Through the event loop: Enter, twice, as soon as the dialog shows; the fade-in runs on
    // its own and is still under way when the first press arrives.
    givenBack = 0;
    TAboutBox& second = Open(Environment({true, true}));
    guard = &second;
    EnterWhenShown presser;
    second.installEventFilter(&presser);
    ASSERT_TRUE(WaitUntil([&] { return Freed(guard); }));
    ASSERT_EQ(presser.statesAtPress.size(), 2u);
    EXPECT_EQ(presser.statesAtPress[0], State::FadingIn);
    // The second press finds the fade-out already under way, so the close is not begun twice and
    // only one give-back follows.
    EXPECT_EQ(presser.statesAtPress[1], State::FadingOut);  // OK is disabled by then
    EXPECT_EQ(givenBack, 1);
    EXPECT_EQ(stateAtGiveBack, State::Closed);
}

TEST_F(AboutBoxTest, WithoutFadesOkGivesBackAndFreesAtOnce) {
    TAboutBox& box = Open(Environment());
    QPointer<TAboutBox> guard(&box);
    ASSERT_TRUE(WaitUntil([&] { return box.isVisible(); }));
    box.OKButton->click();
    // With no fade, the give-back happens inside the click itself, while the freeing still waits
    // for the event loop.
    EXPECT_EQ(givenBack, 1);
    ASSERT_TRUE(WaitUntil([&] { return Freed(guard); }));
    EXPECT_EQ(givenBack, 1);
}

TEST_F(AboutBoxTest, OkIsTheOneWayOut) {
    TAboutBox& box = Open(Environment());
    QPointer<TAboutBox> guard(&box);
    ASSERT_TRUE(WaitUntil([&] { return box.isVisible(); }));
    // Escape must not close the dialog: it stays visible and nothing is given back.
    QTest::keyClick(&box, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(givenBack, 0);
    // A close from the window system still gives the opener its controls back.
    box.close();
    ASSERT_TRUE(WaitUntil([&] { return Freed(guard); }));
    EXPECT_EQ(givenBack, 1);
}

TEST_F(AboutBoxTest, LinksOpenTheirPagesAndTheDialogStays) {
    TAboutBox& box = Open(Environment());
    ASSERT_TRUE(WaitUntil([&] { return box.isVisible(); }));
    QTest::mouseClick(box.ProductName, Qt::LeftButton);
    QTest::mouseClick(box.Comments, Qt::LeftButton);
    // The launch kinds are recorded in the order the two labels were clicked, and the dialog stays
    // open afterwards.
    EXPECT_EQ(launches, (std::vector<int>{7, 9}));
    EXPECT_TRUE(box.isVisible());

    const auto look = [](const QLabel* l) {
        return std::tuple(l->palette().color(QPalette::WindowText), l->font().bold(),
                          l->font().underline());
    };
    box.ProductNameMouseEnter();
    // Hovering turns the label navy and underlines it, and leaving turns it black again; the
    // product name keeps its bold through both.
    EXPECT_EQ(look(box.ProductName), std::tuple(QColor(0, 0, 128), true, true));
    box.ProductNameMouseLeave();
    EXPECT_EQ(look(box.ProductName), std::tuple(QColor(Qt::black), true, false));
    box.CommentsMouseEnter();
    EXPECT_EQ(look(box.Comments), std::tuple(QColor(0, 0, 128), false, true));
    box.CommentsMouseLeave();
    EXPECT_EQ(look(box.Comments), std::tuple(QColor(Qt::black), false, false));
}

// The two openers in the program.
class AboutBoxOpenersTest : public window::testing::FormTest {
  protected:
    void TearDown() override {
        delete AboutBox;
        AboutBox = nullptr;
        FormTest::TearDown();
    }
    QuietOffscreenPlatform quiet_;
};

TEST_F(AboutBoxOpenersTest, FromTheTrayMenuItsEntriesComeBackWithOk) {
    // A non-empty "win" means this is not the first run.
    registry.Set("win", "0");
    registry.Set("mod", "1");  // the tray menu is a resident run's
    TForm1& f = Create();
    FinishCheck();
    f.N51->trigger();
    ASSERT_NE(AboutBox, nullptr);
    QPointer<TAboutBox> box(AboutBox);
    EXPECT_FALSE(AboutFromOptions);
    EXPECT_TRUE(Shared().windowShown);
    // While the dialog is open, the window counts as shown and N5 is hidden; both are restored
    // once OK has freed the dialog.
    EXPECT_FALSE(f.N5->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return box->isVisible(); }));
    box->OKButton->click();
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return box.isNull();
    }));
    EXPECT_FALSE(Shared().windowShown);
    EXPECT_TRUE(f.N5->isVisible());
    EXPECT_EQ(AboutBox, nullptr);
}

TEST_F(AboutBoxOpenersTest, FromTheOptionsDialogItIsDisabledUntilOk) {
    TForm1& f = Create();
    FinishCheck();
    QWidget options;
    options.show();
    ShowAboutBox(&options);
    ASSERT_NE(AboutBox, nullptr);
    QPointer<TAboutBox> box(AboutBox);
    EXPECT_TRUE(AboutFromOptions);
    // The options widget is disabled while the dialog is open, and the OK click enables it again.
    EXPECT_FALSE(options.isEnabled());
    ShowAboutBox(&options);  // one at a time
    EXPECT_EQ(AboutBox, box.data());
    ASSERT_TRUE(WaitUntil([&] { return box->isVisible(); }));
    const QRect main = f.geometry();
    const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
    // The expected position is computed from the real screen and form geometry with the same rule,
    // because the offscreen screen's size is not fixed by the test.
    const AboutPoint at =
        window::AboutBoxPosition(true, box->width(), box->height(),
                                 {desktop.x(), desktop.y(), desktop.width(), desktop.height()},
                                 {main.x(), main.y(), main.width(), main.height()});
    EXPECT_EQ(box->pos(), QPoint(at.x, at.y));
    box->OKButton->click();
    EXPECT_TRUE(options.isEnabled());
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return box.isNull();
    }));
}

}  // namespace
}  // namespace tivoran
