/*
 * Tests the check scheduler against a simulated clock. CheckModeAt maps an HHMM time to 0 (no
 * checks), 1 (normal interval) or 2 (inside the daily window). ArmAtStart picks the first timer
 * from the startup delay, and AfterStartupTick picks the timer after the startup check. Tick is
 * called once per one-minute timer firing and says whether a check is due; it keeps a minute
 * counter and sets the shared mode atomic. A Schedule reads the time only through the function
 * passed to its constructor, so each test drives the time by changing what that function returns.
 */
#include "pallimo/window/schedule.h"

#include <gtest/gtest.h>

#include <vector>

#include "pallimo/check/cycle_texts.h"

#include "pallimo/window/settings.h"

namespace tivoran::window {
namespace {

struct Settings : RunningSettings {
    // Builds settings straight from raw values, with no registry read. A window whose end is not
    // after its start counts as wrapping past midnight, so start == end gives an all-day window.
    Settings(int interval1, int interval2, int start, int end, int delay = 0) {
        in1 = interval1;
        in2 = interval2;
        normalMinutes = NormalMinutesFor(interval1);
        specificMinutes = SpecificMinutesFor(interval2);
        windowStart = start;
        windowEnd = end;
        windowWraps = end <= start;
        kid = delay;
    }
};

// A simulated clock: one tick is one minute.
struct SimulatedDay {
    int minuteOfDay = 0;
    // Wraps past 24 hours, so the simulated day can run past midnight: minute 1500 gives 1500 / 60
    // = 25, 25 % 24 = 1, so 0100.
    int hhmm() const { return (minuteOfDay / 60) % 24 * 100 + minuteOfDay % 60; }
};

// Runs ordinary ticks from `from` (HHMM) for `minutes` minutes and returns the HHMMs of the
// ticks that made a check due.
std::vector<int> DueTimes(Schedule& schedule, SimulatedDay& day, const RunningSettings& s, int from,
                          int minutes) {
    // Converts HHMM to minutes since midnight, for example 1815 becomes 18 * 60 + 15 = 1095.
    day.minuteOfDay = from / 100 * 60 + from % 100;
    std::vector<int> due;
    // A one-minute timer. The clock advances only after Tick returns, so each recorded HHMM is the
    // minute that tick ran in.
    TimerPlan timer{60000, true};
    for (int i = 0; i < minutes; ++i, ++day.minuteOfDay)
        if (schedule.Tick(s, timer)) due.push_back(day.hhmm());
    return due;
}

TEST(CheckModeTest, WindowBoundsAreInclusiveAndWrapMidnight) {
    // Both window edges are inclusive, and the window covers 22:30 through midnight to 06:00.
    const Settings wrapping(5, 3, 2230, 600);
    struct Case {
        int hhmm, mode;
    };
    for (const Case c :
         std::vector<Case>{{2229, 1}, {2230, 2}, {2359, 2}, {0, 2}, {600, 2}, {605, 1}, {1200, 1}})
        EXPECT_EQ(CheckModeAt(c.hhmm, wrapping), c.mode) << c.hhmm;

    // Equal start and end make windowWraps true, so every minute of the day falls inside the
    // window.
    const Settings allDay(5, 3, 1200, 1200);
    for (int hhmm : {0, 1159, 1200, 1201, 2359}) EXPECT_EQ(CheckModeAt(hhmm, allDay), 2) << hhmm;

    const Settings plain(5, 3, 1900, 2100);
    EXPECT_EQ(CheckModeAt(1859, plain), 1);
    EXPECT_EQ(CheckModeAt(1900, plain), 2);
    EXPECT_EQ(CheckModeAt(2100, plain), 2);
    EXPECT_EQ(CheckModeAt(2101, plain), 1);

    // No daily window: normal or nothing.
    EXPECT_EQ(CheckModeAt(2000, Settings(5, 0, 1900, 2100)), 1);
    // With a zero second interval there is no window mode, and with both intervals zero nothing is
    // ever checked.
    EXPECT_EQ(CheckModeAt(2000, Settings(0, 0, 1900, 2100)), 0);
}

TEST(HintTest, Texts) {
    EXPECT_EQ(IdleTrayHintWithLabel(CheckingModeLabel(1)), "Tivoran\n [通常モード]\n (待機中)");
    EXPECT_EQ(IdleTrayHintWithLabel(""), "Tivoran\n (待機中)");
    EXPECT_EQ(CheckingTrayHint(3), "Tivoran\n [手動モード]\n (最新DATAチェック中)");
    EXPECT_EQ(CheckingTrayHint(0), "Tivoran\n [起動モード]\n (最新DATAチェック中)");
}

TEST(ScheduleTest, StartupIdleLabel) {
    std::atomic<int> mode{0};
    SimulatedDay day;
    day.minuteOfDay = 20 * 60;
    // The clock reads 20:00, inside the 19:00–21:00 window, so with no startup delay the label
    // follows the window.
    Schedule schedule(mode, [&] { return day.hhmm(); });
    EXPECT_EQ(schedule.StartupIdleLabel(Settings(5, 3, 1900, 2100, 2)), "\n [起動モード]");
    EXPECT_EQ(schedule.StartupIdleLabel(Settings(5, 3, 1900, 2100, 0)), "\n [特定モード]");
    EXPECT_EQ(schedule.StartupIdleLabel(Settings(5, 0, 1900, 2100, 0)), "\n [通常モード]");
    EXPECT_EQ(schedule.StartupIdleLabel(Settings(0, 0, 1900, 2100, 0)), "");
}

TEST(ScheduleTest, ArmingByStartupDelay) {
    struct Case {
        int kid, in1, in2;
        TimerPlan plan;
        bool pending;
    };
    // kid 1 to 6 arm a one-shot delay of 1, 3, 5, 10, 30 or 60 seconds and leave a startup check
    // pending, even with both intervals off. kid 0 arms the one-minute timer only if some interval
    // is on. kid 7 and -1 arm nothing.
    const std::vector<Case> cases = {
        {0, 5, 3, {60000, true}, false}, {0, 0, 0, {0, false}, false},
        {0, 0, 2, {60000, true}, false}, {1, 0, 0, {1000, true}, true},
        {2, 5, 3, {3000, true}, true},   {3, 5, 3, {5000, true}, true},
        {4, 5, 3, {10000, true}, true},  {5, 5, 3, {30000, true}, true},
        {6, 5, 3, {60000, true}, true},  {7, 5, 3, {0, false}, false},
        {-1, 5, 3, {0, false}, false},
    };
    for (const auto& c : cases) {
        std::atomic<int> mode{0};
        Schedule schedule(mode, [] { return 1200; });
        const TimerPlan plan = schedule.ArmAtStart(Settings(c.in1, c.in2, 1900, 2100, c.kid));
        EXPECT_EQ(plan.interval, c.plan.interval) << "kid " << c.kid;
        EXPECT_EQ(plan.enabled, c.plan.enabled) << "kid " << c.kid;
        EXPECT_EQ(schedule.startupCheckPending(), c.pending) << "kid " << c.kid;
    }
}

TEST(ScheduleTest, StartupTickIsDueOnceThenTheIntervalTakesOver) {
    std::atomic<int> mode{2};
    Schedule schedule(mode, [] { return 1200; });
    const Settings s(2, 0, 1900, 2100, 1);
    TimerPlan timer = schedule.ArmAtStart(s);
    // The startup tick is due at once. It disables its own timer and sets the mode to 0, so the
    // caller must re-arm with AfterStartupTick.
    EXPECT_TRUE(schedule.Tick(s, timer));
    EXPECT_FALSE(timer.enabled);
    EXPECT_EQ(mode.load(), 0);
    EXPECT_FALSE(schedule.startupCheckPending());
    timer = Schedule::AfterStartupTick(s);
    EXPECT_EQ(timer.interval, 60000);
    // Both intervals off: exactly one check after the delay, then the timer stays off.
    EXPECT_FALSE(Schedule::AfterStartupTick(Settings(0, 0, 1900, 2100, 1)).enabled);
}

TEST(ScheduleTest, DayWithWindowChecksAtEdgesAndBothIntervals) {
    std::atomic<int> mode{0};
    SimulatedDay day;
    Schedule schedule(mode, [&] { return day.hhmm(); });
    // Normal every 60 minutes, inside 19:00-21:00 every 5 minutes.
    const Settings s(5, 3, 1900, 2100);
    // 24 * 60 ticks cover one whole day from 00:00.
    const std::vector<int> due = DueTimes(schedule, day, s, 0, 24 * 60);
    std::vector<int> expected;
    // The 60th tick of each hour (counting from 00:00), both edges, every 5 minutes inside,
    // then the normal interval again from the end edge.
    for (int h = 0; h < 19; ++h) expected.push_back(h * 100 + 59);
    for (int t = 19 * 60; t <= 21 * 60; t += 5) expected.push_back(t / 60 * 100 + t % 60);
    for (int t = 21 * 60 + 60; t < 24 * 60; t += 60) expected.push_back(t / 60 * 100 + t % 60);
    EXPECT_EQ(due, expected);
}

TEST(ScheduleTest, WindowOpeningForcesACheckWhateverTheNormalCounter) {
    std::atomic<int> mode{0};
    SimulatedDay day;
    Schedule schedule(mode, [&] { return day.hhmm(); });
    const Settings s(5, 3, 1900, 2100);
    // 45 minutes counted towards the 60-minute interval before the window opens.
    const std::vector<int> before = DueTimes(schedule, day, s, 1815, 45);
    EXPECT_TRUE(before.empty());
    // The ticks 18:15 to 18:59 are 45 minutes counted, still short of 60.
    EXPECT_EQ(schedule.minuteCounter(), 45);
    const std::vector<int> at = DueTimes(schedule, day, s, 1900, 1);
    EXPECT_EQ(at, std::vector<int>{1900});
    EXPECT_EQ(schedule.minuteCounter(), 0);
    EXPECT_EQ(mode.load(), 2);
}

TEST(ScheduleTest, WindowAcrossMidnight) {
    std::atomic<int> mode{0};
    SimulatedDay day;
    Schedule schedule(mode, [&] { return day.hhmm(); });
    // Normal interval off; 22:30-06:00 every 30 minutes.
    const Settings s(0, 6, 2230, 600);
    const std::vector<int> due = DueTimes(schedule, day, s, 2200, 10 * 60);
    std::vector<int> expected;
    // From 1350 to 1800 in steps of 30 there are 16 times. t % 1440 turns 1440 into 00:00 and 1800
    // into 06:00.
    for (int t = 22 * 60 + 30; t <= 30 * 60; t += 30) {
        const int m = t % (24 * 60);
        expected.push_back(m / 60 * 100 + m % 60);
    }
    EXPECT_EQ(due, expected);  // 22:30 ... 00:00 ... 06:00, nothing after the window
    // After the window closes at 06:00, the mode is left at 1.
    EXPECT_EQ(mode.load(), 1);
}

TEST(ScheduleTest, NoIntervalsNoChecks) {
    std::atomic<int> mode{0};
    SimulatedDay day;
    Schedule schedule(mode, [&] { return day.hhmm(); });
    EXPECT_TRUE(DueTimes(schedule, day, Settings(0, 0, 1900, 2100), 0, 24 * 60).empty());
    // A daily window but no normal interval: only inside the window.
    const std::vector<int> due = DueTimes(schedule, day, Settings(0, 5, 1900, 1930), 0, 24 * 60);
    EXPECT_EQ(due, (std::vector<int>{1900, 1915, 1930}));
}

TEST(ScheduleTest, SkippedEdgeMinuteLosesOnlyThatForcedCheck) {
    std::atomic<int> mode{0};
    int now = 1858;
    Schedule schedule(mode, [&] { return now; });
    const Settings s(0, 5, 1900, 2100);  // 15 minutes inside
    TimerPlan timer{60000, true};
    EXPECT_FALSE(schedule.Tick(s, timer));
    now = 1901;  // the 19:00 tick came late
    // The forced check belongs only to the exact start minute. A late first tick inside the window
    // only starts the 15-minute count at 1.
    EXPECT_FALSE(schedule.Tick(s, timer));
    EXPECT_EQ(schedule.minuteCounter(), 1);
}

}  // namespace
}  // namespace tivoran::window
