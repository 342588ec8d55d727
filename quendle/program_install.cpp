#include "quendle/program_install.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/file_ops.h"
#include "platform/unique_fd.h"

namespace tivoran::quendle {
namespace {

using platform::FileOps;

constexpr mode_t kNewProgramMode = 0755;

std::string TwinOf(const std::string& programPath) {
    const auto slash = programPath.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    return programPath.substr(0, nameStart) + "tmp_" + programPath.substr(nameStart);
}

}  // namespace

bool ProgramIsBusy(const std::string& programPath) {
    // Without O_NONBLOCK a FIFO in the program's place would hold the probe until a reader came.
    platform::UniqueFd probe(
        ::open(programPath.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    return !probe.ok() && errno != ENOENT;
}

bool InstallProgramFile(const std::string& programPath, std::string_view bytes) {
    if (ProgramIsBusy(programPath)) return false;
    struct stat st {};
    const mode_t mode =
        ::stat(programPath.c_str(), &st) == 0 ? (st.st_mode & 0777) : kNewProgramMode;
    const std::string twin = TwinOf(programPath);
    const bool installed = FileOps::Delete(twin) && FileOps::WriteWhole(twin, bytes) &&
                           ::chmod(twin.c_str(), mode) == 0 &&
                           FileOps::RenameOver(twin, programPath);
    if (!installed) {
        FileOps::Delete(twin);
        return false;
    }
    FileOps::FlushToDisk(programPath);  // the rename itself is done; this makes it last
    return true;
}

}  // namespace tivoran::quendle
