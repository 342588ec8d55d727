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

std::mutex g_failLock;
std::set<std::pair<FileOp, std::string>> g_failures;
// Lets every ordinary call skip the lock when no test asked for failures.
std::atomic<bool> g_anyFailures{false};

using Fd = UniqueFd;

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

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

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool SyncFolder(const std::string& path) {
    Fd dir(OpenRetrying(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY));
    if (!dir.ok()) return false;
    // Some file systems cannot sync a folder at all; that is not a failure of ours.
    return ::fsync(dir.get()) == 0 || errno == EINVAL || errno == EROFS;
}

// The file a path names, through any symbolic links; the path itself when it names none.
std::string LinkTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : target.string();
}

// Creates a new, empty temporary file in `folder` (mode 0666 less the umask, like any new
// file); its path goes to `tempPath`.
int CreateTempFile(const std::string& folder, std::string& tempPath) {
    static std::atomic<unsigned> counter{0};
    std::random_device entropy;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, ".tmp_%x_%x_%08x", static_cast<unsigned>(::getpid()),
                      counter.fetch_add(1), entropy());
        tempPath = (folder == "/" ? "" : folder) + "/" + name;
        const int fd = OpenRetrying(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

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

bool FileOps::Exists(const std::string& path) {
    if (ShouldFail(FileOp::Exists, path)) return false;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);  // a folder is no file
}

std::int64_t FileOps::Size(const std::string& path) {
    if (ShouldFail(FileOp::Size, path)) return -1;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

bool FileOps::Delete(const std::string& path) {
    if (ShouldFail(FileOp::Delete, path)) return false;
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
    const mode_t mode = ::stat(from.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    Fd out(OpenRetrying(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode));
    if (!out.ok()) return false;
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
    Fd out(OpenRetrying(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666));
    if (!out.ok()) return false;
    // A failing write leaves the file as a real full disk would: created, but short.
    if (ShouldFail(FileOp::Write, path)) return false;
    if (!WriteAllToFd(out.get(), bytes.data(), bytes.size())) return false;
    if (ShouldFail(FileOp::Flush, path) || ::fsync(out.get()) != 0) return false;
    return out.Close();
}

bool FileOps::ReplaceWhole(const std::string& path, std::string_view bytes) {
    if (ShouldFail(FileOp::Create, path)) return false;
    const std::string file = LinkTarget(path);
    struct stat old {};
    const bool replacing = ::stat(file.c_str(), &old) == 0;
    // A folder or device is never replaced, nor a file we may not write.
    if (replacing && (!S_ISREG(old.st_mode) || ::access(file.c_str(), W_OK) != 0)) return false;

    std::string temp;
    Fd out(CreateTempFile(FolderOf(file), temp));
    if (!out.ok()) return false;
    bool written = (!replacing || ::fchmod(out.get(), old.st_mode & 07777) == 0) &&
                   !ShouldFail(FileOp::Write, path) &&
                   WriteAllToFd(out.get(), bytes.data(), bytes.size()) && ::fsync(out.get()) == 0;
    written = out.Close() && written;
    if (!written || ShouldFail(FileOp::Rename, path) || ::rename(temp.c_str(), file.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(file);  // the new file is in place; this only makes the rename last
    return true;
}

bool FileOps::IsReadableRegularFile(const std::string& path) {
    if (ShouldFail(FileOp::Read, path)) return false;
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
        Fd file(OpenRetrying(path.c_str(), O_RDONLY));
        if (!file.ok() || ::fsync(file.get()) != 0) return false;
    }
    return SyncFolder(path);
}

bool FileOps::FlushFolderOf(const std::string& path) {
    return SyncFolder(path);
}

void FileOps::FailOn(FileOp op, const std::string& path) {
    std::lock_guard lock(g_failLock);
    g_failures.emplace(op, path);
    g_anyFailures.store(true);
}

void FileOps::ClearFailures() {
    std::lock_guard lock(g_failLock);
    g_failures.clear();
    g_anyFailures.store(false);
}

bool FileOps::ShouldFail(FileOp op, const std::string& path) {
    if (!g_anyFailures.load()) return false;
    std::lock_guard lock(g_failLock);
    return g_failures.count({op, path}) != 0;
}

}  // namespace tivoran::platform
