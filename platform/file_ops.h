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

// Where a file that is replaced whole really lives: the final target of a symbolic link or a
// chain of them (a relative target counts from the folder of the link that holds it), or the
// path itself when it names no link. A missing final target, as of a dangling link, is returned
// too: the replacement creates it there, as writing through the link in place would. Empty when
// nothing may be replaced there: a loop or too long a chain of links, a link that cannot be
// read, or a final target that is no regular file (a folder, FIFO, device or socket).
std::string ReplaceableFile(const std::string& path);
// The path of `name` in the folder that holds `file`.
std::string PathBeside(const std::string& file, std::string_view name);

struct ReplaceOptions {
    // The twin's name beside the real file; empty for a hidden name of its own.
    std::string twinName;
    // An existing file keeps its mode and must then be writable (files the user names);
    // otherwise the new file has `newMode` less the umask.
    bool keepMode = true;
    unsigned newMode = 0666;
    // Makes the rename last by flushing the folder; a caller that renames several files into
    // one folder can flush it once itself.
    bool flushFolder = true;
};
enum class ReplaceResult { Replaced, NotWritten, NotRenamed };
// Fills the open twin; false abandons the replacement.
using TwinWriter = std::function<bool(int fd)>;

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
    // Replaces the file at `path` whole, where it really lives (ReplaceableFile): `write` fills
    // a twin beside the real file, which takes the file's place in one rename once all of it is
    // on disk; a link stays a link. On failure (also a path that ReplaceableFile refuses, or a
    // throwing `write`) the file is as it was and the twin is gone: NotWritten when the twin
    // could not be made, NotRenamed when it could not take the file's place. The Create, Write,
    // Flush and Rename failures of the test seam apply to `path` and to the twin.
    static ReplaceResult Replace(const std::string& path, const TwinWriter& write,
                                 const ReplaceOptions& options = {});
    // Replace with `bytes` as the new content. False on failure.
    static bool ReplaceWhole(const std::string& path, std::string_view bytes,
                             const ReplaceOptions& options = {});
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
