// Waits, bounded, until a condition holds: for tests whose work runs on other threads or in
// other processes. The bound only matters when the code under test hangs.
#pragma once

#include <chrono>
#include <thread>

namespace tivoran::testing {

template <typename Condition>
bool WaitUntil(Condition done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace tivoran::testing
