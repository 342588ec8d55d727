// Result files on disk and the draw tables in memory: the three operations through which they
// change (full replacement, one appended record, reload) and the TableBusy handshake.
#pragma once

#include <functional>
#include <string>

#include "pallimo/check/draw_table.h"
#include "pallimo/check/game.h"

namespace tivoran {
namespace platform {
class WorkerThread;
}

// How DownloadResultFile fetches a FullResultFile (the cycle passes DownloadText without UTF-8
// conversion; tests pass their own). May throw; a throw counts as a failed download.
using TextDownloader = std::function<std::string(const std::string& url)>;

// Replaces the game's ResultFile by the FullResultFile when the server holds more records, or
// always when ForceUpdate is set. True when the new file is in place.
bool DownloadResultFile(const platform::WorkerThread* thread, Game game, bool secondServer,
                        const TextDownloader& download);
// Appends one ResultRecord and raises DrawCount by one. On failure returns false and sets
// *failureDetail to the detail the caller reports with the game's page-error code.
bool AppendResultRecord(Game game, const std::string& record, int* failureDetail);
// Refills the game's DrawTable and DrawCount from its ResultFile; stops early when `thread` is
// told to terminate. Throws std::runtime_error when the file cannot be opened or read.
void ReloadDrawTable(const platform::WorkerThread* thread, Game game);

}  // namespace tivoran
