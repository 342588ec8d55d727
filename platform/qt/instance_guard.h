// The single-instance guard: an exclusive lock on a file in the user's runtime folder, taken in
// one atomic step and held for the life of the process. The kernel drops it when the process
// ends, also after a crash, so a dead instance never blocks a later start.
#pragma once

#include <string>

namespace tivoran::platform {

class InstanceGuard {
  public:
    // Tries to become the one instance called `name` ("pallimo").
    explicit InstanceGuard(const std::string& name);
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // True when this process holds the guard; false when another instance does (or the lock
    // file cannot be opened at all).
    bool Owned() const { return fd_ >= 0; }
    // Gives the guard up before the process ends (for the restart).
    void Release();

  private:
    int fd_ = -1;
};

}  // namespace tivoran::platform
