// The file operations that result files and the other data files need. Everything goes through
// FileOps so that tests can make one operation fail on one path (FailOn).
#pragma once

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tivoran::platform {

enum class FileOp { Exists, Size, Delete, Copy, Rename, Create, Write, Read, Flush };

// Writes all of `data` to an open file, going on after interruptions. False on failure.
bool WriteAllToFd(int fd, const char* data, std::size_t size);
// Reads exactly `size` bytes from an open file, going on after interruptions; false on an error
// or when the file ends first.
bool ReadExactlyFromFd(int fd, char* data, std::size_t size);
// open(2) with O_CLOEXEC, tried again when interrupted; -1 on failure.
int OpenFd(const std::string& path, int flags, unsigned mode = 0);
// Opens a file that others may have put in place (settings, result files, the sound file) for
// reading, never waiting: a FIFO, a device or a socket in its place would block an ordinary
// open or read for ever. Only a regular file is opened (through symbolic links); -1 otherwise,
// with errno ENOENT for a missing file, EISDIR for a folder, kNotRegularFile for anything else
// and open(2)'s errno for other failures. The descriptor blocks as usual.
int OpenRegularFileForReading(const std::string& path);
inline constexpr int kNotRegularFile = EINVAL;

class FileOps {
  public:
    static bool Exists(const std::string& path);
    // Size in bytes, -1 when the file cannot be examined.
    static std::int64_t Size(const std::string& path);
    // True when the file is gone afterwards (also when it was never there).
    static bool Delete(const std::string& path);
    // Copies a regular file, overwriting `to`. False on failure.
    static bool Copy(const std::string& from, const std::string& to);
    // Renames `from` over `to` in one step (the old `to` is replaced atomically). False on failure.
    static bool RenameOver(const std::string& from, const std::string& to);
    // Writes the whole file anew, flushes it to disk and closes it. False on failure.
    static bool WriteWhole(const std::string& path, std::string_view bytes);
    // Writes the whole file as a replacement of the file at `path`, for files the user names:
    // the bytes go to a new temporary file in the same folder, which takes the file's place in
    // one rename once all of it is on disk. On failure the file at `path` is as it was and the
    // temporary file is gone. An existing file keeps its permissions and must be writable, and
    // a symbolic link is followed, as writing the file in place would. False on failure.
    static bool ReplaceWhole(const std::string& path, std::string_view bytes);
    // Whether `path` names a regular file that can be opened for reading.
    static bool IsReadableRegularFile(const std::string& path);
    // Reads the whole file; anything but a regular file is unreadable. False on failure.
    static bool ReadWhole(const std::string& path, std::string& bytes);
    // Flushes a file's data to disk (fsync) and, for a rename to last, its folder too.
    static bool FlushToDisk(const std::string& path);
    // Flushes only the folder that holds `path`: renames into it last. One flush serves every
    // rename made into the folder before it.
    static bool FlushFolderOf(const std::string& path);

    // Test seam: from now on `op` on exactly `path` fails. ClearFailures() undoes every FailOn.
    static void FailOn(FileOp op, const std::string& path);
    static void ClearFailures();
    // True when a test asked `op` on `path` to fail; the operations above consult it, and so
    // must any stream code that writes or reads data files.
    static bool ShouldFail(FileOp op, const std::string& path);
};

}  // namespace tivoran::platform
