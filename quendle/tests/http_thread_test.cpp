// HttpThread against the loopback servers: one run per case, from the VersionList to the
// replaced program file, with every server fault the updater has to survive.
#include "quendle/http_thread.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>

#include "platform/file_ops.h"
#include "platform/http.h"
#include "quendle/update_download.h"
#include "testing/file_links.h"
#include "testing/servers/update_site.h"
#include "testing/test_profile.h"

extern char** environ;

namespace tivoran::quendle {
namespace {

namespace fs = std::filesystem;
using testing::Fault;
using testing::ProgramFault;
using S = StatusStep;

class Recorder : public StatusReceiver {
  public:
    void ApplyStatus(const StatusChange& change) override {
        std::lock_guard l(lock_);
        changes_.push_back(change);
    }
    std::vector<StatusChange> changes() const {
        std::lock_guard l(lock_);
        return changes_;
    }
    void Clear() {
        std::lock_guard l(lock_);
        changes_.clear();
    }

  private:
    mutable std::mutex lock_;
    std::vector<StatusChange> changes_;
};

mode_t Umask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

std::string Program(std::size_t size, char fill) {
    std::string bytes = "#!/bin/sh\n";
    bytes.resize(size, fill);
    return bytes;
}

class HttpThreadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::InitHttp();
        FetchLimits limits;
        limits.timeoutMs = 300;
        limits.connectRetries = 1;
        SetFetchLimitsForTesting(limits);
        site.main().SetStallTime(std::chrono::seconds(3));
        site.mirror().SetStallTime(std::chrono::seconds(3));
        oldBuild = Program(700, 'o');
        testing::WriteFileBytes(dir.path() / "pallimo", oldBuild);
        ::chmod((dir.path() / "pallimo").c_str(), 0750);
        values["K-PALLIMO/now"] = "0051";
        for (const char* key : {"K-PALLIMO", "L-HARROW", "N-HARROW"}) {
            values[std::string(key) + "/ldf"] = "0";
            values[std::string(key) + "/lpx"] = "0";
        }
        update.SetListedVersion(5, 52);
        newBuild = Program(2048, 'n');
        update.SetProgramFile(5, newBuild);
    }
    void TearDown() override {
        SetFetchLimitsForTesting(FetchLimits{});
        platform::FileOps::ClearFailures();
    }

    std::shared_ptr<UpdateRun> Prepare(int productNumber) {
        platform::DeliverableSettings d;
        d.mainServer = site.main().hostPort();
        d.mirrorServer = site.mirror().hostPort();
        d.mirrorAccount = site.mirrorAccount();
        d.updateKey = updateKey.value_or(update.UpdateKey());
        return PrepareUpdateRun(
            {std::to_string(productNumber)}, dir.dir(),
            [this](const std::string& key, const std::string& name, const std::string& def) {
                const auto it = values.find(key + "/" + name);
                return it == values.end() ? def : it->second;
            },
            [d] { return d; });
    }

    // One whole run; the steps run on the worker itself (no main loop here).
    std::vector<StatusChange> RunUpdate(int productNumber = 5,
                                        std::function<void(UpdateRun&)> adjust = {}) {
        run = Prepare(productNumber);
        if (adjust) adjust(*run);
        auto link = std::make_shared<StatusLink>();
        link->receiver = &recorder;
        HttpThread thread(run, link);
        thread.Resume();
        thread.WaitFor();
        EXPECT_TRUE(run->workerEnded.load());
        return recorder.changes();
    }

    static std::vector<S> Steps(const std::vector<StatusChange>& changes) {
        std::vector<S> steps;
        for (const auto& c : changes) steps.push_back(c.step);
        return steps;
    }
    static std::string LastStatus(const std::vector<StatusChange>& changes) {
        for (auto it = changes.rbegin(); it != changes.rend(); ++it)
            if (it->label2) return *it->label2;
        return {};
    }
    // Downloaded and verified, then refused as a program that is running: the product is not
    // started again at close.
    void ExpectRefusedAsRunning(const std::vector<StatusChange>& changes) const {
        const auto steps = Steps(changes);
        ASSERT_GE(steps.size(), 3u);
        EXPECT_EQ((std::vector<S>(steps.end() - 3, steps.end())),
                  (std::vector<S>{S::DownloadComplete, S::ProductRunning, S::Finished}));
        EXPECT_EQ(LastStatus(changes), "Tivoranは起動中のためアップデート出来ませんでした");
        EXPECT_FALSE(run->restartOnClose.load());
    }
    std::string Installed() const { return testing::ReadFileBytes(dir.path() / "pallimo"); }
    bool TempLeft() const { return std::filesystem::exists(dir.path() / "temp.exe"); }

