// A CheckHost for tests: records every call (method name and arguments as text) in order, and
// answers the questions with values the test sets. Safe to call from the worker and the test
// thread at once.
#pragma once

#include <array>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "pallimo/check/check_host.h"
#include "pallimo/check/shared_state.h"
#include "platform/registry.h"

namespace tivoran::testing {

struct HostCall {
    std::string method;
    std::vector<std::string> args;
    bool operator==(const HostCall&) const = default;
};

class RecordingHost : public CheckHost {
  public:
    // --- answers ---
    // LaunchTarget's answer for every kind.
    bool launchAnswer = true;
    // CheckSisterProgram's answer by SisterIndex (0 to 7, REZIVoruvo 7).
    std::array<bool, 8> sisterInstalled{true, true, true, true, true, true, true, true};
    // The install test finds the hive unreadable (it throws, as the window's does).
    bool sisterCheckFindsNoHive = false;
    // AskYesNoCancel's answers, one per box in order; No once they are used up.
    std::vector<BoxAnswer> boxAnswers;
    // WriteRegString throws (a registry that cannot be written).
    bool registryFails = false;
    // Runs after each call is recorded (on the calling thread), e.g. to ask the worker to stop
    // when a given notice appears.
    std::function<void(const HostCall&)> onCall;

    // --- what was recorded ---
    std::vector<HostCall> Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::vector<HostCall> CallsOf(const std::string& method) const {
        std::lock_guard lock(mutex_);
        std::vector<HostCall> out;
        for (const HostCall& call : calls_)
            if (call.method == method) out.push_back(call);
        return out;
    }
    int CountOf(const std::string& method) const {
        return static_cast<int>(CallsOf(method).size());
    }
    // ShowNotice calls as (kind, number).
    std::vector<std::pair<int, int>> Notices() const {
        std::vector<std::pair<int, int>> out;
        for (const HostCall& call : CallsOf("ShowNotice"))
            out.emplace_back(std::stoi(call.args[0]), std::stoi(call.args[1]));
        return out;
    }
    // The last argument list of a method, empty when it was never called.
    std::vector<std::string> LastArgs(const std::string& method) const {
        const std::vector<HostCall> calls = CallsOf(method);
        return calls.empty() ? std::vector<std::string>() : calls.back().args;
    }
    // Forgets the calls and starts the scripted answers from the first again.
    void Clear() {
        std::lock_guard lock(mutex_);
        calls_.clear();
        answered_ = 0;
    }

    // --- main-thread primitives ---
    void SetCaption(const std::string& caption) override { Record("SetCaption", {caption}); }
    void SetTrayHint(const std::string& hint) override { Record("SetTrayHint", {hint}); }
    void SetTrayIcon(TrayIconKind icon) override {
        Record("SetTrayIcon", {icon == TrayIconKind::Busy ? "Busy" : "Idle"});
    }
    void SetTrayAnimate(bool animate) override { Record("SetTrayAnimate", {Bool(animate)}); }
    void SetPage(int clientWidth, int pageControlWidth, int activePageIndex) override {
        Record("SetPage", {std::to_string(clientWidth), std::to_string(pageControlWidth),
                           std::to_string(activePageIndex)});
    }
    void SetGridVisible(Game game, bool visible) override {
        Record("SetGridVisible", {GameName(game), Bool(visible)});
    }
    void ResetGridRows(Game game, int rowCount) override {
        Record("ResetGridRows", {GameName(game), std::to_string(rowCount)});
    }
    void SetCheckButtonImage(int imageIndex) override {
        Record("SetCheckButtonImage", {std::to_string(imageIndex)});
    }
    void SetCheckMenuEnabled(bool enabled) override {
        Record("SetCheckMenuEnabled", {Bool(enabled)});
    }
    void ShowMainWindow() override { Record("ShowMainWindow", {}); }
    void CloseMainWindow() override { Record("CloseMainWindow", {}); }
    void UpdateCheckMode() override { Record("UpdateCheckMode", {}); }
    void SetTrayMenuVisible(bool visible) override {
        Record("SetTrayMenuVisible", {Bool(visible)});
    }

    // --- worker-thread calls ---
    void ShowNotice(int kind, int number) override {
        Record("ShowNotice", {std::to_string(kind), std::to_string(number)});
    }
    bool LaunchTarget(int kind, const std::string& parameter) override {
        Record("LaunchTarget", {std::to_string(kind), parameter});
        return launchAnswer;
    }
    bool StartOwnUpdater() override {
        Record("StartOwnUpdater", {});
        return launchAnswer;
    }
    bool CheckSisterProgram(int sisterIndex, bool showMessage) override {
        Record("CheckSisterProgram", {std::to_string(sisterIndex), Bool(showMessage)});
        if (sisterCheckFindsNoHive)
            throw platform::RegistryError(platform::RegistryError::Cause::Locked, "user.reg",
                                          "registry hive user.reg: locked");
        return sisterIndex >= 0 && sisterIndex < static_cast<int>(sisterInstalled.size()) &&
               sisterInstalled[static_cast<std::size_t>(sisterIndex)];
    }
    void PlaySound(const std::string& file) override { Record("PlaySound", {file}); }
    void ShowBalloon(const std::string& text) override { Record("ShowBalloon", {text}); }
    BoxAnswer AskYesNoCancel(const std::string& text, const std::string& caption) override {
        Record("AskYesNoCancel", {text, caption});
        std::lock_guard lock(mutex_);
        if (answered_ >= boxAnswers.size()) return BoxAnswer::No;
        return boxAnswers[answered_++];
    }
    void WriteRegString(const std::string& name, const std::string& value) override {
        Record("WriteRegString", {name, value});
        if (registryFails) throw std::runtime_error("registry cannot be written");
    }

  private:
    static std::string Bool(bool value) { return value ? "true" : "false"; }
    void Record(std::string method, std::vector<std::string> args) {
        HostCall call{std::move(method), std::move(args)};
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(call);
        }
        if (onCall) onCall(call);
    }

    mutable std::mutex mutex_;
    std::vector<HostCall> calls_;
    std::size_t answered_ = 0;
};

// Installs a host for one test and removes it again.
class ScopedHost {
  public:
    explicit ScopedHost(CheckHost* host) : saved_(Host()) { SetHost(host); }
    ~ScopedHost() { SetHost(saved_); }
    ScopedHost(const ScopedHost&) = delete;
    ScopedHost& operator=(const ScopedHost&) = delete;

  private:
    CheckHost* saved_;
};

}  // namespace tivoran::testing
