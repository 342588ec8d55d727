// For tests that run a program as a process: its message boxes are not shown but appended as
// "caption|text" lines to a file, and each takes its safe answer (OK, No, Cancel). Only test
// builds of the programs link this.
#pragma once

#include <string>

namespace tivoran::testing {

void LogMessageBoxesTo(const std::string& path);

}  // namespace tivoran::testing
