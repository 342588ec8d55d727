// The updater window with its worker and the loopback servers: the states of the buttons, the
// close path (temp.exe deleted, the product started unless replacing it failed), stopping a run,
// and one real update of a stand-in product that is then started again.
#include "quendle/updater_form.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>
#include <chrono>
#include <filesystem>

#include "platform/file_ops.h"
#include "platform/folders.h"
#include "platform/http.h"
#include "platform/process.h"
#include "platform/qt/main_thread_runner.h"
#include "platform/qt/tests/program_icon_match.h"
#include "platform/qt/tests/wait_until.h"
#include "platform/registry.h"
#include "quendle/update_download.h"
#include "testing/hive_lock.h"
#include "testing/servers/update_site.h"
#include "testing/test_profile.h"
#include "testing/title_bar_expectations.h"

namespace tivoran::quendle {
namespace {

using platform::testing::WaitUntil;

std::string Shown(const QLabel* label) {
    return label->text().toStdString();
}

class UpdaterFormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::InitHttp();
        platform::InstallMainThreadRunner();
        FetchLimits limits;
        limits.timeoutMs = 2000;
        limits.connectRetries = 1;
        SetFetchLimitsForTesting(limits);
        platform::SetAppDirForTesting(dir.dir());
        const std::string conf = dir.dir() + "tivoran.conf";
        testing::WriteMakerConf(conf, site, {{"UpdateKey", update.UpdateKey()}});
        ::setenv("TIVORAN_CONF", conf.c_str(), 1);
        platform::RegistryStore store;
        store.Write("Software\\QuillmossSoft\\K-PALLIMO", "now", "0051");
        store.Write("Software\\QuillmossSoft\\K-PALLIMO", "ldf", "0");
        oldBuild = "#!/bin/sh\necho old >\"$(dirname \"$0\")/started\"\n";
        testing::WriteFileBytes(dir.path() / "pallimo", oldBuild);
        ::chmod((dir.path() / "pallimo").c_str(), 0755);
        newBuild = "#!/bin/sh\necho new >\"$(dirname \"$0\")/started\"\n";
        update.SetProgramFile(5, newBuild);
        RecordStarts();
    }
    void TearDown() override {
        form.reset();
        platform::SetLaunchRecorder(nullptr);
        platform::FileOps::ClearFailures();
        SetFetchLimitsForTesting(FetchLimits{});
        ::unsetenv("TIVORAN_CONF");
        platform::SetAppDirForTesting("");
    }

    void RecordStarts() {
        platform::SetLaunchRecorder([this](const platform::LaunchRecord& r) {
            starts.push_back(r.target);
            return true;
        });
    }
    TForm1& Create(const std::string& number = "5") {
        form = std::make_unique<TForm1>(std::vector<std::string>{number});
        QObject::connect(form.get(), &TForm1::programEnds, [this] { ++programEnds; });
        form->show();
        return *form;
    }
    // A run whose program file stops halfway: the window shows the progress bar meanwhile.
    TForm1& StartStalledDownload() {
        update.SetListedVersion(5, 52);
        update.SetProgramFault(testing::ProgramFault::Stall);
        site.main().SetStallTime(std::chrono::seconds(10));
        TForm1& f = Create();
        f.Button1->click();
        EXPECT_TRUE(WaitUntil([&] { return f.ProgressBar1->isVisible(); }, 10000));
        return f;
    }
    bool VisibleButtons(bool start, bool cancel, bool end, bool stop) const {
        return form->Button1->isVisible() == start && form->Button2->isVisible() == cancel &&
               form->Button3->isVisible() == end && form->Button4->isVisible() == stop;
    }
    bool WaitFinished() {
        return WaitUntil([this] { return form->finished() && form->run()->workerEnded; }, 15000);
    }
    std::string Program() const { return dir.dir() + "pallimo"; }

    testing::ScopedProfile profile;
    testing::TempDir dir;
    testing::MakerSite site;
    testing::UpdateSite update{site};
    std::string oldBuild, newBuild;
    std::unique_ptr<TForm1> form;
    std::vector<std::string> starts;
    int programEnds = 0;
};

TEST_F(UpdaterFormTest, ReadyWindow) {
    TForm1& f = Create();
    EXPECT_EQ(f.windowTitle().toStdString(), "Fernstep");
    EXPECT_TRUE(platform::testing::IsProgramIcon(f.windowIcon()));
    EXPECT_EQ(f.size(), QSize(374, 181));
    EXPECT_EQ(Shown(f.Label1), "Tivoranのバージョンアップを開始します");
    EXPECT_EQ(Shown(f.Label2), "インターネットに接続してからStartボタンをクリックして下さい");
    EXPECT_TRUE(VisibleButtons(true, true, false, false));
    EXPECT_FALSE(f.ProgressBar1->isVisible());
    EXPECT_TRUE(f.Button1->isDefault());
}

// Minimise and close boxes, no maximise box. The window manager's close (the close box or
// Alt+F4) of the ready window closes it as Cancel does.
TEST_F(UpdaterFormTest, TitleBarAndTheWindowManagersClose) {
    TForm1& f = Create();
    testing::ExpectTitleBars({{"updater window", &f, Qt::Window, true, true, true}});
    ASSERT_NE(f.windowHandle(), nullptr);
    EXPECT_TRUE(f.windowHandle()->close());
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(starts, std::vector<std::string>{Program()});
    EXPECT_EQ(programEnds, 1);
}

TEST_F(UpdaterFormTest, UnlistedNumberMakesNoWindow) {
    for (const std::string n : {"", "0", "10", "15", "99", "abc"}) {
        form = std::make_unique<TForm1>(std::vector<std::string>{n});
        EXPECT_FALSE(form->selectsProduct()) << n;
    }
}

