// Putting a verified program file in place of the installed one, in one step.
#pragma once

#include <string>
#include <string_view>

namespace tivoran::quendle {

// The program cannot be replaced now: it is running (Linux refuses to open a running program
// for writing) or may not be written at all. A missing program can be installed.
bool ProgramIsBusy(const std::string& programPath);

// Writes `bytes` beside `programPath` as its "tmp_" twin with the program's permission bits
// (0755 for a program not installed yet), flushes it and renames it over the program. False,
// with the program as it was and no twin left, when the program is busy or any step fails.
bool InstallProgramFile(const std::string& programPath, std::string_view bytes);

}  // namespace tivoran::quendle
