// SaveOptions as a table: each case starts from the running settings of a first run, changes
// the controls as a user would and states what is written, what the controls show afterwards
// and what the running settings hold.
#include "pallimo/window/options_save.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "pallimo/window/settings.h"
#include "pallimo/window/tests/fake_registry.h"
#include "testing/test_profile.h"

namespace tivoran::window {
namespace {

using Writes = std::vector<std::pair<std::string, std::string>>;

// Fixture with a program folder holding candidate sound files, running settings of a first run and
// controls that mirror them; Save runs SaveOptions with services that record writes, startup-entry
// calls, toolbar updates and restart questions.
class SaveOptionsTest : public ::testing::Test {
  public:  // the cases of the table reach into the fixture
    void SetUp() override {
        app = dir.dir();
        // Candidates for the sound cases: Bell.WaV tests a mixed-case name, song.mp3 another kind
        // of file, and folder.wav a directory that fileExists rejects because it is not a regular
        // file.
        tivoran::testing::WriteFileBytes(app + "pallimo.wav", "RIFF");
        tivoran::testing::WriteFileBytes(app + "Bell.WaV", "RIFF");
        tivoran::testing::WriteFileBytes(app + "song.mp3", "ID3");
        std::filesystem::create_directories(app + "folder.wav");
        testing::FakeRegistry firstRun;
        WriteFirstRunValues(firstRun.Access(), app);
        LoadRunningSettings(s, firstRun.Access(), 5, app, [](int) { return true; });
        // The controls start equal to the settings, so a case that changes nothing writes nothing.
        controls = ControlsFromSettings(s);
    }

    RestartChoice Save() {
        OptionsSaveServices services;
        // Throws only for the name in failOn, letting a test stop the save at a chosen step while
        // earlier writes stay recorded.
        services.write = [this](const std::string& name, const std::string& value) {
            if (name == failOn) throw std::runtime_error("hive cannot be written");
            writes.emplace_back(name, value);
        };
        // Each call is recorded and marks the entry as in place, so startupEntryExists reports it
        // on later saves.
        services.setStartupEntry = [this](bool on) {
            if (entryFails) throw std::runtime_error("autostart entry cannot be written");
            startupEntries.push_back(on);
            entryInPlace = on;
        };
        services.startupEntryExists = [this] { return entryInPlace; };
        services.fileExists = [](const std::string& path) {
            std::error_code ec;
            return std::filesystem::is_regular_file(path, ec);
        };
        services.applyToolbarOptions = [this] { ++toolbarApplied; };
        // Counts each question; restartAnswer true means the user accepts.
        services.askRestart = [this] {
            ++restartQuestions;
            return restartAnswer;
        };
        return SaveOptions(controls, s, services);
    }

