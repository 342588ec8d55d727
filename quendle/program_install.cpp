#include "quendle/program_install.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/file_ops.h"
#include "platform/unique_fd.h"

namespace tivoran::quendle {
namespace {

using platform::FileOps;

constexpr unsigned kNewProgramMode = 0755;

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool ProgramIsBusy(const std::string& programPath) {
    // Without O_NONBLOCK a FIFO in the program's place would hold the probe until a reader came.
    platform::UniqueFd probe(
        ::open(programPath.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    return !probe.ok() && errno != ENOENT;
}

bool InstallProgramFile(const std::string& programPath, std::string_view bytes) {
    // The program where it really lives: behind a link the link's file gets the new program,
    // and anything but a regular file there is neither probed nor replaced.
    const std::string file = platform::ReplaceableFile(programPath);
    if (file.empty() || ProgramIsBusy(file)) return false;
    platform::ReplaceOptions options;
    options.twinName = "tmp_" + NameOf(file);
    options.newMode = kNewProgramMode;
    return FileOps::ReplaceWhole(programPath, bytes, options);
}

}  // namespace tivoran::quendle
