// Real pallimo processes (the test build) with one private profile: the second is refused with
// the already-running message and ends; the first goes on; a termination signal ends a run in
// order, whatever dialog or box is open. Boxes go to a log, not the screen, unless a test wants
// one on the screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <cerrno>
#include <filesystem>

#include "testing/hive_lock.h"
#include "testing/servers/maker_site.h"
#include "testing/test_profile.h"

namespace {

namespace fs = std::filesystem;
using tivoran::testing::ReadFileBytes;
using tivoran::testing::WriteFileBytes;

class SingleInstanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path data = profile.dataHome() / "QuillmossSoft" / "K-PALLIMO";
        for (const char* f : {"dat_lot6.pld", "dat_mini.pld", "dat_num4.pld", "dat_num3.pld"})
            WriteFileBytes(data / f, "");
        env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TIVORAN_MESSAGE_LOG", QString::fromStdString(log().string()));
        env.insert("TIVORAN_CONF", QString::fromStdString((profile.root() / "none.conf").string()));
    }
    void TearDown() override {
        for (QProcess* p : {&first, &second}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }
    fs::path log() const { return profile.root() / "boxes.log"; }
    void Start(QProcess& p, const QStringList& args = {}) {
        p.setProcessEnvironment(env);
        p.start(PALLIMO_BINARY, args);
        ASSERT_TRUE(p.waitForStarted(5000));
    }
    // The first instance is up once its window can be found.
    bool WaitForWindow(qint64 pid) {
        const QString socket = QDir(QString::fromStdString((profile.root() / "runtime").string()))
                                   .filePath(QStringLiteral("window-TForm1-%1").arg(pid));
        for (int i = 0; i < 500; ++i) {
            if (QFileInfo::exists(socket)) return true;
            QThread::msleep(10);
        }
        return false;
    }

    // The run's TIVORAN_OPEN window is up once the run says so.
    static bool WaitForOpen(QProcess& p) {
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000 && p.state() == QProcess::Running) {
            p.waitForReadyRead(100);
            out += p.readAllStandardOutput();
            if (out.contains("open\n")) return true;
        }
        return false;
    }

    tivoran::testing::ScopedProfile profile;
    QProcessEnvironment env;
    QProcess first, second;
};

TEST_F(SingleInstanceTest, SecondStartIsRefusedAndTheFirstGoesOn) {
    Start(first);
    ASSERT_TRUE(WaitForWindow(first.processId())) << ReadFileBytes(log());
    Start(second);
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(ReadFileBytes(log()), "Tivoran|既にTivoranは起動しています\n");
    EXPECT_EQ(first.state(), QProcess::Running);

    // Once the first has gone, a new start owns the guard again (also after a hard end).
    first.kill();
    first.waitForFinished(5000);
    Start(second);
    EXPECT_TRUE(WaitForWindow(second.processId())) << ReadFileBytes(log());
    EXPECT_EQ(ReadFileBytes(log()), "Tivoran|既にTivoranは起動しています\n");
}