    testing::TempDir dir;
    testing::MakerSite site;
    testing::UpdateSite update{site};
    std::map<std::string, std::string> values;
    std::optional<std::string> updateKey;
    std::string oldBuild, newBuild;
    std::shared_ptr<UpdateRun> run;
    Recorder recorder;
};

const std::vector<S> kInstalled = {S::DownloadStart, S::StartProgress,    S::Progress,
                                   S::Progress,      S::DownloadComplete, S::Finished};

TEST_F(HttpThreadTest, UpToDateProductIsLeftAlone) {
    update.SetListedVersion(5, 51);
    const auto changes = RunUpdate();
    EXPECT_EQ(Steps(changes), (std::vector<S>{S::UpToDate, S::Finished}));
    EXPECT_EQ(LastStatus(changes), "現在、ご使用のTivoranは最新ﾊﾞｰｼﾞｮﾝ(Ver5.1)です");
    EXPECT_EQ(*changes.back().label1, "Tivoranのバージョンアップ処理終了");
    EXPECT_TRUE(Installed() == oldBuild);
    EXPECT_EQ(site.main().RequestCount(update.ProgramUrlFileRoute(true, 5)), 0);
}

TEST_F(HttpThreadTest, NewerBuildIsDownloadedInBlocksVerifiedAndInstalled) {
    const auto changes = RunUpdate();
    ASSERT_EQ(Steps(changes), kInstalled);
    EXPECT_EQ(*changes[0].label2, "ダウンロードSTART");
    EXPECT_EQ(*changes[1].label2, "Tivoran Ver5.2 をダウンロード中...");
    EXPECT_EQ(changes[1].progressMax, 2048);
    EXPECT_EQ(*changes[2].label3, "50 ％");
    EXPECT_EQ(*changes[3].label3, "100 ％");
    EXPECT_EQ(*changes[4].label2, "ダウンロード完了");
    EXPECT_TRUE(Installed() == newBuild);
    struct stat st {};
    ASSERT_EQ(::stat((dir.path() / "pallimo").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u);  // the installed program's permissions
    EXPECT_EQ(testing::ReadFileBytes(dir.path() / "temp.exe"), newBuild);  // removed at close
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "tmp_pallimo"));
    EXPECT_TRUE(run->restartOnClose.load());
    // The main server's files, and the agent of the updater.
    EXPECT_EQ(site.main().RequestCount(update.ProgramRoute(true, 5)), 1);
    EXPECT_EQ(site.main().RequestCount(update.ProgramRoute(true, 5) + ".sig"), 1);
    EXPECT_EQ(site.mirror().Requests().size(), 0u);
    EXPECT_EQ(site.main().Requests().front().Header("User-Agent"), "quendle");
}

