// Timing of the floors the benchmarks compare against.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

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

// Microseconds of one run of `op`.
inline double MicrosOf(const std::function<void()>& op) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    op();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The median of the values (0 for none).
inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 == 1) return *middle;
    return (*middle + *std::max_element(values.begin(), middle)) / 2;
}

// An operation and its floor timed in turn, round by round (the order swapped every round), so
// that a machine whose speed drifts moves both alike. Reports medians and the median of the
// ratios of each round's pair.
struct PairedTimes {
    std::vector<double> opUs, floorUs;

    double OpMedian() const { return Median(opUs); }
    double FloorMedian() const { return Median(floorUs); }
    double RatioMedian() const {
        std::vector<double> ratios;
        for (std::size_t i = 0; i < opUs.size() && i < floorUs.size(); ++i)
            if (floorUs[i] > 0) ratios.push_back(opUs[i] / floorUs[i]);
        return Median(ratios);
    }
};

// `prepare` runs untimed before each timed run of either (may be empty).
inline PairedTimes TimeInTurn(int rounds, const std::function<void()>& prepareOp,
                              const std::function<void()>& op,
                              const std::function<void()>& prepareFloor,
                              const std::function<void()>& floor) {
    PairedTimes times;
    auto runOp = [&] {
        if (prepareOp) prepareOp();
        times.opUs.push_back(MicrosOf(op));
    };
    auto runFloor = [&] {
        if (prepareFloor) prepareFloor();
        times.floorUs.push_back(MicrosOf(floor));
    };
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            runOp();
            runFloor();
        } else {
            runFloor();
            runOp();
        }
    }
    return times;
}

}  // namespace tivoran::bench
