/*
 * Decides when pallimo checks on its own: it maps the local time of day to a CheckMode, arms the
 * schedule timer at start from "kid", and counts one-minute ticks towards the configured
 * intervals. The mode is stored into the shared atomic that Schedule was given, so other code sees
 * each change. The pending start-up flag and the minute counter persist across ticks, and Tick
 * depends on ArmAtStart having set the flag first.
 */
#include "pallimo/window/schedule.h"

#include <array>
#include <ctime>

#include "pallimo/check/cycle_texts.h"

namespace tivoran::window {

TimeOfDayClock SystemTimeOfDay() {
    return [] {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        // HHMM packs hour and minute, so 19:05 becomes 1905.
        return local.tm_hour * 100 + local.tm_min;
    };
}

int CheckModeAt(int hhmm, const RunningSettings& s) {
    if (s.in2 > 0) {
        // A wrapping window such as start 2100 and end 200 counts 2330 and 130 as inside and 1200
        // as outside.
        const bool inside = s.windowWraps ? (s.windowStart <= hhmm && hhmm <= 2359) ||
                                                (0 <= hhmm && hhmm <= s.windowEnd)
                                          : (s.windowStart <= hhmm && hhmm <= s.windowEnd);
        return inside ? kModeSpecific : kModeNormal;
    }
    // Without a specific window, a nonzero "in1" gives Normal mode, and everything else stays in
    // Startup mode.
    return s.in1 > 0 ? kModeNormal : kModeStartup;
}

int Schedule::UpdateCheckMode(const RunningSettings& s) {
    const int hhmm = clock_();
    checkMode_.store(CheckModeAt(hhmm, s));
    return hhmm;
}

std::string Schedule::StartupIdleLabel(const RunningSettings& s) {
    // While a start-up delay is configured, the start-up label is used without reading the clock;
    // otherwise Startup mode yields an empty label.
    if (s.kid > 0) return CheckingModeLabel(kModeStartup);
    UpdateCheckMode(s);
    const int mode = checkMode_.load();
    return mode == kModeStartup ? std::string() : CheckingModeLabel(mode);
}

TimerPlan Schedule::ArmAtStart(const RunningSettings& s) {
    // Indexed by "kid" 1-6. Slot 0 is never read, because "kid" 0 skips the start-up tick, and
    // values above 6 leave the timer disabled.
    static constexpr std::array<int, 7> kDelays = {0, 1000, 3000, 5000, 10000, 30000, 60000};
    startupPending_ = false;
    if (s.kid == 0) return AfterStartupTick(s);
    if (s.kid >= 1 && s.kid <= 6) {
        startupPending_ = true;
        return {kDelays[s.kid], true};
    }
    return {};
}

TimerPlan Schedule::AfterStartupTick(const RunningSettings& s) {
    // One-minute ticks, armed only when at least one interval is configured.
    if (s.in1 > 0 || s.in2 > 0) return {60000, true};
    return {};
}

bool Schedule::CountTowards(int minutes) {
    // The check is due on the n-th call. With minutes 5, calls one to four return false and the
    // fifth returns true and resets the counter.
    ++minuteCounter_;
    if (minuteCounter_ >= minutes) {
        minuteCounter_ = 0;
        return true;
    }
    return false;
}

bool Schedule::Tick(const RunningSettings& s, TimerPlan& timer) {
    // The first tick after the start-up delay disables the timer and reports a check in Startup
    // mode, and the caller re-arms the timer afterwards.
    if (startupPending_) {
        timer.enabled = false;
        startupPending_ = false;
        checkMode_.store(kModeStartup);
        return true;
    }
    if (s.in2 > 0) {
        const int hhmm = UpdateCheckMode(s);
        if (checkMode_.load() == kModeSpecific) {
            ++minuteCounter_;
            // Both edges of the window force a check.
            if (hhmm == s.windowStart || hhmm == s.windowEnd) minuteCounter_ = s.specificMinutes;
            if (minuteCounter_ >= s.specificMinutes) {
                minuteCounter_ = 0;
                return true;
            }
            return false;
        }
        // The counter is shared with the specific window, so a partial count carries over when the
        // window opens or closes.
        return s.in1 > 0 && CountTowards(s.normalMinutes);
    }
    return s.in1 > 0 && CountTowards(s.normalMinutes);
}

}  // namespace tivoran::window