TEST_F(HttpThreadTest, ProgramNotInstalledYetGetsExecutableBits) {
    std::filesystem::remove(dir.path() / "pallimo");
    EXPECT_EQ(Steps(RunUpdate()), kInstalled);
    EXPECT_TRUE(Installed() == newBuild);
    struct stat st {};
    ASSERT_EQ(::stat((dir.path() / "pallimo").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & 0100, 0u);
}

TEST_F(HttpThreadTest, MirrorServesWhenTheMainServersListIsNoList) {
    const std::function<void()> faults[] = {
        [&] { site.main().SetFault(update.VersionListRoute(true), Fault::ErrorPage); },
        [&] { update.SetVersionListText(true, " 0000000000000000052"); },
        [&] { site.main().SetRefusing(true); },
        [&] { site.main().SetFault(update.VersionListRoute(true), Fault::Stall); },
        // Half the list under "Content-Length: <half> x" would still hold pallimo's field.
        [&] { site.main().SetFault(update.VersionListRoute(true), Fault::BadLength); },
    };
    for (const auto& fault : faults) {
        fault();
        testing::WriteFileBytes(dir.path() / "pallimo", oldBuild);
        recorder.Clear();
        EXPECT_EQ(Steps(RunUpdate()), kInstalled);
        EXPECT_TRUE(Installed() == newBuild);
        // The ProgramUrlFile and the program come from the mirror too.
        EXPECT_EQ(site.mirror().RequestCount(update.ProgramUrlFileRoute(false, 5)), 1);
        EXPECT_EQ(site.mirror().RequestCount(update.ProgramRoute(false, 5)), 1);
        EXPECT_EQ(site.main().RequestCount(update.ProgramUrlFileRoute(true, 5)), 0);
        site.main().SetRefusing(false);
        site.main().SetFault(update.VersionListRoute(true), Fault::None);
        update.SetVersionListText(true, std::nullopt);
        site.mirror().ClearRequests();
        site.main().ClearRequests();
    }
}

TEST_F(HttpThreadTest, ListsThatHoldNoVersionEndWithConnectFailed) {
    std::string notANumber = update.VersionListText();
    notANumber.replace(16, 4, "00x2");
    const std::optional<std::string> lists[] = {
        std::string("<HTML>error</HTML>"),  // neither list begins with a digit
        notANumber,                         // pallimo's field is not a number
        std::string("0040"),                // the list ends before pallimo's field
    };
    for (const auto& list : lists) {
        update.SetVersionListText(true, list);
        update.SetVersionListText(false, list);
        recorder.Clear();
        const auto changes = RunUpdate();
        EXPECT_EQ(Steps(changes), std::vector<S>{S::ConnectFailed}) << *list;
        EXPECT_EQ(LastStatus(changes), "サーバーに接続出来ませんでした");
    }
    site.main().SetRefusing(true);
    site.mirror().SetRefusing(true);
    recorder.Clear();
    EXPECT_EQ(Steps(RunUpdate()), std::vector<S>{S::ConnectFailed});
    EXPECT_TRUE(Installed() == oldBuild);
}

TEST_F(HttpThreadTest, ProductsEightAndNineReadTheirOwnPositions) {
    values["L-HARROW/now"] = "0010";
    values["N-HARROW/now"] = "0010";
    update.SetProgramFile(8, Program(100, '8'));
    update.SetProgramFile(9, Program(100, '9'));
    update.SetListedVersion(8, 11);  // characters 97 to 100
    update.SetListedVersion(9, 10);  // characters 101 to 104
    auto changes = RunUpdate(8);
    EXPECT_EQ(Steps(changes).back(), S::Finished);
    EXPECT_EQ(testing::ReadFileBytes(dir.path() / "rezivoruvo"), Program(100, '8'));
    recorder.Clear();
    changes = RunUpdate(9);
    EXPECT_EQ(Steps(changes), (std::vector<S>{S::UpToDate, S::Finished}));
    EXPECT_EQ(LastStatus(changes), "現在、ご使用のNUMBERSHarrowは最新ﾊﾞｰｼﾞｮﾝ(Ver1.0)です");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "numharrow"));
}

TEST_F(HttpThreadTest, RefusedRepliesAbortWithoutWritingAnything) {
    struct Case {
        ProgramFault fault;
        bool headAccepted;  // the reply looked right: progress started, "temp.exe" was created
    };
    const Case cases[] = {
        {ProgramFault::HtmlType, false},
        {ProgramFault::TypeWithParameter, false},
        {ProgramFault::NoContentLength, false},
        {ProgramFault::ShortBody, true},
        {ProgramFault::LongerLength, true},  // a Content-Length the body never reaches
        {ProgramFault::Stall, true},
    };
    for (const Case& c : cases) {
        update.SetProgramFault(c.fault);
        std::filesystem::remove(dir.path() / "temp.exe");
        recorder.Clear();
        const auto changes = RunUpdate();
        const auto steps = Steps(changes);
        const int label = static_cast<int>(c.fault);
        ASSERT_FALSE(steps.empty()) << label;
        EXPECT_EQ(steps.front(), S::DownloadStart) << label;
        EXPECT_EQ(steps.back(), S::Aborted) << label;
        EXPECT_EQ(LastStatus(changes), "バージョンアップ処理を中止しました") << label;
        EXPECT_EQ(std::count(steps.begin(), steps.end(), S::StartProgress), c.headAccepted)
            << label;
        EXPECT_EQ(TempLeft(), c.headAccepted) << label;
        EXPECT_TRUE(Installed() == oldBuild) << label;
        EXPECT_TRUE(run->restartOnClose.load()) << label;
    }
}

