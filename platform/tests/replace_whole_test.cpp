// Replacing a file the user named: the new file takes the old one's place only when it is whole,
// and it lands where writing the file in place would have put it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/file_ops.h"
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

}  // namespace
}  // namespace tivoran::platform
