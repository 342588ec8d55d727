// The new-version notices through the real window: the Yes / No / Cancel box of the message-box
// path answered as scripted, the launcher (recorded), the registry and the install test of
// TForm1, and restarts of pallimo that read the registry anew. Last, pallimo's own update with
// the real main loop, which ends while the check still runs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <map>

#include "pallimo/check/check_thread.h"
#include "pallimo/check/download.h"
#include "pallimo/check/record_layout.h"
#include "pallimo/check/shared_state.h"
#include "pallimo/check/version_notice_texts.h"
#include "pallimo/check/version_notices.h"
#include "pallimo/window/about_box.h"
#include "pallimo/window/check_sister.h"
#include "pallimo/window/option_form.h"
#include "pallimo/window/tests/form_fixture.h"
#include "platform/http.h"
#include "platform/qt/main_thread_runner.h"
#include "platform/thread.h"
#include "testing/servers/download_pages.h"
#include "testing/servers/maker_site.h"
#include "testing/wait_until.h"

namespace tivoran::window::testing {
namespace {

namespace fs = std::filesystem;
using tivoran::testing::MakerSite;
using Answer = MessageBox::Answer;
using Field = int LatestInfoFields::*;

// Short names for the three answers keep each row of the case table narrow.
constexpr Answer kYes = MessageBox::AnswerYes;
constexpr Answer kNo = MessageBox::AnswerNo;
constexpr Answer kCancel = MessageBox::AnswerCancel;

// LatestInfo with pallimo at its own version and no sister version, but for the given fields.
LatestInfoFields Latest(std::initializer_list<std::pair<Field, int>> versions) {
    // The loop sets the five sister fields it names to 0 through member pointers, pallimoVersion
    // becomes 51, and then each listed pair overrides. For example, Latest({{kLatestCarvelle,
    // 22}}) gives pallimo 51, Carvelle 22 and 0 for the other four.
    LatestInfoFields latest;
    for (Field f : {&LatestInfoFields::quastrelVersion, &LatestInfoFields::ferrowindVersion,
                    &LatestInfoFields::carvelleVersion, &LatestInfoFields::dembreyVersion,
                    &LatestInfoFields::rezivoruvoVersion})
        latest.*f = 0;
    latest.pallimoVersion = 51;
    // Pairs are applied in order, so a kLatestPallimo pair replaces the 51, and a later pair for
    // the same field would win.
    for (const auto& [field, version] : versions) latest.*field = version;
    return latest;
}
// Each constant is a pointer to an int member of LatestInfoFields, so a table row names a field by
// constant and Latest writes it through `latest.*field`.
constexpr Field kLatestPallimo = &LatestInfoFields::pallimoVersion;
constexpr Field kLatestRezivoruvo = &LatestInfoFields::rezivoruvoVersion;
constexpr Field kLatestCarvelle = &LatestInfoFields::carvelleVersion;
constexpr Field kLatestQuastrel = &LatestInfoFields::quastrelVersion;
constexpr Field kLatestDembrey = &LatestInfoFields::dembreyVersion;

// One check of a run: its LatestInfo, the answers to its boxes, and what it must have done.
struct Check {
    // Start() builds a new form from the registry as the earlier checks of the same case left it,
    // so a restart sees their writes.
    bool restartFirst = false;  // pallimo is started again before this check
    LatestInfoFields latest;
    // Next() takes these front to back; once they run out the answerer says No, and any answer
    // still left after the check fails the test.
    std::vector<Answer> answers;
    // Compared in order with what Box() makes of each recorded request.
    std::vector<std::string> boxes;     // "<first line> update|download"
    // Compared with what Launch() makes of each record; a URL outside the mirror would show as
    // "other:<url>", which no row expects.
    std::vector<std::string> launches;  // "quendle <argument>" or "mirror:<page path>"
    // Only registry writes whose name begins with "new" are compared, in the order they happened.
    std::vector<std::string> writes;    // "name=value" of the version values
    // Checked against the tray icon being hidden after the check.
    bool ends = false;                  // pallimo ended for its update
};

// Install() looks the index up with FindSisterProgram and writes its values into the section named
// by that program's productKey.
struct Sister {
    int sisterIndex;
    const char* now;  // its InstalledVersion
};

// All of a case's values, installs and DownloadPageFile texts are in place before the first
// Start(). Its checks then run in order over one registry. From the case names, "cnt" 9 makes the
// first start StartCount 10 and a restart StartCount 11.
struct Case {
    const char* name;
    std::map<std::string, std::string> values;  // of "K-PALLIMO"; "cnt" is StartCount - 1
    std::vector<Sister> installed;
    std::map<std::string, std::string> mirrorFiles;  // DownloadPageFile texts by ProductCode
    std::vector<Check> checks;
};

// Each check: {restart first, LatestInfo, answers, boxes, launches, writes, ends}.
// clang-format off
const Case kCases[] = {
    {"Cancel on pallimo's notice silences that version for good",
     {{"new", "0051"}}, {}, {},
     {{false, Latest({{kLatestPallimo, 52}}), {kCancel}, {"Tivoran Ver 5.2 update"}, {}, {"new=0052"}},
      {false, Latest({{kLatestPallimo, 52}}), {}, {}, {}, {}},
      {true,  Latest({{kLatestPallimo, 52}}), {}, {}, {}, {}},
      {true,  Latest({{kLatestPallimo, 52}}), {}, {}, {}, {}}}},
    {"No on pallimo's notice: again after the next start",
     {}, {}, {},
     {{false, Latest({{kLatestPallimo, 52}}), {kNo}, {"Tivoran Ver 5.2 update"}, {}, {}},
      {false, Latest({{kLatestPallimo, 52}}), {}, {}, {}, {}},
      {true,  Latest({{kLatestPallimo, 52}}), {kNo}, {"Tivoran Ver 5.2 update"}, {}, {}}}},
    {"Yes on pallimo's notice starts quendle 5 and ends pallimo; \"new\" stays",
     {}, {}, {},
     {{false, Latest({{kLatestPallimo, 52}}), {kYes}, {"Tivoran Ver 5.2 update"}, {"quendle 5"}, {}, true},
      {true,  Latest({{kLatestPallimo, 52}}), {kNo}, {"Tivoran Ver 5.2 update"}, {}, {}}}},
    {"A new pallimo keeps every sister out of that check, also after No",
     {{"cnt", "24"}, {"new4", "0021"}}, {}, {},
     {{false, Latest({{kLatestPallimo, 100}, {kLatestCarvelle, 22}}), {kNo}, {"Tivoran Ver 10.0 update"}, {}, {}},
      {false, Latest({{kLatestPallimo, 100}, {kLatestCarvelle, 22}}), {kNo}, {"Carvelle Ver 2.2 download"}, {}, {}}}},
    {"StartCount 10 lets no REZIVoruvo notice through, 11 gives its download notice",
     {{"cnt", "9"}, {"new6", "0011"}}, {{kRezivoruvo, "0011"}}, {},
     {{false, Latest({{kLatestRezivoruvo, 12}}), {}, {}, {}, {}},
      {true,  Latest({{kLatestRezivoruvo, 12}}), {kYes}, {"REZIVoruvo Ver 1.2 download"},
       {"mirror:/download/lhw.html"}, {"new6=0012"}}}},
    {"Carvelle installed older: quendle 14 and \"new4\" = \"0022\"",
     {{"cnt", "24"}, {"new4", "0021"}}, {{kCarvelle, "0021"}}, {},
     {{false, Latest({{kLatestCarvelle, 22}}), {kYes}, {"Carvelle Ver 2.2 update"}, {"quendle 14"}, {"new4=0022"}},
      {true,  Latest({{kLatestCarvelle, 22}}), {}, {}, {}, {}}}},
    {"Carvelle not installed: the download notice; Cancel silences it",
     {{"cnt", "24"}, {"new4", "0021"}}, {}, {},
     {{false, Latest({{kLatestCarvelle, 22}}), {kCancel}, {"Carvelle Ver 2.2 download"}, {}, {"new4=0022"}},
      {true,  Latest({{kLatestCarvelle, 22}}), {}, {}, {}, {}}}},
    {"Carvelle installed at that version: no box, \"new4\" written, no other notice that check",
     {{"cnt", "44"}, {"new4", "0021"}, {"new2", "0029"}}, {{kCarvelle, "0022"}, {kQuastrel, "0029"}}, {},
     {{false, Latest({{kLatestCarvelle, 22}, {kLatestQuastrel, 30}}), {}, {}, {}, {"new4=0022"}},
      {false, Latest({{kLatestCarvelle, 22}, {kLatestQuastrel, 30}}), {kNo}, {"Quastrel Ver 3.0 update"}, {}, {}}}},
    {"Two new versions come in two checks",
     {{"cnt", "44"}, {"new4", "0021"}, {"new2", "0029"}}, {{kCarvelle, "0021"}, {kQuastrel, "0029"}}, {},
     {{false, Latest({{kLatestCarvelle, 22}, {kLatestQuastrel, 30}}), {kNo}, {"Carvelle Ver 2.2 update"}, {}, {}},
      {false, Latest({{kLatestCarvelle, 22}, {kLatestQuastrel, 30}}), {kYes}, {"Quastrel Ver 3.0 update"},
       {"quendle 12"}, {"new2=0030"}},
      {false, Latest({{kLatestCarvelle, 22}, {kLatestQuastrel, 30}}), {}, {}, {}, {}}}},
    {"A version equal to the offered one gives nothing",
     {{"cnt", "59"}, {"new", "0052"}, {"new5", "0005"}}, {}, {},
     {{false, Latest({{kLatestPallimo, 52}, {kLatestDembrey, 5}}), {}, {}, {}, {}}}},
    {"Dembrey .5 with StartCount 60, and a field that reads 9999",
     {{"cnt", "59"}}, {{kDembrey, "0004"}}, {},
     {{false, Latest({{kLatestDembrey, 5}}), {kYes}, {"Dembrey Ver .5 update"}, {"quendle 17"}, {"new5=0005"}},
      {false, Latest({{kLatestPallimo, 9999}}), {kNo}, {"Tivoran Ver 999.9 update"}, {}, {}}}},
    {"A DownloadPageFile holding a file path gives no box and writes nothing",
     {{"cnt", "24"}}, {}, {{"cvl", "/usr/bin/xterm\r\n"}},
     {{false, Latest({{kLatestCarvelle, 22}}), {}, {}, {}, {}},
      {true,  Latest({{kLatestCarvelle, 22}}), {}, {}, {}, {}}}},
    {"A DownloadPageFile holding a script gives no box",
     {{"cnt", "24"}}, {}, {{"cvl", "#!/bin/sh\r\nxdg-open http://127.0.0.1/ ; rm -rf ~\r\n"}},
     {{false, Latest({{kLatestCarvelle, 22}}), {}, {}, {}, {}}}},
    {"An empty DownloadPageFile gives no box",
     {{"cnt", "24"}}, {}, {{"cvl", "\r\n"}},
     {{false, Latest({{kLatestCarvelle, 22}}), {}, {}, {}, {}}}},
};
// clang-format on

class VersionNoticeFormTest : public FormTest {
  protected:
    // Runs once for the whole suite, before any test publishes pages or starts a check.
    static void SetUpTestSuite() { platform::InitHttp(); }