TEST_F(HttpThreadTest, OnlyTheMakersSignatureOfThisReleaseInstalls) {
    // Every case through the whole run, from the VersionList to the program in place. Each
    // signature is a real one of the maker's key unless the case says otherwise.
    struct Case {
        const char* name;
        ProgramFault fault;
        bool otherMakersKey;
        bool installs;
    };
    const Case cases[] = {
        {"signed for K-PALLIMO 0052", ProgramFault::None, false, true},
        {"the file alone", ProgramFault::FileOnlySignature, false, false},
        {"another product's key", ProgramFault::OtherProductSignature, false, false},
        {"the release before", ProgramFault::OtherVersionSignature, false, false},
        {"another maker's key", ProgramFault::None, true, false},
        {"no .sig", ProgramFault::NoSignature, false, false},
        {"not a signature of it", ProgramFault::BadSignature, false, false},
        {"63 bytes", ProgramFault::ShortSignature, false, false},
        {"file changed after signing", ProgramFault::Tampered, false, false},
    };
    // Only its key is used: it publishes a list of its own, which the next publish of the
    // site (SetProgramFault) replaces.
    testing::UpdateSite otherMaker(site);
    for (const Case& c : cases) {
        update.SetProgramFault(c.fault);
        updateKey = c.otherMakersKey ? std::optional(otherMaker.UpdateKey()) : std::nullopt;
        testing::WriteFileBytes(dir.path() / "pallimo", oldBuild);
        std::filesystem::remove(dir.path() / "temp.exe");
        recorder.Clear();
        const auto changes = RunUpdate();
        const auto steps = Steps(changes);
        if (c.installs) {
            EXPECT_EQ(steps, kInstalled) << c.name;
            EXPECT_TRUE(Installed() == newBuild) << c.name;
            continue;
        }
        // Refused exactly like a bad signature: downloaded whole, then nothing replaced.
        EXPECT_EQ(std::count(steps.begin(), steps.end(), S::StartProgress), 1) << c.name;
        EXPECT_EQ(steps.back(), S::DownloadError) << c.name;
        EXPECT_EQ(std::count(steps.begin(), steps.end(), S::DownloadComplete), 0) << c.name;
        EXPECT_EQ(LastStatus(changes), "ダウンロード中にエラーが発生しました") << c.name;
        EXPECT_TRUE(Installed() == oldBuild) << c.name;
        EXPECT_FALSE(TempLeft()) << c.name;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "tmp_pallimo")) << c.name;
        EXPECT_TRUE(run->restartOnClose.load()) << c.name;
    }
}

TEST_F(HttpThreadTest, OneProductsSignedReleaseIsNoOthers) {
    // Dembrey's genuine release, listed at the same version for pallimo and served in its place.
    const std::string dembrey = Program(900, 'd');
    update.SetListedVersion(7, 52);
    update.SetProgramFile(7, dembrey);
    update.SetProgramUrlText(true, 5, site.main().Url(update.ProgramRoute(true, 7)));
    EXPECT_EQ(Steps(RunUpdate()).back(), S::DownloadError);
    EXPECT_TRUE(Installed() == oldBuild);
    EXPECT_FALSE(TempLeft());
    // The same file as Dembrey's own update installs.
    values["DEMBREY/dir"] = dir.dir().substr(0, dir.dir().size() - 1);
    values["DEMBREY/now"] = "0051";
    values["DEMBREY/ldf"] = "0";
    recorder.Clear();
    EXPECT_EQ(Steps(RunUpdate(17)).back(), S::Finished);
    EXPECT_EQ(testing::ReadFileBytes(dir.path() / "dembrey"), dembrey);
}

TEST_F(HttpThreadTest, NoUsableKeyFetchesNothing) {
    // No key and a malformed key: nothing is downloaded without one.
    for (const std::string key : {"", "1234"}) {
        updateKey = key;
        site.main().ClearRequests();
        recorder.Clear();
        EXPECT_EQ(Steps(RunUpdate()), (std::vector<S>{S::DownloadStart, S::DownloadError}));
        EXPECT_EQ(site.main().RequestCount(update.ProgramRoute(true, 5)), 0);
    }
}

