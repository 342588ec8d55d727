/*
 * Tests FileOps, the layer for whole-file reads, writes, copies, renames and deletes, together
 * with OpenRegularFileForReading, inside a temporary folder. Besides the normal results and
 * missing paths, the tests check three things. Only regular files, or links to them, are opened. A
 * copy keeps its permission bits. FailOn makes one operation fail on one path while every other
 * call keeps working. Injected failures stay in shared state across calls and threads, so TearDown
 * clears them; otherwise one test's failures would leak into the next.
 */
#include "platform/file_ops.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <thread>
#include <vector>

#include "testing/test_profile.h"

namespace tivoran::platform {
namespace {

class FileOpsTest : public ::testing::Test {
  protected:
    void TearDown() override { FileOps::ClearFailures(); }
    // Appends the name to dir() with no separator, which relies on dir() ending in a slash.
    std::string Path(const std::string& name) const { return dir_.dir() + name; }
    tivoran::testing::TempDir dir_;
};

TEST_F(FileOpsTest, WriteReadSizeDelete) {
    const std::string file = Path("dat_lot6.pld");
    // Nine bytes holding CR LF, a NUL and a CP932 character whose second byte is a backslash. The
    // length is passed explicitly so that the NUL does not end the string.
    const std::string bytes = std::string("0001\r\n\0\x83\x5C", 9);
    ASSERT_TRUE(FileOps::WriteWhole(file, bytes));
    EXPECT_TRUE(FileOps::Exists(file));
    EXPECT_EQ(FileOps::Size(file), 9);
    std::string read;
    ASSERT_TRUE(FileOps::ReadWhole(file, read));
    EXPECT_EQ(read, bytes);

    ASSERT_TRUE(FileOps::WriteWhole(file, "x"));  // anew, not appended
    ASSERT_TRUE(FileOps::ReadWhole(file, read));
    EXPECT_EQ(read, "x");

    EXPECT_TRUE(FileOps::Delete(file));
    EXPECT_FALSE(FileOps::Exists(file));
    EXPECT_TRUE(FileOps::Delete(file));  // already gone counts as done
}

TEST_F(FileOpsTest, MissingFilesAndFolders) {
    std::string read = "old";
    EXPECT_FALSE(FileOps::ReadWhole(Path("none"), read));
    EXPECT_EQ(FileOps::Size(Path("none")), -1);
    EXPECT_EQ(FileOps::Size(dir_.dir()), -1);  // a folder has no file size
    // Parent folders are not created, so writing into a missing folder fails.
    EXPECT_FALSE(FileOps::WriteWhole(Path("no/such/folder"), "x"));
    EXPECT_FALSE(FileOps::Copy(Path("none"), Path("copy")));
    EXPECT_FALSE(FileOps::Exists(Path("copy")));
    EXPECT_FALSE(FileOps::RenameOver(Path("none"), Path("target")));
    EXPECT_FALSE(FileOps::FlushToDisk(Path("none")));
}

// Files that others put in place are opened only when they are regular files: a FIFO without a
// writer, a device or a folder is refused at once (none of the calls below may wait).
TEST_F(FileOpsTest, OnlyRegularFilesAreOpenedForReading) {
    ASSERT_TRUE(FileOps::WriteWhole(Path("plain"), "text"));
    std::filesystem::create_symlink(Path("plain"), Path("link"));
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    std::filesystem::create_directories(Path("folder"));
    struct Case {
        std::string path;
        int error;  // 0: readable
    };
    // A link is followed to its regular file. A FIFO or /dev/null fails with kNotRegularFile, a
    // folder fails with EISDIR, and a missing path fails with ENOENT, each reported through errno.
    const Case cases[] = {{Path("plain"), 0},
                          {Path("link"), 0},
                          {Path("fifo"), kNotRegularFile},
                          {"/dev/null", kNotRegularFile},
                          {Path("folder"), EISDIR},
                          {Path("missing"), ENOENT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // errno is cleared first and read right after the call, before close or the later FileOps
        // calls can change it.
        errno = 0;
        const int fd = OpenRegularFileForReading(c.path);
        const int error = errno;
        if (fd >= 0) {
            EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);  // reads block as usual
            ::close(fd);
        }
        // A descriptor comes back exactly when the case expects the file to be readable.
        EXPECT_EQ(fd >= 0, c.error == 0);
        if (c.error != 0) {
            EXPECT_EQ(error, c.error);
        }
        std::string bytes;
        // The higher-level calls agree with the open and fail on the same paths.
        EXPECT_EQ(FileOps::ReadWhole(c.path, bytes), c.error == 0);
        EXPECT_EQ(FileOps::IsReadableRegularFile(c.path), c.error == 0);
        EXPECT_EQ(FileOps::Copy(c.path, Path("copy")), c.error == 0);
    }
}

TEST_F(FileOpsTest, CopyOverwritesAndRenameReplaces) {
    ASSERT_TRUE(FileOps::WriteWhole(Path("a"), "new contents"));
    ASSERT_TRUE(FileOps::WriteWhole(Path("b"), "a much longer old text"));
    // The target started out longer than the source, so reading back only the new text shows that
    // the old tail was cut off and not left behind.
    ASSERT_TRUE(FileOps::Copy(Path("a"), Path("b")));
    std::string read;
    ASSERT_TRUE(FileOps::ReadWhole(Path("b"), read));
    EXPECT_EQ(read, "new contents");

    ASSERT_TRUE(FileOps::WriteWhole(Path("tmp_b"), "replacement"));
    ASSERT_TRUE(FileOps::RenameOver(Path("tmp_b"), Path("b")));
    EXPECT_FALSE(FileOps::Exists(Path("tmp_b")));
    ASSERT_TRUE(FileOps::ReadWhole(Path("b"), read));
    EXPECT_EQ(read, "replacement");
    // FlushToDisk succeeds on a file that exists.
    EXPECT_TRUE(FileOps::FlushToDisk(Path("b")));
}

TEST_F(FileOpsTest, CopyKeepsTheProgramBit) {
    ASSERT_TRUE(FileOps::WriteWhole(Path("prog"), "#!/bin/sh\n"));
    ASSERT_EQ(::chmod(Path("prog").c_str(), 0755), 0);
    ASSERT_TRUE(FileOps::Copy(Path("prog"), Path("prog2")));
    struct stat st {};
    ASSERT_EQ(::stat(Path("prog2").c_str(), &st), 0);
    // Only the permission bits are compared; the file-type bits of st_mode are masked out.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST_F(FileOpsTest, FailOnHitsOnlyThatOperationOnThatPath) {
    const std::string file = Path("f");
    ASSERT_TRUE(FileOps::WriteWhole(file, "data"));
    ASSERT_TRUE(FileOps::WriteWhole(Path("g"), "data"));

    // A failure is keyed by operation and path together.
    FileOps::FailOn(FileOp::Read, file);
    std::string read;
    EXPECT_FALSE(FileOps::ReadWhole(file, read));
    EXPECT_TRUE(FileOps::ReadWhole(Path("g"), read));  // other path unaffected
    EXPECT_TRUE(FileOps::WriteWhole(file, "more"));    // other operation unaffected

    FileOps::FailOn(FileOp::Delete, file);
    FileOps::FailOn(FileOp::Rename, Path("g"));
    FileOps::FailOn(FileOp::Exists, file);
    FileOps::FailOn(FileOp::Size, file);
    EXPECT_FALSE(FileOps::Delete(file));
    EXPECT_FALSE(FileOps::Exists(file));
    EXPECT_EQ(FileOps::Size(file), -1);
    EXPECT_FALSE(FileOps::RenameOver(Path("g"), file));  // the source path is named
    EXPECT_TRUE(FileOps::ShouldFail(FileOp::Rename, Path("g")));

    FileOps::ClearFailures();
    EXPECT_FALSE(FileOps::ShouldFail(FileOp::Read, file));
    EXPECT_TRUE(FileOps::ReadWhole(file, read));
    EXPECT_EQ(read, "more");
}

TEST_F(FileOpsTest, FailingWriteSteps) {
    const std::string file = Path("w");
    // A failed Create leaves no file behind.
    FileOps::FailOn(FileOp::Create, file);
    EXPECT_FALSE(FileOps::WriteWhole(file, "x"));
    EXPECT_FALSE(FileOps::Exists(file));

    FileOps::ClearFailures();
    FileOps::FailOn(FileOp::Write, file);
    EXPECT_FALSE(FileOps::WriteWhole(file, "x"));
    EXPECT_EQ(FileOps::Size(file), 0);  // created but left short, as on a full disk

    FileOps::ClearFailures();
    FileOps::FailOn(FileOp::Flush, file);
    // A failed flush turns the whole write into a failure, and FlushToDisk on its own also fails
    // for that path.
    EXPECT_FALSE(FileOps::WriteWhole(file, "x"));
    EXPECT_FALSE(FileOps::FlushToDisk(file));

    FileOps::ClearFailures();
    FileOps::FailOn(FileOp::Copy, Path("copy"));
    EXPECT_FALSE(FileOps::Copy(file, Path("copy")));  // the target path is named
}

TEST_F(FileOpsTest, FailuresCanBeSetWhileOtherThreadsWork) {
    ASSERT_TRUE(FileOps::WriteWhole(Path("shared"), "data"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 200; ++i) {
                // Each thread adds failures for names of its own that are never used while it
                // reads a shared file, so the reads must keep succeeding as the failure set grows.
                FileOps::FailOn(FileOp::Read, Path("x" + std::to_string(t * 1000 + i)));
                std::string read;
                EXPECT_TRUE(FileOps::ReadWhole(Path("shared"), read));
            }
        });
    }
    for (auto& t : threads) t.join();
    // The last name that thread 3 added (3 * 1000 + 199 = 3199) is still registered after every
    // thread has ended.
    EXPECT_TRUE(FileOps::ShouldFail(FileOp::Read, Path("x3199")));
}

}  // namespace
}  // namespace tivoran::platform