    // The fixture's SetUp runs first because the test folder and registry come from it. The
    // download timeout, the published pages and the conf file named by TIVORAN_CONF then point the
    // code under test at the local site. The answerer is installed last.
    void SetUp() override {
        FormTest::SetUp();
        SetDownloadTimeoutForTesting(2000);
        tivoran::testing::PublishDownloadPages(site);
        const std::string conf = dir.dir() + "tivoran.conf";
        tivoran::testing::WriteMakerConf(conf, site);
        setenv("TIVORAN_CONF", conf.c_str(), 1);
        ResidentUser();
        // Every request is recorded, even once the script is empty, so an unexpected box still
        // shows up in the comparison.
        MessageBox::SetAnswerer([this](const MessageBox::Request& r) {
            boxes.push_back(r);
            return answers.empty() ? kNo : Next();
        });
    }
    // The timeout goes back to 0 and TIVORAN_CONF is removed, so later suites inherit neither.
    void TearDown() override {
        FormTest::TearDown();
        SetDownloadTimeoutForTesting(0);
        unsetenv("TIVORAN_CONF");
    }

    // A resident user whose first run is behind.
    void ResidentUser() {
        // The test calls this again after clearing the registry for each case, so every case
        // begins from these same three values.
        registry.Set("win", "0");
        registry.Set("mod", "1");
        registry.Set("snd", "0");
    }

