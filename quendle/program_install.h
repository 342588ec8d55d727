// Putting a verified program file in place of the installed one, in one step.
#pragma once

#include <string>
#include <string_view>

namespace tivoran::quendle {

// The program cannot be replaced now: it is running (Linux refuses to open a running program
// for writing) or may not be written at all. A missing program can be installed.
bool ProgramIsBusy(const std::string& programPath);

// Replaces the program whole where it really lives (a link stays a link and its file gets the
// new program): `bytes` go into the file's "tmp_" twin beside it with the file's permission bits
// (0755 less the umask for a program not installed yet), which takes the file's place in one
// rename. False, with the program as it was and no twin left, when the program is busy, is no
// regular file (a FIFO, a device, a folder, a loop of links) or any step fails.
bool InstallProgramFile(const std::string& programPath, std::string_view bytes);

}  // namespace tivoran::quendle
