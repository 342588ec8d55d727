// pallimo's own update, by the tray's updater entry or by Yes on pallimo's own new-version
// notice: pallimo ends for the updater only when the updater really started; otherwise it tells
// the user and stays, and the notice comes again at the next check.
#include <gtest/gtest.h>

#include <QAction>
#include <functional>

#include "pallimo/check/latest_info.h"
#include "pallimo/check/version_notice_texts.h"
#include "pallimo/check/version_notices.h"
#include "pallimo/window/tests/form_fixture.h"

namespace tivoran {
namespace {

using platform::MessageBox;
using window::testing::FormTest;
using window::testing::IdleWorker;

// One check's new-version step with a newer pallimo and no sister news; main-thread steps inline.
void CheckFindsNewPallimo(TForm1&) {
    LatestInfoFields latest;
    latest.quastrelVersion = latest.ferrowindVersion = latest.carvelleVersion = 0;
    latest.dembreyVersion = latest.rezivoruvoVersion = 0;
    latest.pallimoVersion = 52;
    IdleWorker worker;
    RunNewVersionStep(worker, latest, false, [](const std::function<void()>& step) {
        step();
        return true;
    });
}

TEST_F(FormTest, OwnUpdateEndsPallimoOnlyWhenTheUpdaterStarted) {
    const struct {
        const char* name;
        std::function<void(TForm1&)> ask;
        bool notice;  // the new-version box comes first
    } ways[] = {
        {"the tray's updater entry", [](TForm1& f) { f.N52->trigger(); }, false},
        {"Yes on pallimo's own notice", CheckFindsNewPallimo, true},
    };
    const std::string failed = "Fernstepを起動出来ませんでした\n" + dir.dir() + "app/quendle";
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        registry.Set("win", "0");
        registry.Set("mod", "1");
        TForm1& f = Create();
        registry.writes.clear();
        boxes.clear();
        launches.clear();
        terminateRequests = 0;
        nextAnswer = MessageBox::AnswerYes;
        bool started = false;
        platform::SetLaunchRecorder([&](const platform::LaunchRecord& r) {
            launches.push_back(r);
            return started;
        });

        way.ask(f);  // quendle missing or not startable
        ASSERT_EQ(launches.size(), 1u);
        EXPECT_EQ(launches[0].target, dir.dir() + "app/quendle");
        EXPECT_EQ(launches[0].arguments, std::vector<std::string>{"5"});
        ASSERT_EQ(boxes.size(), way.notice ? 2u : 1u);
        if (way.notice) {
            EXPECT_EQ(boxes[0].caption, kNewVersionCaption);
        }
        EXPECT_EQ(boxes.back().text, failed);
        EXPECT_EQ(boxes.back().caption, "Tivoran");
        EXPECT_EQ(boxes.back().buttons, MessageBox::Ok);
        EXPECT_TRUE(f.TrayIcon1->Visible());
        EXPECT_EQ(terminateRequests, 0);

        // The next check asks again, and pallimo ends for the updater that now starts.
        started = true;
        boxes.clear();
        way.ask(f);
        EXPECT_EQ(launches.size(), 2u);
        ASSERT_EQ(boxes.size(), way.notice ? 1u : 0u);
        if (way.notice) {
            EXPECT_EQ(boxes[0].caption, kNewVersionCaption);
        }
        EXPECT_FALSE(f.TrayIcon1->Visible());
        EXPECT_EQ(terminateRequests, 1);
        for (const auto& write : registry.writes)  // "new" stays: the update may still fail
            EXPECT_NE(write.first, "new");
        form.reset();
        ResetShared();
    }
}

}  // namespace
}  // namespace tivoran