TEST_F(HttpThreadTest, ProgramAddressesThatLeadNowhereAbort) {
    const std::string addresses[] = {
        "",                                     // an empty ProgramUrlFile
        site.main().Url("/download/bin/gone"),  // 404
        "http://127.0.0.1:1/pallimo",           // nobody listens
        "file:///bin/sh",                       // not a web address
        "ftp://127.0.0.1/pallimo",
    };
    for (const std::string& address : addresses) {
        update.SetProgramUrlText(true, 5, address);
        recorder.Clear();
        const auto steps = Steps(RunUpdate());
        EXPECT_EQ(steps, (std::vector<S>{S::DownloadStart, S::Aborted})) << address;
        EXPECT_TRUE(Installed() == oldBuild);
    }
    // A redirect to another web address is followed; one to a local file is not.
    // (The signature lies beside the address the ProgramUrlFile names.)
    site.main().SetRedirect("/moved", site.main().Url(update.ProgramRoute(true, 5)));
    site.main().SetRedirect("/moved.sig", site.main().Url(update.ProgramRoute(true, 5) + ".sig"));
    update.SetProgramUrlText(true, 5, site.main().Url("/moved"));
    recorder.Clear();
    EXPECT_EQ(Steps(RunUpdate()), kInstalled);
    EXPECT_TRUE(Installed() == newBuild);
}

TEST_F(HttpThreadTest, RedirectOffTheWebIsRefused) {
    site.main().SetRedirect("/to-file", "file:///bin/sh");
    update.SetProgramUrlText(true, 5, site.main().Url("/to-file"));
    EXPECT_EQ(Steps(RunUpdate()), (std::vector<S>{S::DownloadStart, S::Aborted}));
    EXPECT_TRUE(Installed() == oldBuild);
}

TEST_F(HttpThreadTest, RunningProductIsNotReplacedAndNotRestarted) {
    // A running program: Linux refuses to open it for writing.
    std::filesystem::copy_file("/bin/sleep", dir.path() / "pallimo",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string running = Installed();
    const std::string path = (dir.path() / "pallimo").string();
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("30"), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ), 0);
    const auto changes = RunUpdate();
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);

    ExpectRefusedAsRunning(changes);
    EXPECT_TRUE(Installed() == running);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "tmp_pallimo"));
    EXPECT_TRUE(TempLeft());
}

// A program that is a link into another folder is replaced where it lives: the link stays, its
// file holds the new build, no twin is left. "temp.exe" stays in the program's own folder, and
// a link found in its place is removed, never written through. A running file behind the link
// is refused like a running program.
TEST_F(HttpThreadTest, ProgramBehindALinkIsReplacedWhereItLives) {
    const fs::path program = dir.path() / "pallimo";
    for (const testing::LinkCase& link : testing::kLinkCases) {
        SCOPED_TRACE(link.name);
        testing::TempDir elsewhere;
        const fs::path file =
            testing::MakeLink(link.kind, program, elsewhere.path(), "pallimo-5.1", oldBuild);
        if (link.kind != testing::LinkKind::Dangling) ::chmod(file.c_str(), 0750);
        const auto links = testing::LinkTexts(program);
        testing::WriteFileBytes(elsewhere.path() / "kept", "kept");
        fs::remove(dir.path() / "temp.exe");
        fs::create_symlink(elsewhere.path() / "kept", dir.path() / "temp.exe");
        recorder.Clear();

        EXPECT_EQ(Steps(RunUpdate()), kInstalled);
        EXPECT_EQ(testing::LinkTexts(program), links);
        EXPECT_TRUE(testing::ReadFileBytes(file) == newBuild);
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        // The file's own permissions; a new one is executable.
        const mode_t expected = link.kind == testing::LinkKind::Dangling ? 0755 & ~Umask() : 0750;
        EXPECT_EQ(st.st_mode & 0777, expected);
        EXPECT_EQ(testing::Names(dir.path()), (std::vector<std::string>{"pallimo", "temp.exe"}));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path() / "temp.exe")));
        std::vector<std::string> there{"kept", "pallimo-5.1"};
        if (link.kind == testing::LinkKind::Chain) there.insert(there.begin(), "hop");
        EXPECT_EQ(testing::Names(elsewhere.path()), there);
        EXPECT_EQ(testing::ReadFileBytes(elsewhere.path() / "kept"), "kept");
        EXPECT_TRUE(run->restartOnClose.load());
    }

    testing::TempDir elsewhere;
    const fs::path file = elsewhere.path() / "pallimo-5.1";
    fs::copy_file("/bin/sleep", file);
    fs::remove(program);
    fs::create_symlink(file, program);
    const std::string running = testing::ReadFileBytes(file);
    char* argv[] = {const_cast<char*>(file.c_str()), const_cast<char*>("30"), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, file.c_str(), nullptr, nullptr, argv, environ), 0);
    recorder.Clear();
    const auto changes = RunUpdate();
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ExpectRefusedAsRunning(changes);
    EXPECT_TRUE(fs::is_symlink(program));
    EXPECT_TRUE(testing::ReadFileBytes(file) == running);
    EXPECT_EQ(testing::Names(elsewhere.path()), std::vector<std::string>{"pallimo-5.1"});
}

