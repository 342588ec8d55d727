// The bank's lottery pages: for each game an updater that follows the game's button image from
// the bank's entry page to its result page, and a parser that reads the draw after the last
// stored one (DrawCount + 1) from that page as a ResultRecord. Failures go to ReportCheckError
// with the game's page-error code (109 to 112) and a detail naming the failing step.
#pragma once

#include <functional>
#include <string>

#include "pallimo/check/game.h"

namespace tivoran {
namespace platform {
class WorkerThread;
}

// True when the game's next draw was appended to its ResultFile (DrawCount is then one higher).
bool UpdateLoto6FromBank(const platform::WorkerThread* thread);
bool UpdateMiniLotoFromBank(const platform::WorkerThread* thread);
bool UpdateNumbers4FromBank(const platform::WorkerThread* thread);
bool UpdateNumbers3FromBank(const platform::WorkerThread* thread);

// The ResultRecord of draw DrawCount + 1 from the result page at `url`, or empty text.
// `detailBase` is 0 on the first attempt and the game's stride on the second.
std::string ParseLoto6Page(const platform::WorkerThread* thread, const std::string& url,
                           int detailBase);
std::string ParseMiniLotoPage(const platform::WorkerThread* thread, const std::string& url,
                              int detailBase);
std::string ParseNumbers4Page(const platform::WorkerThread* thread, const std::string& url,
                              int detailBase);
std::string ParseNumbers3Page(const platform::WorkerThread* thread, const std::string& url,
                              int detailBase);

// How the updater and parser reach the bank and report. The functions above use DownloadText
// (UTF-8 on) and ReportCheckError; tests pass their own.
struct BankPageIo {
    // May throw: a throw counts as a download that raised an error.
    std::function<std::string(const std::string& url)> download;
    std::function<void(int code, int detail)> report;
    // The worker's termination request, looked at while a page is parsed (may be empty).
    std::function<bool()> stopRequested;
};

bool UpdateFromBank(Game game, const BankPageIo& io);
std::string ParseBankPage(Game game, const std::string& url, int detailBase, const BankPageIo& io);

// The parse of one downloaded page (CP932, without CR and LF) for draw `nextDraw`, in time
// linear in the page's size. Every cell is searched only inside the draw's own block (up to the
// next draw's marker or the end of its results table). Empty text when there is no record;
// *failureDetail is then the detail to report, or 0 when the draw is simply not on the page or
// `stopRequested` answered true.
std::string ParseBankPageText(Game game, const std::string& page, int nextDraw, int detailBase,
                              int* failureDetail, const std::function<bool()>& stopRequested = {});

// The scheme and authority of an entry page's URL ("http://host:port"), empty when it has none.
std::string BankSiteRoot(const std::string& entryUrl);
// The result page's URL: the link is always a path on the bank's site.
std::string BankResultPageUrl(const std::string& siteRoot, const std::string& link);

}  // namespace tivoran
