// The tray's updater entry: pallimo ends for the updater only when the updater really started.
#include <gtest/gtest.h>

#include <QAction>

#include "pallimo/window/tests/form_fixture.h"

namespace tivoran {
namespace {

using window::testing::FormTest;

TEST_F(FormTest, UpdaterEntryEndsPallimoOnlyWhenTheUpdaterStarted) {
    registry.Set("win", "0");
    registry.Set("mod", "1");
    TForm1& f = Create();
    bool started = false;
    platform::SetLaunchRecorder([&](const platform::LaunchRecord& r) {
        launches.push_back(r);
        return started;
    });

    f.N52->trigger();  // quendle missing or not startable
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].target, dir.dir() + "app/quendle");
    EXPECT_EQ(launches[0].arguments, std::vector<std::string>{"5"});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Fernstepを起動出来ませんでした\n" + dir.dir() + "app/quendle");
    EXPECT_EQ(boxes[0].caption, "Tivoran");
    EXPECT_TRUE(f.TrayIcon1->Visible());
    EXPECT_EQ(terminateRequests, 0);

    started = true;
    f.N52->trigger();
    EXPECT_EQ(launches.size(), 2u);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(f.TrayIcon1->Visible());
    EXPECT_EQ(terminateRequests, 1);
}

}  // namespace
}  // namespace tivoran