// In the program's place anything but a regular file (or a link to one) is refused as a
// program that cannot be replaced: it stays as it was, no twin is made, and the product is
// not started at close. Device nodes are made in the test's own folders, with the numbers of
// the null device; without the right to make them those rows are left out.
TEST_F(HttpThreadTest, NoRegularFileInTheProgramsPlaceIsReplaced) {
    const struct {
        const char* name;
        std::function<bool(const fs::path& path, const fs::path& elsewhere)> make;
    } cases[] = {
        {"device",
         [&](const fs::path& path, const fs::path&) { return testing::MakeDeviceNode(path); }},
        {"link to a device",
         [&](const fs::path& path, const fs::path& elsewhere) {
             if (!testing::MakeDeviceNode(elsewhere / "node")) return false;
             fs::create_symlink(elsewhere / "node", path);
             return true;
         }},
        {"FIFO",
         [](const fs::path& path, const fs::path&) { return ::mkfifo(path.c_str(), 0600) == 0; }},
        {"link to a FIFO",
         [](const fs::path& path, const fs::path& elsewhere) {
             if (::mkfifo((elsewhere / "fifo").c_str(), 0600) != 0) return false;
             fs::create_symlink(elsewhere / "fifo", path);
             return true;
         }},
        {"socket",
         [](const fs::path& path, const fs::path&) {
             testing::BindSocket(path);
             return true;
         }},
        {"folder",
         [](const fs::path& path, const fs::path&) { return fs::create_directory(path); }},
        {"loop of links",
         [](const fs::path& path, const fs::path& elsewhere) {
             fs::create_symlink(path, elsewhere / "back");
             fs::create_symlink(elsewhere / "back", path);
             return true;
         }},
    };
    const fs::path program = dir.path() / "pallimo";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir elsewhere;
        fs::remove(program);
        fs::remove(dir.path() / "temp.exe");
        if (!c.make(program, elsewhere.path())) {
            std::printf("left out: %s (cannot be made here)\n", c.name);
            continue;
        }
        struct stat before {};
        ASSERT_EQ(::lstat(program.c_str(), &before), 0);
        const auto links = testing::LinkTexts(program);
        const auto there = testing::Names(elsewhere.path());
        recorder.Clear();

        ExpectRefusedAsRunning(RunUpdate());
        struct stat after {};
        ASSERT_EQ(::lstat(program.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        EXPECT_EQ(testing::LinkTexts(program), links);
        EXPECT_EQ(testing::Names(dir.path()), (std::vector<std::string>{"pallimo", "temp.exe"}));
        EXPECT_EQ(testing::Names(elsewhere.path()), there);
    }
    fs::remove(program);
}

TEST_F(HttpThreadTest, FilesThatCannotBeWrittenEndWithDownloadError) {
    const std::string temp = dir.dir() + "temp.exe";
    platform::FileOps::FailOn(platform::FileOp::Create, temp);
    EXPECT_EQ(Steps(RunUpdate()).back(), S::DownloadError);
    platform::FileOps::ClearFailures();
    platform::FileOps::FailOn(platform::FileOp::Write, temp);
    recorder.Clear();
    EXPECT_EQ(Steps(RunUpdate()).back(), S::DownloadError);
    EXPECT_TRUE(Installed() == oldBuild);
    // The twin beside the program cannot be written: the program stays, the product is not
    // started again (as when it is running).
    platform::FileOps::ClearFailures();
    platform::FileOps::FailOn(platform::FileOp::Create, dir.dir() + "tmp_pallimo");
    recorder.Clear();
    EXPECT_EQ(Steps(RunUpdate()).back(), S::Finished);
    EXPECT_EQ(recorder.changes()[recorder.changes().size() - 2].step, S::ProductRunning);
    EXPECT_TRUE(Installed() == oldBuild);
    EXPECT_FALSE(run->restartOnClose.load());
}

TEST_F(HttpThreadTest, LimitsEndEveryRead) {
    // A program larger than the byte limit is refused before anything is written.
    FetchLimits limits = CurrentFetchLimits();
    limits.programBytes = 2047;
    SetFetchLimitsForTesting(limits);
    EXPECT_EQ(Steps(RunUpdate()), (std::vector<S>{S::DownloadStart, S::Aborted}));
    EXPECT_FALSE(TempLeft());

    // A program that trickles on past the total time is cut off.
    limits = FetchLimits{};
    limits.timeoutMs = 5000;
    limits.programTime = std::chrono::milliseconds(400);
    SetFetchLimitsForTesting(limits);
    update.SetProgramFault(ProgramFault::Stall);
    recorder.Clear();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Steps(RunUpdate()).back(), S::Aborted);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));

    // Version lists longer than the text limit are no lists.
    limits = FetchLimits{};
    limits.textBytes = 50;
    SetFetchLimitsForTesting(limits);
    recorder.Clear();
    EXPECT_EQ(Steps(RunUpdate()), std::vector<S>{S::ConnectFailed});
}

