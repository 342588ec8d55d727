// Is a sister program installed here? Answered from its registry values "dat" and "dir" and
// the presence of its program file; with messages, the user is told why not (or the program
// is started from its default folder when it lies there without having registered itself).
#pragma once

#include <functional>
#include <string>

namespace tivoran::window {

struct SisterProgram {
    int sisterIndex;
    const char* name;                    // display name, start of the messages
    const char* productKey;              // "BRISOLDE", ...
    const char* programFile;             // "brisolde"
    const char* defaultDir;              // default install folder, ends with "/"
    const char* lastUnsupportedVersion;  // " Ver4.0"
};

// The row of SisterIndex 1-5 or 7; nullptr for any other index.
const SisterProgram* FindSisterProgram(int sisterIndex);

inline constexpr const char* kSisterMessageCaption = "この機能は使用できません";

struct SisterCheckServices {
    std::function<std::string(const std::string&, const std::string&, const std::string&)> read;
    std::function<bool(const std::string& path)> fileExists;
    std::function<void(const std::string& text)> showMessage;    // captioned kSisterMessageCaption
    std::function<void(const std::string& programPath)> launch;  // LaunchTarget(11, path)
};

bool CheckSisterProgram(int sisterIndex, bool showMessage, const SisterCheckServices& services);

}  // namespace tivoran::window
