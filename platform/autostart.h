// Starting with the user's session: the desktop's autostart folder
// ($XDG_CONFIG_HOME/autostart, default ~/.config/autostart) holds one desktop entry per program
// that the session starts at login. An entry is named after its value name ("K-PALLIMO" gives
// "K-PALLIMO.desktop") and starts one program, its path quoted, without arguments.
#pragma once

#include <stdexcept>
#include <string>

namespace tivoran::platform {

class AutostartError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The entry's file for `name`.
std::string AutostartEntryPath(const std::string& name);
// The entry's text. Throws AutostartError for a path that an entry cannot hold (a control
// character).
std::string AutostartEntryText(const std::string& displayName, const std::string& programPath);
// Writes (replaces) the entry, creating the folder. Throws AutostartError on failure.
void WriteAutostartEntry(const std::string& name, const std::string& displayName,
                         const std::string& programPath);
// Whether the entry is in place (a file the session can read).
bool AutostartEntryExists(const std::string& name);
// Removes the entry; a missing entry is no error. Throws AutostartError when it stays.
void DeleteAutostartEntry(const std::string& name);

}  // namespace tivoran::platform