    tivoran::testing::TempDir dir;
    std::string app;
    RunningSettings s;
    OptionsControls controls;
    Writes writes;
    std::vector<bool> startupEntries;
    // The entry starts missing, so a save with the session start on writes it again.
    bool entryInPlace = false, entryFails = false;
    int toolbarApplied = 0, restartQuestions = 0;
    bool restartAnswer = false;
    // Name whose write throws.
    std::string failOn;
};

// Check boxes map to the boolean settings, combo boxes hold item indices, and the port "0" shows
// as an empty field.
TEST_F(SaveOptionsTest, TheControlsShowTheRunningSettings) {
    EXPECT_FALSE(controls.checkBox[1]);
    EXPECT_TRUE(controls.checkBox[3]);   // "msg"
    EXPECT_TRUE(controls.checkBox[6]);   // "ldf"
    EXPECT_TRUE(controls.checkBox[12]);  // "hlp"
    EXPECT_EQ(controls.comboBox[1], 5);
    EXPECT_EQ(controls.comboBox[3], 19);
    EXPECT_EQ(controls.edit1, app + "pallimo.wav");
    EXPECT_EQ(controls.edit3, "");  // the port "0" shows as an empty field
    // Stored numbers that a combo box has no item for show no item.
    s.tm1 = 24;
    s.in1 = -1;
    s.tm4 = 11;
    const OptionsControls c = ControlsFromSettings(s);
    // Hour 24 has no item and in1 -1 none either, so both show index -1; tm4 11 lies within its
    // items and shows as index 11.
    EXPECT_EQ(c.comboBox[3], -1);
    EXPECT_EQ(c.comboBox[1], -1);
    EXPECT_EQ(c.comboBox[6], 11);
}

// Each case starts from a fresh first run, applies its change, saves, and compares the writes in
// order; an optional check inspects anything else.
TEST_F(SaveOptionsTest, Cases) {
    struct Case {
        const char* name;
        std::function<void(SaveOptionsTest&)> change;
        Writes writes;
        std::function<void(SaveOptionsTest&)> check = nullptr;
    };
    // The first-run sound path that a refused sound file falls back to.
    const std::string wav = app + "pallimo.wav";
    const std::vector<Case> cases = {
        {"nothing changed",
         [](SaveOptionsTest&) {},
         {},
         [](SaveOptionsTest& t) {
             EXPECT_TRUE(t.startupEntries.empty());
             EXPECT_EQ(t.restartQuestions, 0);
         }},
        {"start with the session on",
         [](SaveOptionsTest& t) { t.controls.checkBox[1] = true; },
         {{"win", "1"}},
         [](SaveOptionsTest& t) {
             EXPECT_EQ(t.startupEntries, std::vector<bool>{true});
             EXPECT_TRUE(t.s.win);
         }},
        {"start with the session off",
         [](SaveOptionsTest& t) {
             t.s.win = true;
             t.controls.checkBox[1] = false;
         },
         {{"win", "0"}},
         [](SaveOptionsTest& t) { EXPECT_EQ(t.startupEntries, std::vector<bool>{false}); }},
        {"start with the session on and its entry gone: the entry is written again",
         [](SaveOptionsTest& t) {
             t.s.win = true;
             // "win" is unchanged, so nothing is written, but the entry is missing (entryInPlace
             // is reset before each case) and is written again.
             t.controls.checkBox[1] = true;
         },
         {},
         [](SaveOptionsTest& t) { EXPECT_EQ(t.startupEntries, std::vector<bool>{true}); }},
        {"start with the session on and its entry in place",
         [](SaveOptionsTest& t) {
             t.s.win = true;
             t.controls.checkBox[1] = true;
             t.entryInPlace = true;
         },
         {},
         [](SaveOptionsTest& t) { EXPECT_TRUE(t.startupEntries.empty()); }},
        {"sound file in mixed case",
         [](SaveOptionsTest& t) { t.controls.edit1 = t.app + "Bell.WaV"; },
         {{"wav", app + "Bell.WaV"}},
         [](SaveOptionsTest& t) { EXPECT_EQ(t.s.wav(), t.app + "Bell.WaV"); }},
        {"blanks around a new sound file",
         [](SaveOptionsTest& t) { t.controls.edit1 = "\t " + t.app + "Bell.WaV  "; },
         {{"wav", app + "Bell.WaV"}}},
        {"blanks around the unchanged sound file",
         [](SaveOptionsTest& t) { t.controls.edit1 = "  " + t.s.wav() + " "; },
         {},
         [](SaveOptionsTest& t) { EXPECT_EQ(t.controls.edit1, "  " + t.s.wav() + " "); }},
        {"sound file that does not exist",
         [](SaveOptionsTest& t) { t.controls.edit1 = t.app + "gone.wav"; },
         {},
         [wav](SaveOptionsTest& t) { EXPECT_EQ(t.controls.edit1, wav); }},
        {"sound file of another kind",
         [](SaveOptionsTest& t) { t.controls.edit1 = t.app + "song.mp3"; },
         {},
         [wav](SaveOptionsTest& t) { EXPECT_EQ(t.controls.edit1, wav); }},
        {"a folder is no sound file",
         [](SaveOptionsTest& t) { t.controls.edit1 = t.app + "folder.wav"; },
         {},
         [wav](SaveOptionsTest& t) { EXPECT_EQ(t.controls.edit1, wav); }},
        {"the sound file cannot be cleared",
         [](SaveOptionsTest& t) { t.controls.edit1 = " "; },
         {},
         [wav](SaveOptionsTest& t) { EXPECT_EQ(t.controls.edit1, wav); }},
        {"sound off with a changed path",
         [](SaveOptionsTest& t) {
             t.s.snd = true;
             t.controls.checkBox[4] = false;
             t.controls.edit1 = t.app + "Bell.WaV";
         },
         {{"snd", "0"}, {"wav", app + "Bell.WaV"}}},
        {"residency changed, answered No",
         [](SaveOptionsTest& t) { t.controls.checkBox[5] = true; },
         {{"mod", "1"}},
         [](SaveOptionsTest& t) {
             EXPECT_EQ(t.restartQuestions, 1);
             EXPECT_FALSE(t.s.mod);  // residency changes only with a new start
         }},
        {"intervals",
         [](SaveOptionsTest& t) {
             t.controls.comboBox[1] = 6;
             t.controls.comboBox[2] = 0;
         },
         {{"in1", "6"}, {"in2", "0"}},
         [](SaveOptionsTest& t) {
             // Index 6 of the normal interval means 90 minutes; index 0 of the specific one means
             // 0.
             EXPECT_EQ(t.s.normalMinutes, 90);
             EXPECT_EQ(t.s.specificMinutes, 0);
         }},
        {"a window past midnight",
         [](SaveOptionsTest& t) {
             t.controls.comboBox[3] = 22;
             t.controls.comboBox[4] = 6;
             t.controls.comboBox[5] = 6;
         },
         {{"tm1", "22"}, {"tm2", "6"}, {"tm3", "6"}},
         [](SaveOptionsTest& t) {
             // The expected times fit hour×100 + minute index×5: 22×100 + 6×5 = 2230 and 6×100 + 0
             // = 600; the end before the start makes the window wrap.
             EXPECT_EQ(t.s.windowStart, 2230);
             EXPECT_EQ(t.s.windowEnd, 600);
             EXPECT_TRUE(t.s.windowWraps);
         }},
        {"equal start and end wrap",
         [](SaveOptionsTest& t) { t.controls.comboBox[5] = 19; },
         {{"tm3", "19"}},
         [](SaveOptionsTest& t) { EXPECT_TRUE(t.s.windowWraps); }},
        {"a combo box that shows no item keeps its setting",
         [](SaveOptionsTest& t) {
             t.s.tm1 = 30;
             // Index -1 leaves tm1 at 30, which still gives 30×100 = 3000.
             t.controls.comboBox[3] = -1;
         },
         {},
         [](SaveOptionsTest& t) {
             EXPECT_EQ(t.s.tm1, 30);
             EXPECT_EQ(t.s.windowStart, 3000);
         }},
        // Numbers from a shared hive that no combo box shows: wide arithmetic, clamped, as at
        // start; the window must not change because of a save.
        {"a huge stored hour",
         [](SaveOptionsTest& t) {
             // 30000000×100 does not fit an int; the start is clamped to the largest int, the end
             // stays 2100 and, being smaller, the window wraps.
             t.s.tm1 = 30000000;
             t.controls.comboBox[3] = -1;
         },
         {},
         [](SaveOptionsTest& t) {
             EXPECT_EQ(t.s.windowStart, std::numeric_limits<int>::max());
             EXPECT_EQ(t.s.windowEnd, 2100);
             EXPECT_TRUE(t.s.windowWraps);
         }},
        {"a hugely negative stored minute",
         [](SaveOptionsTest& t) {
             // 21×100 + (-2147483647)×5 is below the smallest int, so the end clamps to it and
             // lies before the 1900 start.
             t.s.tm4 = -2147483647;
             t.controls.comboBox[6] = -1;
         },
         {},
         [](SaveOptionsTest& t) {
             EXPECT_EQ(t.s.windowStart, 1900);
             EXPECT_EQ(t.s.windowEnd, std::numeric_limits<int>::min());
             EXPECT_TRUE(t.s.windowWraps);
         }},
        {"proxy host and port trimmed",
         [](SaveOptionsTest& t) {
             t.controls.checkBox[6] = false;
             t.controls.checkBox[7] = true;
             t.controls.edit2 = " proxy.local ";
             t.controls.edit3 = " 8080 ";
         },
         {{"ldf", "0"}, {"lpx", "1"}, {"lpa", "proxy.local"}, {"lpp", "8080"}},
         [](SaveOptionsTest& t) {
             EXPECT_EQ(t.s.lpa(), "proxy.local");
             EXPECT_EQ(t.s.lpp(), "8080");
         }},
        {"an empty port stores 0 when the stored port was not 0",
         [](SaveOptionsTest& t) { t.s.setLpp(""); },
         {{"lpp", "0"}}},
        {"an empty port with 0 stored is no change",
         [](SaveOptionsTest& t) { t.s.setLpp("0"); },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp rebuilds settings and controls but not the recording fields, hence the explicit
        // resets below.
        SetUp();
        writes.clear();
        startupEntries.clear();
        entryInPlace = false;
        toolbarApplied = restartQuestions = 0;
        // A sentinel no save can produce, proving the window is recomputed even when nothing
        // changed.
        s.windowStart = -7;  // recomputed on every save
        c.change(*this);
        const RestartChoice choice = Save();
        // restartAnswer is false here, so any question asked ends as Declined.
        EXPECT_EQ(choice, restartQuestions ? RestartChoice::Declined : RestartChoice::NotAsked);
        EXPECT_EQ(writes, c.writes);
        // The toolbar options are applied exactly once per completed save.
        EXPECT_EQ(toolbarApplied, 1);
        EXPECT_NE(s.windowStart, -7);
        if (c.check) c.check(*this);
    }
}

// Each case starts with port 3128 stored; accepted text is stored as typed (for example "+8080"
// keeps its sign), refused text writes nothing and the field shows 3128 again.
TEST_F(SaveOptionsTest, PortRule) {
    struct Case {
        const char* typed;
        const char* stored;  // nullptr: refused, the field shows the stored port again
    };
    const Case cases[] = {{"80a", nullptr},
                          {"-1", nullptr},
                          {"-01", nullptr},
                          {"2147483648", nullptr},
                          {"+-5", nullptr},
                          {"0x50", nullptr},
                          {"-5", "-5"},
                          {"99999", "99999"},
                          {"+8080", "+8080"},
                          {"2147483647", "2147483647"},
                          {"-2147483648", "-2147483648"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetUp();
        s.setLpp("3128");
        controls.edit3 = c.typed;
        writes.clear();
        Save();
        if (c.stored) {
            EXPECT_EQ(writes, (Writes{{"lpp", c.stored}}));
            EXPECT_EQ(s.lpp(), c.stored);
        } else {
            EXPECT_TRUE(writes.empty());
            EXPECT_EQ(controls.edit3, "3128");
            EXPECT_EQ(s.lpp(), "3128");
        }
    }
    // A refused port with "0" stored shows the empty field.
    SetUp();
    // "x" is refused; with "0" stored the field goes back to empty, not to "0".
    controls.edit3 = "x";
    Save();
    EXPECT_EQ(controls.edit3, "");
}

TEST_F(SaveOptionsTest, EveryOptionChangedIsWrittenInOrder) {
    // Every option box is flipped from its first-run value, so each one must be written.
    for (int n = 1; n <= kOptionCheckBoxCount; ++n) controls.checkBox[n] = !controls.checkBox[n];
    // Each of entries 1 to 7 differs from the first-run value it replaces (in1 5 becomes 1, kid 2
    // becomes 0), so every combo option is written.
    controls.comboBox = {0, 1, 2, 3, 4, 5, 6, 0};
    controls.edit1 = app + "Bell.WaV";
    controls.edit2 = "host";
    controls.edit3 = "81";
    restartAnswer = true;
    // The residency flip asks about a restart and restartAnswer accepts it.
    EXPECT_EQ(Save(), RestartChoice::Accepted);
    std::vector<std::string> names;
    for (const auto& w : writes) names.push_back(w.first);
    const std::vector<std::string> expected = {
        "win", "dkg", "msg", "snd", "wav", "mod", "in1", "in2", "tm1", "tm2", "tm3", "tm4",
        "kid", "ldf", "lpx", "lpa", "lpp", "csv", "shp", "dhp", "chp", "hlp", "cvl", "fwm",
        "bv4", "qk4", "dmj", "cv0", "cv1", "cv2", "cv3", "fw0", "fw1", "fw2", "fw3", "bv0",
        "bv1", "bv2", "bv3", "qk0", "qk1", "qk2", "qk3", "dm0", "dm1", "dm2", "dm3"};
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(s.feed[kCarvelle][0]);
    EXPECT_TRUE(s.feed[kDembrey][3]);
    // csv was on at the first run and is now off; the feed flags went from off to on.
    EXPECT_FALSE(s.csv);
}

// The residency setting stays unchanged until a restart, so each save with the box ticked writes
// "mod" and asks again; ticking it back to the running value neither writes nor asks.
TEST_F(SaveOptionsTest, ResidencyIsAskedAgainOnEverySave) {
    controls.checkBox[5] = true;
    EXPECT_EQ(Save(), RestartChoice::Declined);
    EXPECT_EQ(Save(), RestartChoice::Declined);
    EXPECT_EQ(writes, (Writes{{"mod", "1"}, {"mod", "1"}}));
    EXPECT_EQ(restartQuestions, 2);
    restartAnswer = true;
    EXPECT_EQ(Save(), RestartChoice::Accepted);
    // Set back to the running residency: nothing to ask.
    controls.checkBox[5] = false;
    writes.clear();
    EXPECT_EQ(Save(), RestartChoice::NotAsked);
    EXPECT_TRUE(writes.empty());
}

// Saving runs in the fixed order win, dkg, msg: the throw at msg keeps the entry and dkg already
// applied and skips every later step, including csv and the toolbar.
TEST_F(SaveOptionsTest, AFailingWriteEndsTheSaveAtThatStep) {
    controls.checkBox[1] = true;
    controls.checkBox[2] = true;
    controls.checkBox[3] = false;
    controls.checkBox[8] = false;
    failOn = "msg";
    EXPECT_THROW(Save(), std::runtime_error);
    EXPECT_EQ(writes, (Writes{{"win", "1"}, {"dkg", "1"}}));
    EXPECT_EQ(startupEntries, std::vector<bool>{true});
    EXPECT_TRUE(s.dkg);
    EXPECT_TRUE(s.csv);  // never reached
    EXPECT_EQ(toolbarApplied, 0);
}

// "win" is stored only once its entry is in place: a failed entry, or a failed write of "win"
// after it, leaves "win" as it was, and the next save tries again.
TEST_F(SaveOptionsTest, StartWithTheSessionIsStoredOnlyWithItsEntry) {
    controls.checkBox[1] = true;
    entryFails = true;
    EXPECT_THROW(Save(), std::runtime_error);
    // The entry failed first, so "win" was never written.
    EXPECT_TRUE(writes.empty());
    EXPECT_FALSE(s.win);

    entryFails = false;
    failOn = "win";
    EXPECT_THROW(Save(), std::runtime_error);
    // This time the entry was written but the write of "win" after it failed.
    EXPECT_EQ(startupEntries, std::vector<bool>{true});
    EXPECT_FALSE(s.win);

    failOn.clear();
    Save();
    EXPECT_EQ(writes, (Writes{{"win", "1"}}));
    // "win" still differs from the running value, so the entry is written again although it is in
    // place.
    EXPECT_EQ(startupEntries, (std::vector<bool>{true, true}));
    EXPECT_TRUE(s.win);
}

// A check cycle that reads the proxy while the options change host and port gets the old pair
// or the new one, never the new host with the old port.
TEST_F(SaveOptionsTest, ProxyHostAndPortChangeAsOne) {
    s.setLpa("old.host");
    s.setLpp("1");
    controls = ControlsFromSettings(s);
    controls.edit2 = "new.host";
    controls.edit3 = "2";
    std::future<RunningSettings::TextValues> reader;
    bool readerWaited = false;
    OptionsSaveServices services;
    // Only the host write starts the reader; waiting 50 ms and timing out shows Texts() did not
    // return between the host and port writes.
    services.write = [&](const std::string& name, const std::string&) {
        if (name != "lpa") return;
        // Between the host and the port: a reader now has to wait for the port.
        reader = std::async(std::launch::async, [this] { return s.Texts(); });
        readerWaited =
            reader.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout;
    };
    services.setStartupEntry = [](bool) {};
    services.startupEntryExists = [] { return true; };
    services.fileExists = [](const std::string&) { return false; };
    services.applyToolbarOptions = [] {};
    services.askRestart = [] { return false; };
    SaveOptions(controls, s, services);
    ASSERT_TRUE(reader.valid());
    EXPECT_TRUE(readerWaited);
    // Read after SaveOptions returned: the reader sees both new values together.
    const RunningSettings::TextValues seen = reader.get();
    EXPECT_EQ(seen.lpa, "new.host");
    EXPECT_EQ(seen.lpp, "2");
}

}  // namespace
}  // namespace tivoran::window
