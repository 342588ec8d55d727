// When pallimo checks on its own: the CheckMode of the time of day, the arming of the schedule
// timer at start, and the per-minute decision whether a check is due. Plain C++; the time of day
// comes through a clock so that tests run whole days in milliseconds.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "pallimo/check/running_settings.h"

namespace tivoran::window {

enum CheckModeValue { kModeStartup = 0, kModeNormal = 1, kModeSpecific = 2, kModeManual = 3 };

// The local time of day as HHMM (hour × 100 + minute).
using TimeOfDayClock = std::function<int()>;
TimeOfDayClock SystemTimeOfDay();

// CheckMode at `hhmm` by the settings (no time of day involved when "in2" is 0).
int CheckModeAt(int hhmm, const RunningSettings& s);

struct TimerPlan {
    int interval = 0;  // ms
    bool enabled = false;
};

class Schedule {
  public:
    Schedule(std::atomic<int>& checkMode, TimeOfDayClock clock)
        : checkMode_(checkMode), clock_(std::move(clock)) {}

    // UpdateCheckMode: sets CheckMode from the time of day, returns HHMM.
    int UpdateCheckMode(const RunningSettings& s);

    // The resident start-up: the idle hint's label and the timer by "kid".
    std::string StartupIdleLabel(const RunningSettings& s);
    TimerPlan ArmAtStart(const RunningSettings& s);

    // One tick of the timer. Returns whether a check is due; `timer` is what the timer becomes.
    // A start-up tick returns due at once; the caller waits for a running load, then applies
    // AfterStartupTick().
    bool Tick(const RunningSettings& s, TimerPlan& timer);
    static TimerPlan AfterStartupTick(const RunningSettings& s);

    bool startupCheckPending() const { return startupPending_; }
    int minuteCounter() const { return minuteCounter_; }
    void ResetCounter() { minuteCounter_ = 0; }

  private:
    bool CountTowards(int minutes);

    std::atomic<int>& checkMode_;
    TimeOfDayClock clock_;
    bool startupPending_ = false;
    int minuteCounter_ = 0;
};

}  // namespace tivoran::window