TEST_F(SingleInstanceTest, MissingResultFileEndsTheStartAndReleasesTheGuard) {
    fs::remove(profile.dataHome() / "QuillmossSoft" / "K-PALLIMO" / "dat_mini.pld");
    Start(first);
    ASSERT_TRUE(first.waitForFinished(15000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(ReadFileBytes(log()), "Tivoran|データの初期化に失敗しました　【0】\n");
}

// A FIFO in place of the settings hive is unreadable: the start says so in Japanese, naming
// the file and what to do, and ends at once; the FIFO stays as it was.
TEST_F(SingleInstanceTest, FifoInPlaceOfTheHiveEndsTheStartWithItsError) {
    const fs::path hive = profile.configHome() / "QuillmossSoft" / "user.reg";
    fs::create_directories(hive.parent_path());
    ASSERT_EQ(::mkfifo(hive.c_str(), 0600), 0);
    Start(first);
    ASSERT_TRUE(first.waitForFinished(15000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(ReadFileBytes(log()), "Tivoran|設定ファイルを読み込めませんでした\n" + hive.string() +
                                        "\n\nファイルが壊れているか、読み込みが許可されていま"
                                        "せん。\nこのファイルを別の場所へ移動すると、Tivoranは初"
                                        "期設定で起動します。\n");
    EXPECT_EQ(fs::status(hive).type(), fs::file_type::fifo);
}

// Another program keeps the hive's lock (a sister program that hangs): after the wait the start
// says so and ends, the hive as it was and the guard free; once the lock goes, a start comes up.
TEST_F(SingleInstanceTest, AHeldHiveLockEndsTheStartWithItsBox) {
    const fs::path hive = profile.configHome() / "QuillmossSoft" / "user.reg";
    const std::string settings =
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\QuillmossSoft\\K-PALLIMO]\n\"win\"=\"1\"\n";
    WriteFileBytes(hive, settings);
    env.insert("TIVORAN_HIVE_LOCK_WAIT_MS", "100");
    {
        const tivoran::testing::HeldHiveLock held(hive);
        ASSERT_TRUE(held.Held());
        Start(first);
        ASSERT_TRUE(first.waitForFinished(15000)) << "the start waits for the lock for ever";
        EXPECT_EQ(first.exitCode(), 0);
        EXPECT_EQ(ReadFileBytes(log()), "Tivoran|設定ファイルが他のプログラムに使用されています\n" +
                                            hive.string() +
                                            "\n\nそのプログラムを終了するか、しばらく待ってから、"
                                            "もう一度お試しください。\n");
        EXPECT_EQ(ReadFileBytes(hive), settings);
    }
    Start(second);
    EXPECT_TRUE(WaitForWindow(second.processId())) << ReadFileBytes(log());
}

// A FIFO in place of a ResultFile: the start's load finds it unreadable instead of waiting for
// a writer, and a termination signal ends the run in order.
TEST_F(SingleInstanceTest, FifoInPlaceOfAResultFileLeavesTheRunEndable) {
    const fs::path mini = profile.dataHome() / "QuillmossSoft" / "K-PALLIMO" / "dat_mini.pld";
    fs::remove(mini);
    ASSERT_EQ(::mkfifo(mini.c_str(), 0600), 0);
    Start(first);
    ASSERT_TRUE(WaitForWindow(first.processId())) << ReadFileBytes(log());
    // No reader waits on the FIFO: a writer's open without waiting finds none (ENXIO), where
    // a load stuck in its open would be one for ever.
    for (int i = 0; i < 40; ++i) {
        const int writer = ::open(mini.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        const int error = errno;
        if (writer >= 0) ::close(writer);
        ASSERT_EQ(writer, -1) << "pallimo waits on the FIFO";
        ASSERT_EQ(error, ENXIO);
        QThread::msleep(50);
    }
    ASSERT_EQ(::kill(static_cast<pid_t>(first.processId()), SIGTERM), 0);
    ASSERT_TRUE(first.waitForFinished(15000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(fs::status(mini).type(), fs::file_type::fifo);
}

// A check with news that reaches a FIFO at a ResultFile's path leaves the FIFO in place (the
// full-file step fails instead of renaming a file over it), and a termination signal still
// ends the run at once.
TEST_F(SingleInstanceTest, FifoAtAResultFilePathStaysThroughACheckWithNews) {
    tivoran::testing::MakerSite site;
    site.SetLatestInfoField(tivoran::testing::kPallimoVersion, 52);  // a box ends the check
    const fs::path conf = profile.root() / "tivoran.conf";
    tivoran::testing::WriteMakerConf(conf.string(), site);
    env.insert("TIVORAN_CONF", QString::fromStdString(conf.string()));
    env.insert("TIVORAN_OPEN", "check");
    env.remove("TIVORAN_MESSAGE_LOG");  // the box is awaited on the screen
    const fs::path data = profile.dataHome() / "QuillmossSoft" / "K-PALLIMO";
    for (const char* f : {"dat_lot6.pld", "dat_num4.pld", "dat_num3.pld"})
        fs::copy_file(tivoran::testing::DataPath(f), data / f,
                      fs::copy_options::overwrite_existing);
    const fs::path mini = data / "dat_mini.pld";
    fs::remove(mini);
    ASSERT_EQ(::mkfifo(mini.c_str(), 0600), 0);

    Start(first);
    ASSERT_TRUE(WaitForOpen(first)) << first.readAllStandardError().toStdString();
    int miniDownloads = 0;  // the check did reach the full-file step of MiniLOTO
    for (auto* server : {&site.main(), &site.mirror()})
        for (bool lineBreaks : {false, true})
            miniDownloads += server->RequestCount(tivoran::testing::MakerSite::FullFileRoute(
                tivoran::testing::kMiniLoto, lineBreaks));
    EXPECT_GE(miniDownloads, 1);
    EXPECT_EQ(fs::symlink_status(mini).type(), fs::file_type::fifo);
    ASSERT_EQ(::kill(static_cast<pid_t>(first.processId()), SIGTERM), 0);
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(fs::symlink_status(mini).type(), fs::file_type::fifo);
    EXPECT_FALSE(fs::exists(data / "tmp_mini.pld"));
}

TEST_F(SingleInstanceTest, TerminationSignalEndsTheRunInOrder) {
    for (int signalNumber : {SIGTERM, SIGINT}) {
        Start(first);
        ASSERT_TRUE(WaitForWindow(first.processId())) << ReadFileBytes(log());
        ASSERT_EQ(::kill(static_cast<pid_t>(first.processId()), signalNumber), 0);
        ASSERT_TRUE(first.waitForFinished(15000)) << signalNumber;
        EXPECT_EQ(first.exitStatus(), QProcess::NormalExit) << signalNumber;
        EXPECT_EQ(first.exitCode(), 0) << signalNumber;
    }
    EXPECT_EQ(ReadFileBytes(log()), "");
}

// Once pallimo has decided to end, no open dialog or box may keep it: the run ends, and with it
// its hold on the single-instance guard, so that the next start comes up.
TEST_F(SingleInstanceTest, TerminationSignalEndsTheRunWhateverIsOpen) {
    tivoran::testing::MakerSite site;
    site.SetLatestInfoField(tivoran::testing::kPallimoVersion, 52);  // the check's notice
    const fs::path conf = profile.root() / "tivoran.conf";
    tivoran::testing::WriteMakerConf(conf.string(), site);
    env.insert("TIVORAN_CONF", QString::fromStdString(conf.string()));
    for (const char* f : {"dat_lot6.pld", "dat_mini.pld", "dat_num4.pld", "dat_num3.pld"})
        fs::copy_file(tivoran::testing::DataPath(f),
                      profile.dataHome() / "QuillmossSoft" / "K-PALLIMO" / f,
                      fs::copy_options::overwrite_existing);
    const QProcessEnvironment plain = env;

    const struct {
        const char* open;
        bool boxOnScreen;
        int signalNumber;
    } cases[] = {
        {"options", false, SIGTERM},
        {"version", false, SIGINT},
        {"options-version", false, SIGHUP},
        {"exit-question", true, SIGTERM},
        {"check", true, SIGHUP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.open);
        env = plain;
        env.insert("TIVORAN_OPEN", c.open);
        if (c.boxOnScreen) env.remove("TIVORAN_MESSAGE_LOG");
        Start(first);
        ASSERT_TRUE(WaitForOpen(first)) << first.readAllStandardError().toStdString();
        ASSERT_EQ(::kill(static_cast<pid_t>(first.processId()), c.signalNumber), 0);
        ASSERT_TRUE(first.waitForFinished(10000));
        EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first.exitCode(), 0);

        env = plain;
        Start(second);
        EXPECT_TRUE(WaitForWindow(second.processId()));
        EXPECT_EQ(second.state(), QProcess::Running);
        ASSERT_EQ(::kill(static_cast<pid_t>(second.processId()), SIGTERM), 0);
        ASSERT_TRUE(second.waitForFinished(10000));
    }
    EXPECT_EQ(ReadFileBytes(log()), "");
}

}  // namespace
