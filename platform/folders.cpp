/*
 * Resolves the per-user folders from XDG environment variables with defaults under the home
 * folder. It finds the program's folder from /proc/self/exe, and creates a private runtime folder
 * when none is given. Every folder result passes through WithSlash so a file name can be appended
 * directly, while an empty result stays empty. SetAppDirForTesting stores an override under a
 * lock, and AppDir returns it ahead of the program's folder.
 */
#include "platform/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

namespace tivoran::platform {
namespace {

std::string WithSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

// Only absolute values count; a relative or empty variable is treated as unset.
std::string EnvDir(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v == '/') ? std::string(v) : std::string();
}

std::string HomeSub(const char* sub) {
    const std::string home = EnvDir("HOME");
    // Without a usable HOME the result is empty, and WithSlash keeps it empty.
    return home.empty() ? std::string() : WithSlash(home) + sub;
}

std::mutex g_appDirLock;
std::string g_appDirOverride;

// A folder of our own for locks and sockets: it must be a real folder (no link) that belongs to
// this user and that nobody else may enter, or another user could take our locks.
bool IsPrivateFolder(const std::string& dir) {
    struct stat st {};
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

// Errors of create_directories are ignored and the final IsPrivateFolder check decides. lstat does
// not follow links, so chmod touches only a real folder of this user, while a link or another
// user's folder yields empty.
std::string MakePrivateFolder(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    struct stat st {};
    if (::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid())
        ::chmod(dir.c_str(), 0700);
    return IsPrivateFolder(dir) ? dir : std::string();
}

}  // namespace

std::string AppDataDir() {
    std::string dir = EnvDir("XDG_DATA_HOME");
    if (dir.empty()) dir = HomeSub(".local/share");
    return WithSlash(dir);
}

std::string ConfigDir() {
    std::string dir = EnvDir("XDG_CONFIG_HOME");
    if (dir.empty()) dir = HomeSub(".config");
    return WithSlash(dir);
}

std::string RuntimeDir() {
    std::string dir = EnvDir("XDG_RUNTIME_DIR");
    if (dir.empty()) {
        const std::string uid = std::to_string(::getuid());
        // The shared temporary folder first; a name there taken by someone else sends us home.
        dir = MakePrivateFolder(
            (std::filesystem::temp_directory_path() / ("tivoran-" + uid)).string());
        if (dir.empty()) {
            std::string cache = EnvDir("XDG_CACHE_HOME");
            if (cache.empty()) cache = HomeSub(".cache");
            if (!cache.empty())
                dir = MakePrivateFolder(WithSlash(cache) + "tivoran-runtime-" + uid);
        }
    }
    // When both private folders fail the result is empty.
    return WithSlash(dir);
}

std::string ProgramPath() {
    std::error_code ec;
    // On Linux this link names the running executable; when it cannot be read the path is empty
    // and AppDir falls back to "./".
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

std::string AppDir() {
    {
        std::lock_guard l(g_appDirLock);
        if (!g_appDirOverride.empty()) return g_appDirOverride;
    }
    const std::string exe = ProgramPath();
    const auto slash = exe.rfind('/');
    return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
}

void SetAppDirForTesting(const std::string& dir) {
    std::lock_guard l(g_appDirLock);
    // An empty text clears the override, so AppDir goes back to the program's own folder.
    g_appDirOverride = dir.empty() ? dir : WithSlash(dir);
}

}  // namespace tivoran::platform