    // Precondition: answers is not empty; the answerer checks this before calling.
    Answer Next() {
        const Answer a = answers.front();
        answers.erase(answers.begin());
        return a;
    }

    // The sister gets a program file under the test folder, and its registry section holds dat=1,
    // its folder and its installed version. FindSisterProgram is taken to know every index the
    // table uses.
    void Install(const Sister& sister) {
        const SisterProgram* program = FindSisterProgram(sister.sisterIndex);
        const std::string folder = dir.dir() + "sisters/" + program->productKey;
        tivoran::testing::WriteFileBytes(folder + "/" + program->programFile, "#!/bin/true\n");
        registry.Set("dat", "1", program->productKey);
        registry.Set("dir", folder, program->productKey);
        registry.Set("now", sister.now, program->productKey);
    }

    // A new start of pallimo with the registry as it is now.
    TForm1& Start() {
        // The old form goes before ResetShared, and Create then reads the registry anew. The
        // writes Create made are cleared so that checks compare only their own.
        form.reset();
        ResetShared();
        TForm1& f = Create();
        Shared().initialLoad = false;
        Shared().checkRunning = false;
        registry.writes.clear();
        return f;
    }

    // A program launch becomes its file name and arguments, so a target ending in app/quendle with
    // argument 5 gives "quendle 5". A URL becomes "mirror:" plus whatever follows the mirror's
    // root.
    std::string Launch(const platform::LaunchRecord& r) const {
        if (r.kind == platform::LaunchRecord::Program) {
            std::string text = fs::path(r.target).filename().string();
            for (const std::string& a : r.arguments) text += " " + a;
            return text;
        }
        const std::string mirror = site.mirror().Url("");
        // rfind at position 0 is a prefix test; for example, the root followed by
        // "/download/lhw.html" gives "mirror:/download/lhw.html".
        if (r.target.rfind(mirror, 0) == 0) return "mirror:" + r.target.substr(mirror.size());
        return "other:" + r.target;
    }

