// Timing of the floors the benchmarks compare against.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>

namespace tivoran::bench {

// Microseconds of one run of `op`: the best mean over seven batches of at least `batch` each.
inline double MicrosPerRun(const std::function<void()>& op, std::chrono::milliseconds batch) {
    using Clock = std::chrono::steady_clock;
    double best = 1e300;
    for (int b = 0; b < 7; ++b) {
        int runs = 0;
        const auto start = Clock::now();
        auto now = start;
        do {
            op();
            ++runs;
            now = Clock::now();
        } while (now - start < batch);
        best =
            std::min(best, std::chrono::duration<double, std::micro>(now - start).count() / runs);
    }
    return best;
}

}  // namespace tivoran::bench
