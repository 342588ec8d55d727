/*
 * Rewrites and starts the sister programs after new data. FeedSisterPrograms goes through a fixed
 * list of games and programs and feeds each program whose game is marked updated.
 * FeedSisterProgram reads that program's three SisterFeedOptions and runs the export and the
 * starts they ask for. ExportForSister finds the data folder (Brisolde's from its registry "dir",
 * the others through SisterDataDir), turns the game's DrawTable into bytes and replaces the data
 * file through its twin. Notices and starts go to the CheckHost and are dropped when no host is
 * set.
 */
#include "pallimo/check/sister_feed.h"

#include <array>
#include <filesystem>
#include <utility>

#include "pallimo/check/check_host.h"
#include "pallimo/check/running_settings.h"
#include "pallimo/check/shared_state.h"
#include "pallimo/check/sister_data_files.h"
#include "platform/file_ops.h"
#include "platform/registry.h"

namespace tivoran {
using platform::FileOps;

namespace {

// Positions in a program's row of SisterFeedOptions.
enum FeedOption { kUpdateFile = 0, kStart = 1, kStartCheckMode = 2 };

// Brisolde keeps its data file in its install folder, named by its own "dir"; the folder is not
// looked at first, a missing one makes the write fail.
std::string DataFolder(const SisterDataFile& file) {
    // An empty result means no folder, and ExportForSister turns it into the failure notice.
    if (file.sisterIndex != kBrisolde) return SisterDataDir(file.productKey);
    const std::string dir = platform::ReadRegString(file.productKey, "dir", "");
    return dir.empty() ? std::string() : dir + "/";
}

bool Fail(const SisterDataFile& file) {
    if (CheckHost* host = Host()) host->ShowNotice(file.failureNotice, 0);
    return false;
}

void Launch(int kind, const std::string& parameters) {
    if (CheckHost* host = Host()) host->LaunchTarget(kind, parameters);
}

}  // namespace

std::string SisterDataDir(const std::string& productKey) {
    const std::string& makerDir = Shared().makerDir;
    // Without MakerDir there is no folder, rather than a relative path. The error_code overload
    // keeps is_directory from throwing, and an error counts as no folder.
    if (makerDir.empty()) return {};
    const std::string folder = makerDir + productKey + "/";
    std::error_code ec;
    return std::filesystem::is_directory(folder, ec) ? folder : std::string();
}

bool ExportForSister(int sisterIndex) {
    const SisterDataFile* file = FindSisterDataFile(sisterIndex);
    // An unknown index has no notice kind to show, so it returns false silently.
    if (file == nullptr) return false;
    const std::string folder = DataFolder(*file);
    if (folder.empty()) return Fail(*file);

    // The worker is the only writer of the DrawTables now; the CSV export may read alongside.
    const std::string bytes = SisterDataBytes(*file, Shared().drawTables[Index(file->game)]);
    platform::ReplaceOptions options;
    options.twinName = file->twinFile;
    options.keepMode = false;
    if (!FileOps::ReplaceWhole(folder + file->dataFile, bytes, options)) return Fail(*file);
    return true;
}

void FeedSisterProgram(int sisterIndex) {
    const SisterDataFile* file = FindSisterDataFile(sisterIndex);
    if (file == nullptr) return;
    // FindSisterDataFile admits only 1 to 5, so this index stays inside feed's six rows.
    const auto& options = Shared().settings.feed[static_cast<std::size_t>(sisterIndex)];
    if (options[kUpdateFile]) ExportForSister(sisterIndex);
    if (options[kStart]) Launch(file->launchKind, "");
    if (options[kStartCheckMode]) Launch(file->launchKind, "-c");
}

void FeedSisterPrograms(const UpdatedFlags& updated) {
    static constexpr std::array<std::pair<Game, int>, 5> kOrder = {{
        {Game::Loto6, kCarvelle},
        {Game::MiniLoto, kFerrowind},
        {Game::Numbers4, kQuastrel},
        {Game::Numbers4, kBrisolde},
        {Game::Numbers3, kDembrey},
    }};
    for (const auto& [game, sisterIndex] : kOrder)
        if (updated[static_cast<std::size_t>(Index(game))]) FeedSisterProgram(sisterIndex);
}

}  // namespace tivoran
