// The program as pallimo starts it: a number that selects no product ends it at once, without a
// window and without starting anything; closed by the user it starts the product again; ended
// by a termination signal mid-download it stops the download, removes "temp.exe", leaves the
// installed program as it was and starts nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <string>

#include "platform/registry.h"
#include "testing/file_links.h"
#include "testing/program_runs.h"
#include "testing/servers/update_site.h"
#include "testing/test_profile.h"
#include "testing/wait_until.h"

namespace {

namespace fs = std::filesystem;
using tivoran::testing::ExpectEachEndsAtOnce;
using tivoran::testing::ExpectStaysUp;
using tivoran::testing::ReadFileBytes;
using tivoran::testing::WaitUntil;

TEST(QuendleProgram, UnlistedProductNumbersEndAtOnce) {
    ExpectEachEndsAtOnce(QStringLiteral(QUENDLE_PROGRAM),
                         {{}, {"0"}, {"10"}, {"15"}, {"99"}, {"abc"}, {"-1"}});
}

TEST(QuendleProgram, StaysUpWithItsWindowForAListedProduct) {
    ExpectStaysUp(QStringLiteral(QUENDLE_PROGRAM), {QStringLiteral("5")});
}

// Quastrel ("12") in a folder of its own, offered one version up by servers that send its new
// program one byte at a time; the updater records the programs it would start.
class QuendleRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tivoran::platform::RegistryStore store;
        const std::string key = "Software\\QuillmossSoft\\QUASTREL";
        store.Write(key, "dir", product.path().string());
        store.Write(key, "now", "0030");
        store.Write(key, "ldf", "0");
        tivoran::testing::WriteFileBytes(Program(), kOldBuild);
        fs::permissions(Program(), fs::perms(0755));
        update.SetListedVersion(2, 31);
        update.SetProgramFile(2, "#!/bin/sh\n" + std::string(2048, 'n'));
        update.SetProgramFault(tivoran::testing::ProgramFault::Trickle);
        tivoran::testing::WriteMakerConf(Conf(), site, {{"UpdateKey", update.UpdateKey()}});
    }
    void TearDown() override {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    void Start(const char* press) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TIVORAN_CONF"), QString::fromStdString(Conf()));
        env.insert(QStringLiteral("TIVORAN_LAUNCH_LOG"), QString::fromStdString(LaunchLog()));
        env.insert(QStringLiteral("TIVORAN_PRESS"), QString::fromLatin1(press));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral(QUENDLE_UNDER_TEST), {QStringLiteral("12")});
        ASSERT_TRUE(process.waitForStarted(5000));
    }
    // Ended by itself with exit code 0, not killed by a signal.
    void ExpectOrderlyEnd() {
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }
    std::string Program() const { return (product.path() / "quastrel").string(); }
    fs::path Temp() const { return product.path() / "temp.exe"; }
    std::string Conf() const { return (elsewhere.path() / "tivoran.conf").string(); }
    std::string LaunchLog() const { return (elsewhere.path() / "launches").string(); }

    static constexpr const char* kOldBuild = "#!/bin/sh\necho old\n";
    tivoran::testing::ScopedProfile profile;
    tivoran::testing::TempDir product, elsewhere;
    tivoran::testing::MakerSite site;
    tivoran::testing::UpdateSite update{site};
    QProcess process;
};

TEST_F(QuendleRunTest, ClosedByTheUserItStartsTheProductAgain) {
    Start("Cancel");
    ExpectOrderlyEnd();
    EXPECT_EQ(ReadFileBytes(LaunchLog()), Program() + "\n");
}

// A logout (SIGHUP, then SIGTERM), Ctrl+C (SIGINT) or `kill` in the middle of the download.
TEST_F(QuendleRunTest, SignalMidDownloadEndsInOrderAndStartsNothing) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        fs::remove(LaunchLog());
        fs::remove(Temp());
        Start("Start");
        ASSERT_TRUE(WaitUntil([&] {
            std::error_code ec;
            return fs::file_size(Temp(), ec) > 0 && !ec;
        }));
        ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), signal), 0);
        ExpectOrderlyEnd();
        EXPECT_FALSE(fs::exists(Temp()));
        EXPECT_EQ(ReadFileBytes(Program()), kOldBuild);
        EXPECT_EQ(tivoran::testing::Names(product.path()), std::vector<std::string>{"quastrel"});
        EXPECT_FALSE(fs::exists(LaunchLog()));
    }
}

}  // namespace
