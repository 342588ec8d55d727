// What ShowNotice shows and what LaunchTarget starts, as plain data: the window side only shows
// the box or hands the plan to the platform's launcher.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/registry.h"

namespace tivoran::window {

inline constexpr const char* kProductName = "Tivoran";

struct NoticeBox {
    std::string text;
    bool yesNo = false;  // kind 1 asks; every other box has only OK
};

// The box of a kind below 100; nullopt for kinds that have none.
std::optional<NoticeBox> NoticeBoxFor(int kind, int number);
// Kinds from 100 up start sorrick with these arguments: the NoticeCode, and the number when it is
// above 0.
std::vector<std::string> SorrickArguments(int kind, int number);

// The box shown when the updater (at `path`) could not be started; pallimo then keeps running.
std::string UpdaterStartFailedText(const std::string& path);

// The box that tells the user why the settings hive could not be used, naming the file, and
// what to do about it.
std::string HiveFailureText(const platform::RegistryError& error);

// What LaunchTarget starts: a program with arguments, a web page or a local file.
struct LaunchPlan {
    platform::LaunchRecord::Kind kind = platform::LaunchRecord::Program;
    std::string target;
    std::vector<std::string> arguments;
};

struct LaunchContext {
    std::string appDir;  // ends with "/"
    std::string productPageUrl, bankPageUrl, makerHomeUrl;
    // ReadRegString(section, name, default).
    std::function<std::string(const std::string&, const std::string&, const std::string&)> read;
};

// nullopt for a kind that starts nothing.
std::optional<LaunchPlan> LaunchPlanFor(int kind, const std::string& parameters,
                                        const LaunchContext& context);
// Runs a plan through the platform (detached, result as the platform reports it).
bool RunLaunchPlan(const LaunchPlan& plan);

}  // namespace tivoran::window
