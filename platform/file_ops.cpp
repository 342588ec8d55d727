/*
 * Implements FileOps on POSIX calls, with descriptors owned by UniqueFd. Each public operation
 * first asks ShouldFail whether a test registered a failure for that operation and path, and only
 * then does the real work. Reads go through OpenRegularFileForReading, so only regular files are
 * read. Writes loop over short or interrupted calls and fsync before the close, whose result also
 * counts. Replace resolves the real file behind links, fills a fresh twin in the same folder, and
 * renames it over the file; TwinRemover deletes the twin on any return before the rename succeeds.
 * The failure set is shared process-wide under a mutex, with an atomic flag for the usual case of
 * none.
 */
#include "platform/file_ops.h"

#include "platform/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <utility>

namespace tivoran::platform {
namespace {

// Guards g_failures; FailOn, ClearFailures and ShouldFail all take it.
std::mutex g_failLock;
// Pairs of an operation and an exact path text; the same file named another way, as through a link
// or "..", does not match.
std::set<std::pair<FileOp, std::string>> g_failures;
// Lets every ordinary call skip the lock when no test asked for failures.
std::atomic<bool> g_anyFailures{false};

using Fd = UniqueFd;

// O_CLOEXEC is added to every open so that no descriptor passes to a program started later. Only
// EINTR is retried; any other error returns -1 with open's errno.
int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Clears bytes first; a zero-length read is the end of the file and success, and an error leaves
// only what was read before it.
bool ReadAll(int fd, std::string& bytes) {
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

// "a/b/c" gives "a/b", "/c" gives "/", and "c" gives "."; this is the folder that holds the twin
// or must be synced.
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool SyncFolder(const std::string& path) {
    // O_DIRECTORY makes the open fail when the folder part names no folder.
    Fd dir(OpenRetrying(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY));
    if (!dir.ok()) return false;
    // Some file systems cannot sync a folder at all; that is not a failure of ours.
    return ::fsync(dir.get()) == 0 || errno == EINVAL || errno == EROFS;
}

// Deletes a twin that did not take its file's place, keeping the errno of the failure.
class TwinRemover {
  public:
    explicit TwinRemover(const std::string& twin) : twin_(twin) {}
    // Keeps errno across the unlink, so the caller still sees why the replacement failed.
    ~TwinRemover() {
        if (twin_.empty()) return;
        const int error = errno;
        ::unlink(twin_.c_str());
        errno = error;
    }
    TwinRemover(const TwinRemover&) = delete;
    TwinRemover& operator=(const TwinRemover&) = delete;
    // Called once the rename has succeeded, when the twin has become the real file and must stay.
    void Keep() { twin_.clear(); }

  private:
    std::string twin_;
};

// Creates a new, empty temporary file in `folder` (`mode` less the umask, like any new file);
// its path goes to `tempPath`.
int CreateTempFile(const std::string& folder, mode_t mode, std::string& tempPath) {
    // Shared by all calls and threads, so two names made by this process differ even if their
    // random parts collide.
    static std::atomic<unsigned> counter{0};
    std::random_device entropy;
    // Only a name already taken is tried again; any other open error returns at once, and 16
    // clashes in a row give -1.
    for (int attempt = 0; attempt < 16; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, ".tmp_%x_%x_%08x", static_cast<unsigned>(::getpid()),
                      counter.fetch_add(1), entropy());
        // For the folder "/" the path becomes "/.tmp_…" and not "//.tmp_…".
        tempPath = (folder == "/" ? "" : folder) + "/" + name;
        // O_EXCL fails on any existing name, a link included, so the descriptor always refers to a
        // newly made file.
        const int fd = OpenRetrying(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

// A partial write is continued from where it stopped; a size of zero returns true without calling
// write.
bool WriteAllToFd(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A read of zero bytes, an end of file before `size` bytes, fails like an error; bytes already
// read stay in `data`.
bool ReadExactlyFromFd(int fd, char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

int OpenFd(const std::string& path, int flags, unsigned mode) {
    return OpenRetrying(path.c_str(), flags, static_cast<mode_t>(mode));
}

int OpenRegularFileForReading(const std::string& path) {
    // O_NONBLOCK makes the open of a FIFO without a writer return at once; O_NOCTTY keeps a
    // terminal from becoming ours. Only then is the kind of file known.
    const int fd = OpenRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st {};
    int error = 0;
    // Each failure only records its errno, and the descriptor is closed and errno set afterwards,
    // since close could change errno. Clearing O_NONBLOCK hands the caller an ordinary blocking
    // descriptor.
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
    else if (const int flags = ::fcntl(fd, F_GETFL);
             flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        error = errno;
    if (error == 0) return fd;
    ::close(fd);
    errno = error;
    return -1;
}

std::string ReplaceableFile(const std::string& path) {
    constexpr int kMaxLinks = 40;  // as many as the system follows in one lookup
    std::string file = path;
    for (int links = 0;; ++links) {
        struct stat st {};
        // A missing path, also the missing end of a dangling link, is returned as the place to
        // create; any other lstat error gives empty with lstat's errno.
        if (::lstat(file.c_str(), &st) != 0) return errno == ENOENT ? file : std::string();
        if (S_ISREG(st.st_mode)) return file;
        if (!S_ISLNK(st.st_mode)) {
            errno = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
            return {};
        }
        // `links` counts the links already followed, so at most 40 are read before ELOOP.
        if (links == kMaxLinks) {
            errno = ELOOP;
            return {};
        }
        std::error_code ec;
        const std::string target = std::filesystem::read_symlink(file, ec).string();
        if (ec || target.empty()) return {};
        // A relative target counts from the link's own folder: link "a/b" with target "c" goes on
        // at "a/c".
        file = target.front() == '/' ? target : PathBeside(file, target);
    }
}

std::string PathBeside(const std::string& file, std::string_view name) {
    const auto slash = file.rfind('/');
    // Without a slash the file is in the current folder, so the name alone is its path.
    if (slash == std::string::npos) return std::string(name);
    return file.substr(0, slash + 1).append(name);
}

bool FileOps::Exists(const std::string& path) {
    if (ShouldFail(FileOp::Exists, path)) return false;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);  // a folder is no file
}

std::int64_t FileOps::Size(const std::string& path) {
    if (ShouldFail(FileOp::Size, path)) return -1;
    struct stat st {};
    // Anything but a regular file, a folder or a device included, has no size here.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

bool FileOps::Delete(const std::string& path) {
    if (ShouldFail(FileOp::Delete, path)) return false;
    // A file that is already absent counts as deleted, so deleting twice succeeds.
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool FileOps::Copy(const std::string& from, const std::string& to) {
    if (ShouldFail(FileOp::Copy, from) || ShouldFail(FileOp::Copy, to)) return false;
    std::string bytes;
    {
        Fd in(OpenRegularFileForReading(from));
        if (!in.ok() || !ReadAll(in.get(), bytes)) return false;
    }
    struct stat st {};
    // A new target gets the source's permission bits less the umask, or 0644 when stat fails; an
    // existing target keeps its own mode, as open does not change it.
    const mode_t mode = ::stat(from.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    Fd out(OpenRetrying(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode));
    if (!out.ok()) return false;
    // fsync comes before the close, and the close's result is returned, so an error reported late
    // is not lost.
    if (!WriteAllToFd(out.get(), bytes.data(), bytes.size()) || ::fsync(out.get()) != 0)
        return false;
    return out.Close();
}

bool FileOps::RenameOver(const std::string& from, const std::string& to) {
    if (ShouldFail(FileOp::Rename, from) || ShouldFail(FileOp::Rename, to)) return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool FileOps::WriteWhole(const std::string& path, std::string_view bytes) {
    if (ShouldFail(FileOp::Create, path)) return false;
    // A new file gets 0666 less the umask; an existing file keeps its mode and is truncated in
    // place, so a later failure leaves it short.
    Fd out(OpenRetrying(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666));
    if (!out.ok()) return false;
    // A failing write leaves the file as a real full disk would: created, but short.
    if (ShouldFail(FileOp::Write, path)) return false;
    if (!WriteAllToFd(out.get(), bytes.data(), bytes.size())) return false;
    if (ShouldFail(FileOp::Flush, path) || ::fsync(out.get()) != 0) return false;
    return out.Close();
}

ReplaceResult FileOps::Replace(const std::string& path, const TwinWriter& write,
                               const ReplaceOptions& options) {
    if (ShouldFail(FileOp::Create, path)) return ReplaceResult::NotWritten;
    // Links are resolved first, so the twin lands beside the real file and the rename replaces
    // that file while the link stays a link.
    const std::string file = ReplaceableFile(path);
    if (file.empty()) return ReplaceResult::NotWritten;
    struct stat old {};
    // The old mode is kept only for a file that exists; a file made new gets newMode.
    const bool keepMode = options.keepMode && ::stat(file.c_str(), &old) == 0;
    // access checks the real user's write right, so a file the user cannot write is refused before
    // any twin is made.
    if (keepMode && ::access(file.c_str(), W_OK) != 0) return ReplaceResult::NotWritten;

    const auto mode = static_cast<mode_t>(options.newMode);
    std::string twin;
    int fd = -1;
    if (options.twinName.empty()) {
        fd = CreateTempFile(FolderOf(file), mode, twin);
    } else {
        twin = PathBeside(file, options.twinName);
        if (ShouldFail(FileOp::Create, twin)) return ReplaceResult::NotWritten;
        // A twin left by an earlier failure, or a link put in its place, is never written
        // through: it goes, and the new one must be new.
        ::unlink(twin.c_str());
        fd = OpenRetrying(twin.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
    }
    Fd out(fd);
    if (!out.ok()) return ReplaceResult::NotWritten;
    // From here every return before Keep deletes the twin, also when `write` throws and the stack
    // unwinds.
    TwinRemover remover(twin);
    auto failing = [&](FileOp op) { return ShouldFail(op, path) || ShouldFail(op, twin); };
    // The chain stops at its first false step. The mode is copied before any content is written,
    // and the data is on disk before the rename.
    bool written = (!keepMode || ::fchmod(out.get(), old.st_mode & 07777) == 0) &&
                   !failing(FileOp::Write) && write(out.get()) && !failing(FileOp::Flush) &&
                   ::fsync(out.get()) == 0;
    // The close runs even after an earlier failure, and a failed close also counts as not written.
    written = out.Close() && written;
    if (!written) return ReplaceResult::NotWritten;
    // On NotRenamed the old file is untouched, and the remover deletes the fully written twin.
    if (failing(FileOp::Rename) || ::rename(twin.c_str(), file.c_str()) != 0)
        return ReplaceResult::NotRenamed;
    remover.Keep();
    if (options.flushFolder) SyncFolder(file);  // the new file is in place; this makes it last
    return ReplaceResult::Replaced;
}

bool FileOps::ReplaceWhole(const std::string& path, std::string_view bytes,
                           const ReplaceOptions& options) {
    // `bytes` is captured as a view; it stays valid because Replace calls the writer before
    // returning.
    const auto write = [bytes](int fd) { return WriteAllToFd(fd, bytes.data(), bytes.size()); };
    return Replace(path, write, options) == ReplaceResult::Replaced;
}

bool FileOps::IsReadableRegularFile(const std::string& path) {
    if (ShouldFail(FileOp::Read, path)) return false;
    // The temporary closes the descriptor at once; only whether it opened matters.
    return Fd(OpenRegularFileForReading(path)).ok();
}

bool FileOps::ReadWhole(const std::string& path, std::string& bytes) {
    if (ShouldFail(FileOp::Read, path)) return false;
    Fd in(OpenRegularFileForReading(path));
    return in.ok() && ReadAll(in.get(), bytes);
}

bool FileOps::FlushToDisk(const std::string& path) {
    if (ShouldFail(FileOp::Flush, path)) return false;
    {
        // Opened read-only, so a file without write permission can still be flushed.
        Fd file(OpenRetrying(path.c_str(), O_RDONLY));
        if (!file.ok() || ::fsync(file.get()) != 0) return false;
    }
    // The folder is synced only after the file's own data reached disk.
    return SyncFolder(path);
}

bool FileOps::FlushFolderOf(const std::string& path) {
    return SyncFolder(path);
}

void FileOps::FailOn(FileOp op, const std::string& path) {
    std::lock_guard lock(g_failLock);
    g_failures.emplace(op, path);
    // Set under the lock after the insert, so a ShouldFail that sees the flag then waits for the
    // lock and finds the entry.
    g_anyFailures.store(true);
}

void FileOps::ClearFailures() {
    std::lock_guard lock(g_failLock);
    g_failures.clear();
    g_anyFailures.store(false);
}

bool FileOps::ShouldFail(FileOp op, const std::string& path) {
    // With no failure registered this is a single atomic load and no lock is taken.
    if (!g_anyFailures.load()) return false;
    std::lock_guard lock(g_failLock);
    return g_failures.count({op, path}) != 0;
}

}  // namespace tivoran::platform
