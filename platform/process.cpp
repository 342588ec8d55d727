#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/file_ops.h"

extern char** environ;

namespace tivoran::platform {
namespace {

std::mutex g_recorderLock;
std::function<bool(const LaunchRecord&)> g_recorder;

// True when a test recorder took the call; `answer` is then its reply.
bool Recorded(const LaunchRecord& record, bool& answer) {
    std::function<bool(const LaunchRecord&)> recorder;
    {
        std::lock_guard lock(g_recorderLock);
        recorder = g_recorder;
    }
    if (!recorder) return false;
    answer = recorder(record);
    return true;
}

bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != prefix[i]) return false;
    }
    return true;
}

bool EndsWithNoCase(const std::string& text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    return StartsWithNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// The viewer of compiled HTML help files, looked up in PATH.
constexpr const char* kHelpViewer = "xchm";

// Control characters and blanks have no place in an address; refusing them keeps odd input from
// reaching the desktop's opener, which is itself a script.
bool HasControlOrBlank(const std::string& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) return true;
    }
    return false;
}

class SpawnSetup {
  public:
    SpawnSetup() {
        posix_spawnattr_init(&attr_);
        posix_spawn_file_actions_init(&actions_);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attr_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    posix_spawnattr_t attr_;
    posix_spawn_file_actions_t actions_;
};

bool Spawn(const std::string& program, const std::vector<std::string>& arguments,
           const std::string& workingDir) {
    if (program.empty()) return false;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    SpawnSetup setup;
    // Its own session, so that the program outlives us and our terminal; a clean signal state,
    // since our threads may block or ignore signals that the program expects.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (const int sig : {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGCHLD, SIGUSR1, SIGUSR2})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&setup.attr_, &none);
    posix_spawnattr_setsigdefault(&setup.attr_, &defaults);
    posix_spawnattr_setflags(
        &setup.attr_,
        static_cast<short>(POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
    posix_spawn_file_actions_addopen(&setup.actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (!workingDir.empty())
        posix_spawn_file_actions_addchdir_np(&setup.actions_, workingDir.c_str());

    pid_t pid = 0;
    // A bare name is looked up in PATH (the desktop's opener); a path is taken as it is.
    const bool search = program.find('/') == std::string::npos;
    const int rc = search ? posix_spawnp(&pid, program.c_str(), &setup.actions_, &setup.attr_,
                                         argv.data(), environ)
                          : posix_spawn(&pid, program.c_str(), &setup.actions_, &setup.attr_,
                                        argv.data(), environ);
    if (rc != 0) return false;
    // Nobody waits for the program, but its end must still be collected or it stays a zombie.
    std::thread([pid] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace

bool StartDetached(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& workingDir) {
    bool answer = false;
    if (Recorded({LaunchRecord::Program, program, arguments}, answer)) return answer;
    return Spawn(program, arguments, workingDir);
}

bool OpenWebPage(const std::string& url) {
    if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://")) return false;
    if (HasControlOrBlank(url)) return false;
    bool answer = false;
    if (Recorded({LaunchRecord::WebPage, url, {}}, answer)) return answer;
    return Spawn("xdg-open", {url}, "");
}

bool OpenLocalFile(const std::string& path) {
    if (path.empty() || !FileOps::Exists(path)) return false;
    bool answer = false;
    if (Recorded({LaunchRecord::LocalFile, path, {}}, answer)) return answer;
    // Absolute, so that a name starting with "-" is never read as an option of the opener.
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(path, ec).string();
    const std::string file = ec ? path : absolute;
    // The help file goes to the CHM viewer installed with the programs; without one, or for any
    // other file, to the desktop's opener.
    if (EndsWithNoCase(file, ".chm") && Spawn(kHelpViewer, {file}, "")) return true;
    return Spawn("xdg-open", {file}, "");
}

void SetLaunchRecorder(std::function<bool(const LaunchRecord&)> recorder) {
    std::lock_guard lock(g_recorderLock);
    g_recorder = std::move(recorder);
}

}  // namespace tivoran::platform
