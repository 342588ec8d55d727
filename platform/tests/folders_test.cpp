/*
 * Tests where the program finds its folders. Data and config follow the XDG variables and fall
 * back to HOME, and every path ends in a slash. The program folder can be overridden for tests.
 * Without XDG_RUNTIME_DIR, a per-user runtime folder is made under TMPDIR with no access for group
 * or others. ScopedEnv sets or unsets a variable for one scope and then restores it, so the tests
 * do not disturb each other.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "testing/test_profile.h"

namespace tivoran::platform {
namespace {

// Sets one environment variable for the life of the object.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (old) saved_ = old;
        // An empty value unsets the variable instead of setting it to an empty string.
        if (value.empty())
            ::unsetenv(name);
        else
            ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_)
            ::setenv(name_, saved_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    const char* name_;
    bool had_ = false;
    std::string saved_;
};

TEST(Folders, FollowTheXdgFoldersAndEndWithASlash) {
    tivoran::testing::ScopedProfile profile;
    EXPECT_EQ(AppDataDir(), profile.dataHome().string() + "/");
    EXPECT_EQ(ConfigDir(), profile.configHome().string() + "/");
    ScopedEnv noData("XDG_DATA_HOME", "");
    ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(AppDataDir(), "/home/someone/.local/share/");
}

TEST(Folders, AppDirCanBeSetForTests) {
    SetAppDirForTesting("/opt/tivoran");
    EXPECT_EQ(AppDir(), "/opt/tivoran/");
    SetAppDirForTesting("");
    // With the override cleared, the program path is this test binary, platform_folders_test,
    // inside AppDir.
    EXPECT_EQ(AppDir() + "platform_folders_test", ProgramPath());
}

TEST(Folders, RuntimeFolderWithoutXdgIsPrivate) {
    tivoran::testing::TempDir tmp;
    ScopedEnv tmpdir("TMPDIR", tmp.path().string());
    ScopedEnv noRuntime("XDG_RUNTIME_DIR", "");
    ScopedEnv cache("XDG_CACHE_HOME", (tmp.path() / "cache").string());
    const std::string uid = std::to_string(::getuid());
    // The expected folder name carries the user id, so each user gets a folder of their own under
    // TMPDIR.
    const auto shared = tmp.path() / ("tivoran-" + uid);

    EXPECT_EQ(RuntimeDir(), shared.string() + "/");
    struct stat st {};
    ASSERT_EQ(::stat(shared.c_str(), &st), 0);
    // Group and others get no permission bits.
    EXPECT_EQ(st.st_mode & 077, 0u);

    // A link planted under our name is not followed.
    std::filesystem::remove(shared);
    std::filesystem::create_directory(tmp.path() / "elsewhere");
    std::filesystem::create_directory_symlink(tmp.path() / "elsewhere", shared);
    // When a symlink sits at that name, the runtime folder moves to tivoran-runtime-<uid> under
    // XDG_CACHE_HOME instead.
    EXPECT_EQ(RuntimeDir(), (tmp.path() / "cache").string() + "/tivoran-runtime-" + uid + "/");
}

}  // namespace
}  // namespace tivoran::platform
