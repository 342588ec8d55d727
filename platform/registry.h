// The current user's registry hive, kept in one file that a person can read and edit:
// $XDG_CONFIG_HOME/QuillmossSoft/user.reg (default ~/.config), UTF-8, in the registry editor's
// export format:
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\QuillmossSoft\K-PALLIMO]
//   "win"="1"
//
// Every call reads the file anew (pallimo, quendle, sorrick and the sister programs share it),
// under the lock file "<hive>.lock" (beside the file a link leads to) taken shared wherever it
// can be opened, so that a writer that rewrites the hive in
// place under that lock is never seen half done; every change is written to a temporary file
// and renamed over the hive under the same lock taken exclusively, so two processes that write
// at once lose nothing. Waiting for the lock is bounded: a program that holds it for longer
// makes the call fail rather than hang. The programs read and write REG_SZ text; values of the
// other types of the format (dword:, hex:, hex(N):) that other programs keep in the hive are
// read as missing and written back as they were.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace tivoran::platform {

// A hive that exists but cannot be read or parsed, that stays locked by another program, or that
// cannot be written. Never resolved by silently starting over: the caller decides. what() is
// the layer's own text; a program tells its user from cause() and hiveFile().
class RegistryError : public std::runtime_error {
  public:
    enum class Cause {
        Unreadable,  // damaged, not a regular file, or refused to the reader
        Locked,      // another program held the lock for longer than the wait
        NotWritten,  // the change could not be stored
    };
    RegistryError(Cause cause, std::filesystem::path hiveFile, const std::string& what)
        : std::runtime_error(what), cause_(cause), hiveFile_(std::move(hiveFile)) {}
    Cause cause() const { return cause_; }
    const std::filesystem::path& hiveFile() const { return hiveFile_; }

  private:
    Cause cause_;
    std::filesystem::path hiveFile_;
};

// How long a read or a change waits for a lock that another program holds.
inline constexpr std::chrono::milliseconds kHiveLockWait{5000};
// A seam for tests, which wait less; the programs keep kHiveLockWait.
void SetHiveLockWait(std::chrono::milliseconds wait);

// Key paths are relative to HKEY_CURRENT_USER and use backslashes, e.g.
// "Software\\QuillmossSoft\\K-PALLIMO".
class RegistryStore {
  public:
    // The user's hive file.
    static std::filesystem::path DefaultHivePath();
    explicit RegistryStore(std::filesystem::path hiveFile = DefaultHivePath());

    // The value, or nullopt when the key or value is missing or the value is no string (a
    // missing hive file is empty). Every call throws RegistryError when the hive cannot be
    // read whole.
    std::optional<std::string> Read(const std::string& key, const std::string& name) const;
    // Creates the key as needed; a value of another type becomes this string.
    void Write(const std::string& key, const std::string& name, const std::string& value);
    // Removes one value; a missing value is no error. Returns whether it existed.
    bool Delete(const std::string& key, const std::string& name);
    // Every string value of one key (empty when the key is missing).
    std::map<std::string, std::string> Values(const std::string& key) const;

    const std::filesystem::path& hiveFile() const { return hive_; }

  private:
    std::filesystem::path hive_;
};

// The maker's root key and the product subkeys used by all three programs.
inline constexpr const char* kMakerKey = "Software\\QuillmossSoft";

// ReadRegString for reads whose result is never stored (sorrick's, the folder of pallimo's
// sister feed): the string value `name` of the product key `productKey` ("K-PALLIMO",
// "CARVELLE", ...) under kMakerKey, or `defaultText` when it is missing or the hive cannot be
// read. pallimo's settings are read through RegistryStore, where a hive that cannot be read is
// an error and never a missing value.
std::string ReadRegString(const std::string& productKey, const std::string& name,
                          const std::string& defaultText);
// ReadRegString for a program that reads several values in a row (quendle): each product key is
// read whole at its first value and its later values come from that reading, so that all of
// them come from the same hive and a hive that cannot be read is waited for once. The default
// stands for a missing value and for every value of a key that could not be read.
using RegStringReader = std::function<std::string(
    const std::string& productKey, const std::string& name, const std::string& defaultText)>;
RegStringReader ReadRegStringsFromOneReading();

// WriteRegString of pallimo: writes a value of "K-PALLIMO". Throws RegistryError on failure.
void WriteRegString(const std::string& name, const std::string& value);

}  // namespace tivoran::platform