    // The request text is cut at the first phrase, and the whole text is kept when that phrase is
    // absent. The label is "update" when the text holds the second phrase and "download"
    // otherwise, as in "Carvelle Ver 2.2 download".
    std::string Box(const MessageBox::Request& r) const {
        const std::string firstLine = r.text.substr(0, r.text.find(" がリリースされました"));
        const bool update = r.text.find("今すぐアップデートしますか？") != std::string::npos;
        return firstLine + (update ? " update" : " download");
    }

    MakerSite site;
    std::vector<Answer> answers;
};

TEST_F(VersionNoticeFormTest, TheNoticesOfTheTable) {
    // Given where a runner of steps is taken: it runs each step at once on the test's thread and
    // reports true.
    const auto inline_ = [](const std::function<void()>& step) {
        step();
        return true;
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Clearing every section keeps values and sister installs of an earlier case out of this
        // one.
        registry.sections.clear();
        ResidentUser();
        for (const auto& [name, value] : c.values) registry.Set(name, value);
        for (const Sister& sister : c.installed) Install(sister);
        for (const auto& [code, text] : c.mirrorFiles)
            tivoran::testing::SetDownloadPageFile(site, false, code, text);
        // A pointer, because Start() replaces the form and a restart must repoint it.
        TForm1* f = &Start();
        int number = 0;
        for (const Check& check : c.checks) {
            SCOPED_TRACE("check " + std::to_string(++number));
            if (check.restartFirst) f = &Start();
            // Boxes, launches and writes are cleared before each check, so the expectations cover
            // that check alone.
            boxes.clear();
            launches.clear();
            registry.writes.clear();
            answers = check.answers;

            // Each check gets a fresh IdleWorker and runs the new-version step directly, without a
            // check thread.
            IdleWorker worker;
            RunNewVersionStep(worker, check.latest, false, inline_);

            std::vector<std::string> shown, started, written;
            // Whatever the row, every notice must carry the new-version caption and the Yes / No /
            // Cancel buttons.
            for (const auto& box : boxes) {
                EXPECT_EQ(box.caption, kNewVersionCaption);
                EXPECT_EQ(box.buttons, MessageBox::YesNoCancel);
                shown.push_back(Box(box));
            }
            for (const auto& launch : launches) started.push_back(Launch(launch));
            // The "new" prefix takes in "new" as well as "new2", "new4", "new5" and "new6".
            for (const auto& [name, value] : registry.writes)
                if (name.rfind("new", 0) == 0) written.push_back(name + "=" + value);
            EXPECT_EQ(shown, check.boxes);
            EXPECT_EQ(started, check.launches);
            EXPECT_EQ(written, check.writes);
            EXPECT_TRUE(answers.empty()) << "a scripted answer was not asked for";
            EXPECT_EQ(!f->TrayIcon1->Visible(), check.ends);
        }
        // Sets every code's DownloadPageFile back to its page's URL, undoing the texts this case
        // put there before the next case starts.
        for (const auto& code : tivoran::testing::kDownloadPageCodes)
            tivoran::testing::SetDownloadPageFile(
                site, false, code, tivoran::testing::DownloadPageUrl(site, false, code));
    }
}

// Yes on pallimo's own notice inside a real check with the real main loop: quendle is started,
// the loop ends, and the check lets go although its end step can no longer run. No dialog that
// is open keeps pallimo from ending, not even the version dialog, which gives way to OK alone.
TEST_F(VersionNoticeFormTest, OwnUpdateEndsTheMainLoopWhateverIsOpenAndTheCheckDoesNotWait) {
    // The result files of all games are copied into the data folder before the form is created.
    for (Game game : kAllGames)
        fs::copy_file(tivoran::testing::DataPath(ResultFileName(game)),
                      DataDir() + ResultFileName(game), fs::copy_options::overwrite_existing);
    // The site offers pallimo 52, so the check finds version 5.2 and shows the one notice expected
    // below.
    site.SetLatestInfoField(tivoran::testing::kPallimoVersion, 52);

    // Each entry's step opens its dialogs on the new form before the main loop starts.
    const struct {
        const char* name;
        std::function<void(TForm1&)> open;
    } cases[] = {
        {"nothing", [](TForm1&) {}},
        {"the options dialog", [](TForm1& f) { f.ToolButton4Click(); }},
        {"the version dialog from the tray", [](TForm1& f) { f.N51Click(); }},
        {"the version dialog over the options dialog",
         [](TForm1& f) {
             f.ToolButton4Click();
             Form2->Button6Click();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        launches.clear();
        ResetShared();
        // The lambda captures `thread` by reference, and `thread` is set only once `worker`
        // exists, before Resume and the loop. Any call to terminateCheckThread from within the
        // loop therefore finds a live CheckThread.
        CheckThread* thread = nullptr;
        FormEnvironment env = Environment();
        env.terminateCheckThread = [&] { thread->Terminate(); };
        form = std::make_unique<TForm1>(env);
        form->FormCreate();
        // Each game's drawCount is set to the site's total draws for the matching maker game.
        for (Game game : kAllGames)
            Shared().drawCount[Index(game)] =
                site.TotalDraws(tivoran::testing::MakerGame(Index(game)));
        Shared().initialLoad = false;
        registry.writes.clear();
        // One Yes, for the single notice the check is expected to show.
        answers = {kYes};
        c.open(*form);

        // The runner is installed before the worker starts, and after the loop it is cleared with
        // SetMainThreadRunner(nullptr).
        platform::InstallMainThreadRunner();
        Shared().checkRunning = true;
        CheckThread worker(true);
        thread = &worker;
        worker.Resume();
        // The guard ends the loop after 20 s if the update never does; guardFired must stay false
        // for the case to pass.
        bool guardFired = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            guardFired = true;
            QCoreApplication::exit(0);
        });
        guard.start(20000);
        QApplication::exec();
        platform::EndMainThreadSteps();  // as pallimo's main does once the loop has returned
        // The test first waits for Finished and then calls WaitFor, so the worker has ended before
        // it leaves scope at the end of the iteration.
        EXPECT_TRUE(tivoran::testing::WaitUntil([&] { return worker.Finished(); }));
        worker.WaitFor();
        platform::SetMainThreadRunner(nullptr);

        EXPECT_FALSE(guardFired);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(Box(boxes[0]), "Tivoran Ver 5.2 update");
        ASSERT_EQ(launches.size(), 1u);
        EXPECT_EQ(Launch(launches[0]), "quendle 5");
        // The launch goes to quendle in the test folder's app directory.
        EXPECT_EQ(launches[0].target, dir.dir() + "app/quendle");
        // Yes writes no "new" value, matching the table row in which "new" stays after Yes.
        for (const auto& write : registry.writes) EXPECT_NE(write.first, "new");
        EXPECT_FALSE(Shared().checkRunning);
        EXPECT_FALSE(form->TrayIcon1->Visible());
        // The dialogs a case may have opened are deleted, and the form is reset before the next
        // case creates its own.
        delete AboutBox;
        delete Form2;
        form.reset();
    }
}

}  // namespace
}  // namespace tivoran::window::testing
