// An X server of the test's own (Xvfb) for the life of the object, for the tests that need a
// real one: no desktop the tests run beside is disturbed.
#pragma once

#include <sys/types.h>

#include <string>

namespace tivoran::testing {

class PrivateXServer {
  public:
    // Starts Xvfb and points DISPLAY at it once it takes connections; without Xvfb, or when it
    // does not come up, DISPLAY stays as it was and Up() is false.
    PrivateXServer();
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;
    bool Up() const { return !display_.empty(); }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace tivoran::testing
