// The single-instance guard between real processes: a forked child tries to take the guard
// while this process holds it, and again after the holder is gone.
#include "platform/qt/instance_guard.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/test_profile.h"

namespace tivoran::platform {
namespace {

// Exit code of a child process that tries to take the guard: 0 owned, 1 refused.
int TryInChild(const std::string& name) {
    const pid_t pid = fork();
    if (pid == 0) {
        InstanceGuard guard(name);
        _exit(guard.Owned() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InstanceGuardTest, SecondProcessIsRefusedWhileTheFirstHoldsIt) {
    tivoran::testing::ScopedProfile profile;
    {
        InstanceGuard first("pallimo");
        ASSERT_TRUE(first.Owned());
        EXPECT_EQ(TryInChild("pallimo"), 1);
        EXPECT_EQ(TryInChild("sorrick"), 0);  // another name is another guard
    }
    EXPECT_EQ(TryInChild("pallimo"), 0);
}

TEST(InstanceGuardTest, AHolderThatDiesFreesTheGuard) {
    tivoran::testing::ScopedProfile profile;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        InstanceGuard guard("pallimo");
        const char c = guard.Owned() ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        pause();  // killed below, never releasing by itself
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    EXPECT_FALSE(InstanceGuard("pallimo").Owned());
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_TRUE(InstanceGuard("pallimo").Owned());
    close(ready[0]);
    close(ready[1]);
}

}  // namespace
}  // namespace tivoran::platform
