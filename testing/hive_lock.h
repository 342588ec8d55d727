// The settings hive as a sister program uses it, for tests: its lock held (a sister that
// hangs), the hive rewritten in place under that lock (truncated, then written slowly), and the
// registry's wait for the lock shortened for one test.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/registry.h"

namespace tivoran::testing {

// Holds "<hive>.lock" exclusively until the object goes (or Release), as a writer does.
class HeldHiveLock {
  public:
    explicit HeldHiveLock(const std::filesystem::path& hive) {
        std::filesystem::create_directories(hive.parent_path());
        fd_ = ::open((hive.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX) == 0;
    }
    ~HeldHiveLock() { Release(); }
    HeldHiveLock(const HeldHiveLock&) = delete;
    HeldHiveLock& operator=(const HeldHiveLock&) = delete;
    bool Held() const { return held_; }
    void Release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        held_ = false;
    }

  private:
    int fd_ = -1;
    bool held_ = false;
};

// Writes `text` over the hive in place, under the exclusive lock: truncated first, then the
// first half, then `halfway` runs (a pause; a test's signal), then the rest. A reader that
// follows the lock never sees it half done; one that does not, finds a hive without most of its
// values meanwhile.
inline bool RewriteHiveInPlace(const std::filesystem::path& hive, const std::string& text,
                               const std::function<void()>& halfway) {
    HeldHiveLock lock(hive);
    if (!lock.Held()) return false;
    const int fd = ::open(hive.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::size_t half = text.size() / 2;
    bool ok = ::write(fd, text.data(), half) == static_cast<ssize_t>(half);
    halfway();
    ok = ok && ::write(fd, text.data() + half, text.size() - half) ==
                   static_cast<ssize_t>(text.size() - half);
    return ::close(fd) == 0 && ok;
}

// The registry waits `wait` for a held lock while the object lives, then kHiveLockWait again.
class ScopedHiveLockWait {
  public:
    explicit ScopedHiveLockWait(std::chrono::milliseconds wait) { platform::SetHiveLockWait(wait); }
    ~ScopedHiveLockWait() { platform::SetHiveLockWait(platform::kHiveLockWait); }
    ScopedHiveLockWait(const ScopedHiveLockWait&) = delete;
    ScopedHiveLockWait& operator=(const ScopedHiveLockWait&) = delete;
};

}  // namespace tivoran::testing