// A Content-Length is only a claim: a reply that announces 250 MiB and breaks off after 8 KiB
// leaves the download with a buffer the size of what came. The buffer only grows and a failed
// download empties it without giving it back, so its capacity afterwards is the most it held.
TEST_F(HttpThreadTest, DownloadBufferGrowsWithTheBytesThatCome) {
    constexpr std::size_t kAnnounced = std::size_t{250} << 20, kSent = 8 * 1024;
    const std::string route = "/huge.bin";
    site.main().SetRoute(route, std::string(kSent, 'h'), "application/octet-stream");
    site.main().SetFault(route, Fault::WrongLength);
    site.main().SetLengthOverstatement(kAnnounced - kSent);
    ConnectionSettings direct;
    direct.ldf = 0;
    long long announced = 0, received = 0;
    const FileProgress progress{[&](long long total) { announced = total; },
                                [&](long long bytes, long long) { received = bytes; }};
    const FileDownload download =
        DownloadFile(site.main().Url(route), direct, {}, (dir.path() / "temp.exe").string(),
                     progress, SignedReleaseHead("K-PALLIMO", "0052"));
    EXPECT_EQ(announced, static_cast<long long>(kAnnounced));
    EXPECT_EQ(received, static_cast<long long>(kSent));
    EXPECT_EQ(download.outcome, FileDownloadOutcome::Failed);
    EXPECT_GE(download.message.capacity(), kSent);  // the buffer that held the bytes
    EXPECT_LT(download.message.capacity(), 4 * kSent);
}

TEST_F(HttpThreadTest, StopRequestEndsTheRunAborted) {
    update.SetProgramFault(ProgramFault::Stall);
    FetchLimits limits = CurrentFetchLimits();
    limits.timeoutMs = 10000;
    SetFetchLimitsForTesting(limits);
    run = Prepare(5);
    auto link = std::make_shared<StatusLink>();
    struct StopOnProgress : Recorder {
        UpdateRun* run = nullptr;
        void ApplyStatus(const StatusChange& change) override {
            Recorder::ApplyStatus(change);
            if (change.step == S::Progress) run->stopRequested.store(true);
        }
    } stopper;
    stopper.run = run.get();
    link->receiver = &stopper;
    const auto start = std::chrono::steady_clock::now();
    HttpThread thread(run, link);
    thread.Resume();
    thread.WaitFor();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(Steps(stopper.changes()).back(), S::Aborted);
    EXPECT_TRUE(Installed() == oldBuild);

    // Stopped before it began: the first point that looks ends it.
    run = Prepare(5);
    run->stopRequested.store(true);
    Recorder early;
    link->receiver = &early;
    HttpThread second(run, link);
    second.Resume();
    second.WaitFor();
    EXPECT_EQ(Steps(early.changes()), std::vector<S>{S::Aborted});
}

TEST_F(HttpThreadTest, StepsAfterTheWindowWentReachNobody) {
    run = Prepare(5);
    auto link = std::make_shared<StatusLink>();  // no receiver: the window is gone
    HttpThread thread(run, link);
    thread.Resume();
    thread.WaitFor();
    EXPECT_TRUE(run->workerEnded.load());
    EXPECT_TRUE(Installed() == newBuild);
}

}  // namespace
}  // namespace tivoran::quendle
