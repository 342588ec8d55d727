// Special folders. Every folder text ends with "/" so that a path is a folder followed directly
// by a file name.
#pragma once

#include <string>

namespace tivoran::platform {

// The user's application-data folder: $XDG_DATA_HOME, default ~/.local/share; empty when
// neither it nor HOME can be had.
std::string AppDataDir();
// The user's configuration folder: $XDG_CONFIG_HOME, default ~/.config.
std::string ConfigDir();
// The user's runtime folder for locks and sockets: $XDG_RUNTIME_DIR, else a private folder
// under the system's temporary folder.
std::string RuntimeDir();
// The folder of the running program (AppDir); can be set for tests and tools.
std::string AppDir();
void SetAppDirForTesting(const std::string& dir);
// The running program's own full path.
std::string ProgramPath();

}  // namespace tivoran::platform
