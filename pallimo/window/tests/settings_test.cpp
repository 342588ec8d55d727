/*
 * Tests reading, writing and derived values of the program's registry settings, mostly through a
 * FakeRegistry that records writes in order. WriteFirstRunValues fills every value on a first run,
 * and IsFirstRun keys on "win". LoadRunningSettings turns raw strings into RunningSettings, using
 * the OS level and an installed-sister predicate. The tests also cover OS classification, window
 * start position clamping, version bookkeeping and the start counter. The last test repeats the
 * first-run path against the platform registry inside a scoped profile.
 */
#include "pallimo/window/settings.h"

#include <gtest/gtest.h>

#include <climits>

#include "pallimo/check/shared_state.h"
#include "pallimo/window/schedule.h"
#include "pallimo/window/tests/fake_registry.h"
#include "platform/registry.h"
#include "testing/test_profile.h"

namespace tivoran::window {
namespace {

using testing::FakeRegistry;

// Installed-check predicate that reports every sister index as installed.
const auto kAllInstalled = [](int) { return true; };

TEST(FirstRunTest, WritesEveryValueInTableOrder) {
    FakeRegistry reg;
    ASSERT_TRUE(IsFirstRun(reg.Access()));
    // The folder argument is used as a prefix, so "/app/" gives the wav path "/app/pallimo.wav".
    WriteFirstRunValues(reg.Access(), "/app/");
    std::vector<std::string> names;
    for (const auto& w : reg.writes) names.push_back(w.first);
    const std::vector<std::string> expected = {
        "win", "dkg", "msg", "snd", "wav",  "mod",  "in1",  "in2",  "tm1",  "tm2", "tm3",
        "tm4", "kid", "ldf", "lpx", "lpa",  "lpp",  "csv",  "shp",  "dhp",  "chp", "cvl",
        "fwm", "bv4", "qk4", "dmj", "hlp",  "cv0",  "cv1",  "cv2",  "cv3",  "fw0", "fw1",
        "fw2", "fw3", "bv0", "bv1", "bv2",  "bv3",  "qk0",  "qk1",  "qk2",  "qk3", "dm0",
        "dm1", "dm2", "dm3", "now", "new2", "new3", "new4", "new5", "new6", "new", "cnt"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(reg.Get("wav"), "/app/pallimo.wav");
    EXPECT_EQ(reg.Get("lpa"), "");
    EXPECT_EQ(reg.Get("lpp"), "0");
    EXPECT_EQ(reg.Get("new4"), "0000");
    EXPECT_FALSE(IsFirstRun(reg.Access()));
}

TEST(FirstRunTest, EmptyWinIsFirstRunButAnyTextIsNot) {
    FakeRegistry reg;
    reg.Set("win", "");
    EXPECT_TRUE(IsFirstRun(reg.Access()));
    reg.Set("win", "x");
    EXPECT_FALSE(IsFirstRun(reg.Access()));
}

TEST(LoadSettingsTest, FirstRunValuesReadBack) {
    FakeRegistry reg;
    WriteFirstRunValues(reg.Access(), "/app/");
    RunningSettings s;
    // The 5 is the OS level, and "/app/" is the application folder.
    LoadRunningSettings(s, reg.Access(), 5, "/app/", kAllInstalled);
    EXPECT_FALSE(s.snd);  // written "0" although a missing "snd" reads as on
    EXPECT_TRUE(s.msg);
    EXPECT_FALSE(s.mod);
    EXPECT_EQ(s.normalMinutes, 60);  // index 5 of 0, 5, 10, 15, 30, 60, 90
    EXPECT_EQ(s.specificMinutes, 5);
    EXPECT_EQ(s.windowStart, 1900);
    EXPECT_EQ(s.windowEnd, 2100);
    EXPECT_FALSE(s.windowWraps);
    EXPECT_EQ(s.kid, 2);
    EXPECT_TRUE(s.csv && s.shp && s.dhp && s.chp && s.cvl && s.fwm && s.qk4 && s.dmj && s.hlp);
    EXPECT_FALSE(s.bv4);  // OsLevel 5: Brisolde is off
    for (int k = 1; k <= 5; ++k)
        for (int d = 0; d < 4; ++d) EXPECT_FALSE(s.feed[k][d]);
    EXPECT_EQ(s.wav(), "/app/pallimo.wav");
    EXPECT_EQ(s.lpp(), "0");
}

TEST(LoadSettingsTest, OnlyWinPresentGivesReadDefaults) {
    FakeRegistry reg;
    reg.Set("win", "0");
    RunningSettings s;
    LoadRunningSettings(s, reg.Access(), 3, "/app/", kAllInstalled);
    EXPECT_TRUE(s.snd);
    EXPECT_EQ(s.normalMinutes, 5);
    EXPECT_EQ(s.specificMinutes, 1);
    // With no tm values the start and end are both 105. Equal edges make the window wrap, so it
    // covers the whole day.
    EXPECT_EQ(s.windowStart, 105);
    EXPECT_EQ(s.windowEnd, 105);
    EXPECT_TRUE(s.windowWraps);
    EXPECT_EQ(s.kid, 1);
    EXPECT_TRUE(s.ldf);
    EXPECT_EQ(s.lpp(), "");
    EXPECT_TRUE(s.bv4);  // OsLevel 3 keeps Brisolde
}

TEST(LoadSettingsTest, DamagedAndOddValues) {
    struct Case {
        const char* name;
        const char* value;
        std::function<bool(const RunningSettings&)> check;
    };
    const std::vector<Case> cases = {
        {"in1", "7", [](const RunningSettings& s) { return s.in1 == 7 && s.normalMinutes == 0; }},
        {"in2", "-1",
         [](const RunningSettings& s) { return s.in2 == -1 && s.specificMinutes == 0; }},
        {"msg", "x", [](const RunningSettings& s) { return s.msg.load(); }},
        {"mod", "x", [](const RunningSettings& s) { return !s.mod; }},
        {"mod", "2", [](const RunningSettings& s) { return s.mod.load(); }},
        {"kid", "4x", [](const RunningSettings& s) { return s.kid == 1; }},
        {"tm1", "+22", [](const RunningSettings& s) { return s.windowStart == 2205; }},
        // Numbers at the limits of the stored type give the window at the far end, never a
        // wrapped-round one.
        {"tm1", "2147483647",
         [](const RunningSettings& s) {
             // windowStart saturates at INT_MAX instead of overflowing. The end stays at the
             // default 105, so end <= start wraps: 0 is inside (0 <= 105) and 2359 is outside.
             return s.windowStart == INT_MAX && s.windowWraps && CheckModeAt(0, s) == 2 &&
                    CheckModeAt(2359, s) == 1;
         }},
        {"tm1", "-2147483648",
         [](const RunningSettings& s) {
             // At INT_MIN the start is below the end 105, so the window does not wrap and 0 falls
             // inside it.
             return s.windowStart == INT_MIN && !s.windowWraps && CheckModeAt(0, s) == 2;
         }},
        {"tm2", "2147483647", [](const RunningSettings& s) { return s.windowStart == INT_MAX; }},
        {"tm3", "2147483647",
         [](const RunningSettings& s) {
             // With the end at INT_MAX and the start 105, the window does not wrap and reaches
             // every real time, including 2359.
             return s.windowEnd == INT_MAX && !s.windowWraps && CheckModeAt(2359, s) == 2;
         }},
        {"tm4", "-2147483648",
         [](const RunningSettings& s) {
             // An end at INT_MIN is below the start 105, so the window wraps, and 1200 >= 105
             // falls inside.
             return s.windowEnd == INT_MIN && s.windowWraps && CheckModeAt(1200, s) == 2;
         }},
    };
    for (const auto& c : cases) {
        FakeRegistry reg;
        reg.Set("win", "0");
        reg.Set(c.name, c.value);
        RunningSettings s;
        LoadRunningSettings(s, reg.Access(), 5, "/app/", kAllInstalled);
        EXPECT_TRUE(c.check(s)) << c.name << "=" << c.value;
    }
}

TEST(LoadSettingsTest, SisterOptionsNeedTheSisterInstalled) {
    FakeRegistry reg;
    reg.Set("win", "0");
    reg.Set("cv1", "1");
    reg.Set("fw3", "1");
    reg.Set("bv4", "1");
    reg.Set("bv1", "1");
    RunningSettings s;
    // Every sister except Carvelle is reported installed.
    LoadRunningSettings(s, reg.Access(), 5, "/app/", [](int k) { return k != kCarvelle; });
    EXPECT_FALSE(s.feed[kCarvelle][1]);
    EXPECT_EQ(reg.Get("cv1"), "1");  // the registry is not changed
    EXPECT_TRUE(s.feed[kFerrowind][3]);
    // At OS level 5 both Brisolde options are off, even though the predicate reports it installed.
    EXPECT_FALSE(s.bv4);
    EXPECT_FALSE(s.feed[kBrisolde][1]);
    EXPECT_TRUE(reg.writes.empty());
}

TEST(WindowsVersionTest, Table) {
    struct Case {
        int major, minor;
        bool theme;
        OsClass expected;
    };
    // Each row gives the expected OS level, themed, fade and balloon flags. Where the theme is
    // asked, themed follows its answer; for example 6.0 and 10.0 answer false and are not themed.
    const std::vector<Case> cases = {
        {4, 0, true, {1, false, false, false}}, {5, 1, true, {3, true, true, true}},
        {5, 0, true, {2, false, true, true}},   {6, 0, false, {4, false, true, true}},
        {6, 1, true, {5, true, false, true}},   {6, 2, true, {6, true, false, true}},
        {6, 3, true, {98, true, false, true}},  {10, 0, false, {99, false, true, true}},
    };
    for (const auto& c : cases) {
        int themeCalls = 0;
        const OsClass o = ClassifyWindowsVersion(c.major, c.minor, [&] {
            ++themeCalls;
            return c.theme;
        });
        EXPECT_EQ(o.osLevel, c.expected.osLevel) << c.major << "." << c.minor;
        EXPECT_EQ(o.themed, c.expected.themed) << c.major << "." << c.minor;
        EXPECT_EQ(o.fadeEnabled, c.expected.fadeEnabled) << c.major << "." << c.minor;
        EXPECT_EQ(o.balloonsAvailable, c.expected.balloonsAvailable);
        // Only the rows that name it ask for the theme.
        EXPECT_EQ(themeCalls > 0, c.major != 4 && !(c.major == 5 && c.minor != 1));
    }
}

TEST(StartPositionTest, ClampedToTheWorkArea) {
    ScreenMetrics m;
    // Edge plus fixed frame is 5. A missing value centres the form less that 5: (1280 − 560) / 2 −
    // 5 = 355 and (1024 − 360) / 2 − 5 = 327.
    m.cxEdge = 2;
    m.cxFixedFrame = 3;
    m.cyEdge = 2;
    m.cyFixedFrame = 3;
    m.workWidth = 1280;
    m.workHeight = 1024;
    struct Case {
        const char* stored;  // nullptr: missing
        int left, top;       // for a form 560 × 360
    };
    // Stored values are clamped: left to 4..715 and top to 4..658. An unreadable value gives 4
    // rather than the centre.
    const std::vector<Case> cases = {
        {nullptr, 355, 327},
        {"-100", 4, 4},
        {"1000", 715, 658},
        {"900", 715, 658},
        {"656", 656, 656},
        {"659", 659, 658},
        {"716", 715, 658},
        {"x", 4, 4},
        // The limits of the stored type: the window stays on the work area.
        {"2147483647", 715, 658},
        {"2147483646", 715, 658},
        {"-2147483648", 4, 4},
    };
    for (const auto& c : cases) {
        FakeRegistry reg;
        if (c.stored) {
            reg.Set("pox", c.stored);
            reg.Set("poy", c.stored);
        }
        EXPECT_EQ(StartLeft(reg.Access(), m, 560), c.left) << (c.stored ? c.stored : "missing");
        EXPECT_EQ(StartTop(reg.Access(), m, 360), c.top) << (c.stored ? c.stored : "missing");
    }
    FakeRegistry reg;
    // A work area narrower than the window: e - 1 whatever "pox" says.
    m.workWidth = 500;
    // The narrow work area leaves no room to the right, so the lower limit 4 wins.
    reg.Set("pox", "200");
    EXPECT_EQ(StartLeft(reg.Access(), m, 560), 4);
}

TEST(VersionBookkeepingTest, RaisesOwnVersionsOnly) {
    struct Case {
        const char* now;  // nullptr: missing
        const char* newValue;
        bool nowWritten, newWritten;
        int offered;
    };
    // pallimo's own version is 51. Stored values above it ("0052", "0053") are left alone and
    // offered as read. Lower, missing or unreadable values are raised to "0051", and the offered
    // version becomes 51.
    const std::vector<Case> cases = {
        {"0052", "0053", false, false, 53},
        {"0017", "0040", true, true, 51},
        {nullptr, nullptr, true, true, 51},
        {"0051", "x", false, true, 51},
    };
    for (const auto& c : cases) {
        FakeRegistry reg;
        if (c.now) reg.Set("now", c.now);
        if (c.newValue) reg.Set("new", c.newValue);
        // Sister versions are read from their own keys and never raised. "new4" feeds Carvelle's
        // offered version, "new6" the rezivoruvo slot, and unreadable text reads as 0.
        reg.Set("new4", "0023");
        reg.Set("now", "0021", "CARVELLE");
        reg.Set("new6", "0011");
        reg.Set("now", "junk", "L-HARROW");
        SharedState shared;
        DoVersionBookkeeping(shared, reg.Access());
        EXPECT_EQ(shared.offeredVersionProduct, c.offered);
        bool nowWritten = false, newWritten = false;
        for (const auto& w : reg.writes) {
            // A write counts only if it stores "0051", so the check ignores other writes to the
            // same name.
            if (w.first == "now") nowWritten = (w.second == "0051");
            if (w.first == "new") newWritten = (w.second == "0051");
        }
        EXPECT_EQ(nowWritten, c.nowWritten) << (c.now ? c.now : "missing");
        EXPECT_EQ(newWritten, c.newWritten) << (c.newValue ? c.newValue : "missing");
        EXPECT_EQ(shared.offeredVersionSister[kCarvelle], 23);
        EXPECT_EQ(shared.installedVersionSister[kCarvelle], 21);
        EXPECT_EQ(shared.offeredVersionSister[kRezivoruvoVersionSlot], 11);
        EXPECT_EQ(shared.installedVersionSister[kRezivoruvoVersionSlot], 0);
    }
}

TEST(StartCounterTest, StopsAtSixtyAndSurvivesJunk) {
    struct Case {
        const char* stored;
        int count;
        bool written;
    };
    // The count rises by one per start until 60. At 60 or above it is returned unchanged and not
    // written, and missing or junk text restarts it at 1.
    const std::vector<Case> cases = {
        {nullptr, 1, true}, {"59", 60, true}, {"60", 60, false},
        {"75", 75, false},  {"x", 1, true},   {"", 1, true},
    };
    for (const auto& c : cases) {
        FakeRegistry reg;
        if (c.stored) reg.Set("cnt", c.stored);
        EXPECT_EQ(CountStart(reg.Access()), c.count) << (c.stored ? c.stored : "missing");
        EXPECT_EQ(!reg.writes.empty(), c.written);
        if (c.written) {
            EXPECT_EQ(reg.Get("cnt"), std::to_string(c.count));
        }
    }
}

TEST(SettingsRegistryTest, FirstRunThroughTheUsersHive) {
    // The scoped profile gives the platform registry an empty user hive, so this run starts as a
    // first run.
    tivoran::testing::ScopedProfile profile;
    const RegistryAccess reg = RegistryAccess::Platform();
    ASSERT_TRUE(IsFirstRun(reg));
    WriteFirstRunValues(reg, "/app/");
    EXPECT_EQ(platform::ReadRegString("K-PALLIMO", "in1", ""), "5");
    EXPECT_EQ(platform::ReadRegString("K-PALLIMO", "wav", ""), "/app/pallimo.wav");
    RunningSettings s;
    LoadRunningSettings(s, reg, 5, "/app/", kAllInstalled);
    EXPECT_EQ(s.normalMinutes, 60);  // index 5 of 0, 5, 10, 15, 30, 60, 90
    EXPECT_EQ(CountStart(reg), 1);
    EXPECT_EQ(platform::ReadRegString("K-PALLIMO", "cnt", ""), "1");
}

}  // namespace
}  // namespace tivoran::window
