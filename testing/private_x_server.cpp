#include "testing/private_x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace tivoran::testing {
namespace {

// The display number, which Xvfb writes once it takes connections; empty when it ends first or
// takes too long even on a loaded machine.
std::string ReadLine(int fd) {
    std::string line;
    pollfd readable{fd, POLLIN, 0};
    while (::poll(&readable, 1, 30000) == 1) {
        char c = 0;
        if (::read(fd, &c, 1) != 1) return {};
        if (c == '\n') return line;
        line += c;
    }
    return {};
}

}  // namespace

PrivateXServer::PrivateXServer() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    // -terminate: it ends with its last client, should the test end without this object.
    const char* argv[] = {"Xvfb",    "-displayfd", fd.c_str(),   "-nolisten",  "tcp",
                          "-screen", "0",          "640x480x24", "-terminate", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // Its complaints about the shared socket folder are no test's business.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ) !=
        0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    const std::string number = pid_ > 0 ? ReadLine(fds[0]) : std::string();
    ::close(fds[0]);
    if (number.empty()) return;
    display_ = ":" + number;
    ::setenv("DISPLAY", display_.c_str(), 1);
}

PrivateXServer::~PrivateXServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
}

}  // namespace tivoran::testing
