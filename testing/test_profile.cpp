/*
 * Redirects HOME and the XDG variables into temporary folders so that tests never touch the user's
 * own profile. One such profile serves the whole process and is removed at exit; optional per-test
 * profiles restore the variables when destroyed.
 */
#include "testing/test_profile.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tivoran::testing {
namespace fs = std::filesystem;

namespace {
fs::path MakeTempDir(const char* prefix) {
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    // mkdtemp replaces the six X's in place and creates the folder under a unique name, so two
    // runs never share one.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return fs::path(pattern);
}

std::string GetEnv(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

void SetOrUnset(const char* name, const std::string& value) {
    // A variable that was unset or set to empty is unset on restore, because GetEnv cannot tell
    // the two apart.
    if (value.empty())
        unsetenv(name);
    else
        setenv(name, value.c_str(), 1);
}

void PointProfileAt(const fs::path& root) {
    fs::create_directories(root / "config");
    fs::create_directories(root / "data");
    fs::create_directories(root / "runtime");
    // The runtime folder is limited to its owner, as the XDG base directory rules require of
    // XDG_RUNTIME_DIR.
    fs::permissions(root / "runtime", fs::perms::owner_all);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
}

fs::path g_processProfile;
void RemoveProcessProfile() {
    std::error_code ec;
    // Errors are caught through ec, so removal at exit cannot throw.
    if (!g_processProfile.empty()) fs::remove_all(g_processProfile, ec);
}
}  // namespace

void UsePrivateProfileForProcess() {
    g_processProfile = MakeTempDir("tivoran-test-");
    fs::create_directories(g_processProfile / "home");
    setenv("HOME", (g_processProfile / "home").c_str(), 1);
    PointProfileAt(g_processProfile);
    std::atexit(RemoveProcessProfile);
}

TempDir::TempDir() : path_(MakeTempDir("tivoran-tmp-")) {}
TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

ScopedProfile::ScopedProfile()
    : savedConfig_(GetEnv("XDG_CONFIG_HOME")),
      savedData_(GetEnv("XDG_DATA_HOME")),
      savedRuntime_(GetEnv("XDG_RUNTIME_DIR")) {
    // dir_ is declared first, so the folder exists before the saved values are read; HOME keeps
    // the value the process profile gave it.
    PointProfileAt(dir_.path());
}

ScopedProfile::~ScopedProfile() {
    SetOrUnset("XDG_CONFIG_HOME", savedConfig_);
    SetOrUnset("XDG_DATA_HOME", savedData_);
    SetOrUnset("XDG_RUNTIME_DIR", savedRuntime_);
}

std::string ReadFileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFileBytes(const fs::path& file, const std::string& bytes) {
    if (file.has_parent_path()) fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

fs::path DataPath(const std::string& name) {
    return fs::path(TIVORAN_DATA_DIR) / name;
}

}  // namespace tivoran::testing
