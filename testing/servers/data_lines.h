// Reads the project's data files (result files, date tables) as lines.
#pragma once

#include <string>
#include <vector>

namespace tivoran::testing {

// The non-empty lines of `file` without their CR LF; throws std::runtime_error naming `who`
// when the file cannot be read.
std::vector<std::string> ReadDataLines(const std::string& file, const std::string& who);

}  // namespace tivoran::testing
