// Replacing a file the user named: the new file takes the old one's place only when it is whole,
// and it lands where writing the file in place would have put it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/autostart.h"
#include "platform/file_ops.h"
#include "platform/registry.h"
#include "testing/file_links.h"
#include "testing/test_profile.h"

namespace tivoran::platform {
namespace {
namespace fs = std::filesystem;
using tivoran::testing::ReadFileBytes;
using tivoran::testing::WriteFileBytes;

class ReplaceWholeTest : public ::testing::Test {
  protected:
    void TearDown() override { FileOps::ClearFailures(); }
    std::string Path(const std::string& name) const { return dir_.dir() + name; }
    std::size_t Entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_.path()), {}));
    }
    tivoran::testing::TempDir dir_;
};

TEST_F(ReplaceWholeTest, ANewFileTakesTheUmaskAndAnOldOneKeepsItsMode) {
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(FileOps::ReplaceWhole(Path("new.csv"), "new"));
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(Path("new.csv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    ::chmod(Path("new.csv").c_str(), 0600);
    ASSERT_TRUE(FileOps::ReplaceWhole(Path("new.csv"), "replaced"));
    ASSERT_EQ(::stat(Path("new.csv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadFileBytes(Path("new.csv")), "replaced");
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(ReplaceWholeTest, ALinkIsFollowedToTheFileItNames) {
    fs::create_directories(Path("exports"));
    WriteFileBytes(Path("exports/LOTO6.csv"), "old");
    fs::create_symlink(Path("exports/LOTO6.csv"), Path("link.csv"));
    ASSERT_TRUE(FileOps::ReplaceWhole(Path("link.csv"), "new"));
    EXPECT_TRUE(fs::is_symlink(Path("link.csv")));
    EXPECT_EQ(ReadFileBytes(Path("exports/LOTO6.csv")), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("exports")), {}), 1);
}

TEST_F(ReplaceWholeTest, FailuresKeepTheOldFileAndLeaveNoTemporaryFile) {
    WriteFileBytes(Path("LOTO6.csv"), "old");
    for (FileOp op : {FileOp::Create, FileOp::Write, FileOp::Rename}) {
        FileOps::FailOn(op, Path("LOTO6.csv"));
        EXPECT_FALSE(FileOps::ReplaceWhole(Path("LOTO6.csv"), "new"));
        FileOps::ClearFailures();
        EXPECT_EQ(ReadFileBytes(Path("LOTO6.csv")), "old");
        EXPECT_EQ(Entries(), 1u);
    }
    // A folder of that name, or a folder that is not there, is no file to replace.
    fs::create_directories(Path("folder.csv"));
    EXPECT_FALSE(FileOps::ReplaceWhole(Path("folder.csv"), "new"));
    EXPECT_TRUE(fs::is_directory(Path("folder.csv")));
    EXPECT_FALSE(FileOps::ReplaceWhole(Path("missing/LOTO6.csv"), "new"));
}

// The writers of this layer that replace a file whole: the CSV export's, the settings hive's
// and the autostart entry's.
struct Writer {
    const char* name;
    std::function<fs::path(const tivoran::testing::ScopedProfile&)> path;
    std::function<void(const fs::path&)> write;  // throws on failure, like the writer
    const char* written;                         // what the new file holds
};
const Writer kWriters[] = {
    {"file named by the user",
     [](const tivoran::testing::ScopedProfile& p) { return p.root() / "home" / "LOTO6.csv"; },
     [](const fs::path& path) {
         if (!FileOps::ReplaceWhole(path.string(), "new")) throw std::runtime_error("failed");
     },
     "new"},
    {"settings hive",
     [](const tivoran::testing::ScopedProfile& p) { return p.root() / "home" / "user.reg"; },
     [](const fs::path& path) {
         RegistryStore(path).Write("Software\\QuillmossSoft\\K-PALLIMO", "win", "1");
     },
     "\"win\"=\"1\""},
    {"autostart entry",
     [](const tivoran::testing::ScopedProfile& p) {
         return p.configHome() / "autostart" / "K-PALLIMO.desktop";
     },
     [](const fs::path&) { WriteAutostartEntry("K-PALLIMO", "Tivoran", "/opt/p"); },
     "Exec=\"/opt/p\""},
};

// Whatever leads to the file, the writer replaces the file itself: the links stay as they
// were, the file holds the new bytes and no twin is left in either folder. A dangling link's
// file is created, as writing through the link in place would.
TEST(ReplaceThroughLinksTest, TheFileIsReplacedWhereItLivesAndTheLinksStay) {
    using namespace tivoran::testing;
    for (const Writer& writer : kWriters) {
        for (const LinkCase& link : kLinkCases) {
            SCOPED_TRACE(std::string(writer.name) + ", " + link.name);
            ScopedProfile profile;
            const fs::path path = writer.path(profile);
            const fs::path elsewhere = profile.root() / "dotfiles";
            const fs::path file = MakeLink(link.kind, path, elsewhere, "mine", "");
            const auto links = LinkTexts(path);

            ASSERT_NO_THROW(writer.write(path));
            EXPECT_EQ(LinkTexts(path), links);
            EXPECT_NE(ReadFileBytes(file).find(writer.written), std::string::npos);
            EXPECT_EQ(Names(path.parent_path()), std::vector<std::string>{path.filename()});
            std::vector<std::string> there{"mine"};
            if (link.kind == LinkKind::Chain) there.insert(there.begin(), "hop");
            // The hive's lock lies beside the hive itself, where every writer finds it.
            if (path.extension() == ".reg") there.push_back("mine.lock");
            EXPECT_EQ(Names(elsewhere), there);
        }
    }
}

// A loop of links, or a path that leads to anything but a regular file, is never replaced: the
// write fails at once (it never waits on a FIFO) and every entry stays as it was.
TEST(ReplaceThroughLinksTest, NoRegularFileAtTheEndIsNeverReplaced) {
    using namespace tivoran::testing;
    const struct {
        const char* name;
        std::function<void(const fs::path& path, const fs::path& elsewhere)> make;
    } cases[] = {
        {"loop of links",
         [](const fs::path& path, const fs::path& elsewhere) {
             fs::create_symlink(path, elsewhere / "back");
             fs::create_symlink(elsewhere / "back", path);
         }},
        {"link to itself",
         [](const fs::path& path, const fs::path&) { fs::create_symlink(path.filename(), path); }},
        {"FIFO", [](const fs::path& path, const fs::path&) { ::mkfifo(path.c_str(), 0600); }},
        {"link to a FIFO",
         [](const fs::path& path, const fs::path& elsewhere) {
             ::mkfifo((elsewhere / "fifo").c_str(), 0600);
             fs::create_symlink(elsewhere / "fifo", path);
         }},
        {"link to a device",
         [](const fs::path& path, const fs::path& elsewhere) {
             if (testing::MakeDeviceNode(elsewhere / "device"))
                 fs::create_symlink(elsewhere / "device", path);
         }},
        {"socket", [](const fs::path& path, const fs::path&) { testing::BindSocket(path); }},
        {"folder", [](const fs::path& path, const fs::path&) { fs::create_directory(path); }},
        {"link to a folder",
         [](const fs::path& path, const fs::path& elsewhere) {
             fs::create_symlink(elsewhere, path);
         }},
    };
    bool leftOut = false;
    for (const Writer& writer : kWriters) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(writer.name) + ", " + c.name);
            ScopedProfile profile;
            const fs::path path = writer.path(profile);
            const fs::path elsewhere = profile.root() / "elsewhere";
            fs::create_directories(path.parent_path());
            fs::create_directories(elsewhere);
            c.make(path, elsewhere);
            if (!fs::exists(fs::symlink_status(path))) {
                leftOut = true;  // no device node of our own could be made
                continue;
            }
            const fs::file_type type = fs::symlink_status(path).type();
            const auto links = LinkTexts(path);
            const auto here = Names(path.parent_path());
            const auto there = Names(elsewhere);

            EXPECT_EQ(ReplaceableFile(path.string()), "");
            EXPECT_ANY_THROW(writer.write(path));
            EXPECT_EQ(fs::symlink_status(path).type(), type);
            EXPECT_EQ(LinkTexts(path), links);
            std::vector<std::string> lockedHere = here;
            if (path.extension() == ".reg" &&
                std::find(here.begin(), here.end(), "user.reg.lock") == here.end()) {
                lockedHere.push_back("user.reg.lock");  // taken to read the hive, which fails
                std::sort(lockedHere.begin(), lockedHere.end());
            }
            EXPECT_EQ(Names(path.parent_path()), lockedHere);
            EXPECT_EQ(Names(elsewhere), there);
        }
    }
    if (leftOut) GTEST_SKIP() << "no device node could be made here: the device case was left out";
}

}  // namespace
}  // namespace tivoran::platform
