// Starting programs and opening pages (ShellExecute's two uses). Programs are started detached,
// with the arguments as a list and never through a shell; pages are handed to the desktop's
// opener and only http and https addresses are opened. Nothing waits for the started process.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tivoran::platform {

// True when the program could be started (callers that the system defines as ignoring the
// result may ignore it).
bool StartDetached(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& workingDir = "");
// Opens an http or https address with the desktop's opener. False for any other scheme,
// without starting anything.
bool OpenWebPage(const std::string& url);
// Opens an existing local file of ours: a compiled help file (".chm") with the CHM viewer
// (xchm), anything else, or a help file when no viewer can be started, with the desktop's
// opener.
bool OpenLocalFile(const std::string& path);

// Test seam: when set, the three calls above record here instead of starting anything and
// return the recorder's answer.
struct LaunchRecord {
    enum Kind { Program, WebPage, LocalFile } kind;
    std::string target;
    std::vector<std::string> arguments;
};
void SetLaunchRecorder(std::function<bool(const LaunchRecord&)> recorder);

}  // namespace tivoran::platform