TEST_F(UpdaterFormTest, CancelClosesAndStartsTheProduct) {
    testing::WriteFileBytes(dir.path() / "temp.exe", "left over");
    TForm1& f = Create();
    f.Button2->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(starts, std::vector<std::string>{Program()});
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "temp.exe"));
    EXPECT_EQ(programEnds, 1);
}

// A termination signal before any run closes the window as Cancel does, but starts nothing.
TEST_F(UpdaterFormTest, SignalClosesTheReadyWindowAndStartsNothing) {
    testing::WriteFileBytes(dir.path() / "temp.exe", "left over");
    TForm1& f = Create();
    f.EndOnSignal();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(f.closedForGood());
    EXPECT_TRUE(starts.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "temp.exe"));
    EXPECT_EQ(programEnds, 1);
}

TEST_F(UpdaterFormTest, UpToDateRunShowsItsTextsAndEnds) {
    TForm1& f = Create();
    f.Button1->click();
    EXPECT_TRUE(VisibleButtons(false, false, false, true));
    EXPECT_EQ(Shown(f.Label2), "サーバーに接続中...");
    ASSERT_TRUE(WaitFinished());
    EXPECT_EQ(Shown(f.Label2), "現在、ご使用のTivoranは最新ﾊﾞｰｼﾞｮﾝ(Ver5.1)です");
    EXPECT_EQ(Shown(f.Label1), "Tivoranのバージョンアップ処理終了");
    EXPECT_TRUE(VisibleButtons(false, false, true, false));
    EXPECT_TRUE(f.Button3->isDefault());
    f.Button3->click();
    EXPECT_EQ(starts, std::vector<std::string>{Program()});
}

// A program that keeps the hive locked (a sister that hangs): once the wait is over the run
// reads it as it reads an unreadable hive, with the defaults; nothing hangs.
TEST_F(UpdaterFormTest, AHeldHiveLockReadsAsAnUnreadableHive) {
    const testing::ScopedHiveLockWait wait(std::chrono::milliseconds(20));
    const testing::HeldHiveLock held(platform::RegistryStore::DefaultHivePath());
    ASSERT_TRUE(held.Held());
    TForm1& f = Create();
    ASSERT_NE(f.run(), nullptr);
    EXPECT_EQ(f.run()->installedVersion, 17);  // "now" read as missing: the table's default
    EXPECT_EQ(f.run()->connection.ldf, 1);     // the stored "0" is not seen
    EXPECT_TRUE(VisibleButtons(true, true, false, false));
}

TEST_F(UpdaterFormTest, FailedReplacementStartsNothingAtClose) {
    update.SetListedVersion(5, 52);
    platform::FileOps::FailOn(platform::FileOp::Rename, Program());
    TForm1& f = Create();
    f.Button1->click();
    ASSERT_TRUE(WaitFinished());
    EXPECT_EQ(Shown(f.Label2), "Tivoranは起動中のためアップデート出来ませんでした");
    EXPECT_TRUE(f.ProgressBar1->isVisible());
    EXPECT_EQ(Shown(f.Label3), "100 ％");
    f.close();
    EXPECT_TRUE(starts.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "temp.exe"));
    EXPECT_EQ(testing::ReadFileBytes(Program()), oldBuild);
}

TEST_F(UpdaterFormTest, CloseBoxDuringADownloadStopsTheRunFirst) {
    TForm1& f = StartStalledDownload();
    f.close();  // refused: the window stays and the run is told to stop
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(VisibleButtons(false, false, true, false));
    EXPECT_TRUE(starts.empty());
    ASSERT_TRUE(WaitFinished());
    EXPECT_EQ(Shown(f.Label2), "バージョンアップ処理を中止しました");
    f.close();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(starts, std::vector<std::string>{Program()});
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "temp.exe"));
    EXPECT_EQ(testing::ReadFileBytes(Program()), oldBuild);
}

TEST_F(UpdaterFormTest, StopThenCloseWaitsForTheWorker) {
    TForm1& f = StartStalledDownload();
    f.Button4->click();  // 中止: finished at once, the worker still ending
    EXPECT_TRUE(f.finished());
    EXPECT_TRUE(VisibleButtons(false, false, true, false));
    f.Button3->click();
    // The product is started, and temp.exe removed, only once the worker has ended.
    ASSERT_TRUE(WaitUntil([&] { return programEnds == 1; }, 10000));
    EXPECT_TRUE(f.run()->workerEnded.load());
    EXPECT_EQ(starts, std::vector<std::string>{Program()});
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "temp.exe"));
    EXPECT_EQ(Shown(f.Label2), "バージョンアップ処理を中止しました");
}

TEST_F(UpdaterFormTest, StandInProductIsReplacedByTheSignedBuildAndStartedAgain) {
    platform::SetLaunchRecorder(nullptr);  // the product is really started
    update.SetListedVersion(5, 52);
    TForm1& f = Create();
    f.Button1->click();
    ASSERT_TRUE(WaitFinished());
    EXPECT_EQ(Shown(f.Label2), "ダウンロード完了");
    EXPECT_EQ(Shown(f.Label1), "Tivoranのバージョンアップ処理終了");
    EXPECT_EQ(testing::ReadFileBytes(Program()), newBuild);
    f.Button3->click();
    const auto started = dir.path() / "started";
    ASSERT_TRUE(WaitUntil([&] { return testing::ReadFileBytes(started) == "new\n"; }, 10000));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "temp.exe"));
}

}  // namespace
}  // namespace tivoran::quendle
