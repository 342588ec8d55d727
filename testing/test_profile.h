// A private user profile for tests: HOME and the XDG folders point into a fresh temporary
// folder, so that no test reads or writes the real registry store or data folder.
#pragma once

#include <filesystem>
#include <string>

namespace tivoran::testing {

// Points HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR of this process into a new
// temporary folder that is removed at exit. Called once by the test mains.
void UsePrivateProfileForProcess();

// A fresh temporary folder for one test, removed with the object.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // The folder as text with a trailing slash, the form AppDir/DataDir take.
    std::string dir() const { return path_.string() + "/"; }

  private:
    std::filesystem::path path_;
};

// Gives this test a profile of its own: new XDG folders, restored when the object goes.
class ScopedProfile {
  public:
    ScopedProfile();
    ~ScopedProfile();
    ScopedProfile(const ScopedProfile&) = delete;
    ScopedProfile& operator=(const ScopedProfile&) = delete;
    const std::filesystem::path& root() const { return dir_.path(); }
    std::filesystem::path configHome() const { return dir_.path() / "config"; }
    std::filesystem::path dataHome() const { return dir_.path() / "data"; }

  private:
    TempDir dir_;
    std::string savedConfig_, savedData_, savedRuntime_;
};

// Reads a whole file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& file);
// Writes bytes to a file, creating its folder.
void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes);
// The project's data folder (real draw histories).
std::filesystem::path DataPath(const std::string& name);

}  // namespace tivoran::testing
