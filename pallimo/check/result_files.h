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
// Appends one ResultRecord after the DrawCount whole records of the ResultFile (a cut or
// unterminated last record is dropped, so record i always holds draw i + 1) and raises DrawCount
// by one. On failure returns false and sets *failureDetail to the detail the caller reports with
// the game's page-error code.
bool AppendResultRecord(Game game, const std::string& record, int* failureDetail);
// Makes the renames of ResultFiles since the last call last on disk, with one flush of the data
// folder (nothing when there were none). Each twin is on disk before its rename, so a ResultFile
// is the old or the new one whenever the system stops; a step that replaces or appends calls
// this once after its renames, through a ResultFileRenamesFlush.
void FlushResultFileRenames() noexcept;
class ResultFileRenamesFlush {
  public:
    ResultFileRenamesFlush() = default;
    ~ResultFileRenamesFlush() { FlushResultFileRenames(); }
    ResultFileRenamesFlush(const ResultFileRenamesFlush&) = delete;
    ResultFileRenamesFlush& operator=(const ResultFileRenamesFlush&) = delete;
};

// Refills the game's DrawTable and DrawCount from its ResultFile; stops early when `thread` is
// told to terminate. Throws std::runtime_error when the file cannot be opened or read. DrawCount
// changes only when the whole file was read; the rows read before a failure stay in the table.
void ReloadDrawTable(const platform::WorkerThread* thread, Game game);

// The UrlTable entry of a game's FullResultFile: 2, 4, 6, 8, or the next odd one for the
// second server.
int FullResultFileEntry(Game game, bool secondServer);

// TableBusy. The worker waits for the flag (looking again every kTableBusyRetryMs, without a
// limit, because the export that holds it always ends); the CSV export refuses at once.
inline constexpr int kTableBusyRetryMs = 1000;
// How the worker sleeps between attempts; empty means a real sleep. Tests pass their own.
using SleepFunction = std::function<void(int milliseconds)>;
void TakeTableBusyWaiting(Game game, const SleepFunction& sleep = {});
// One test-and-set: true when the caller now holds the flag.
bool TryTakeTableBusy(Game game);
void ReleaseTableBusy(Game game);

}  // namespace tivoran
