/*
 * Drives each game's update from the bank. It downloads the entry page, finds the game's button
 * image and takes the link after it. It then downloads the result page, parses the draw after the
 * stored ones and appends that record to the game's result file. Download, report and stop come in
 * through BankPageIo, so the same path runs against the network through LiveIo or against a test's
 * own functions. Each failing step reports the game's code with a detail offset by the attempt's
 * stride.
 */
#include "pallimo/check/bank_pages.h"

#include <exception>

#include "pallimo/check/bank_page_tables.h"
#include "pallimo/check/check_errors.h"
#include "pallimo/check/download.h"
#include "pallimo/check/record_layout.h"
#include "pallimo/check/result_files.h"
#include "pallimo/check/shared_state.h"
#include "pallimo/check/text_helpers.h"
#include "platform/cp932.h"
#include "platform/thread.h"

namespace tivoran {
namespace {

// With a null thread, the stop check always answers false.
BankPageIo LiveIo(const platform::WorkerThread* thread) {
    return {[thread](const std::string& url) { return DownloadText(thread, url, true); },
            [](int code, int detail) { ReportCheckError(code, detail); },
            [thread] { return thread != nullptr && thread->Terminated(); }};
}

}  // namespace

std::string BankSiteRoot(const std::string& entryUrl) {
    const std::size_t scheme = entryUrl.find("://");
    if (scheme == std::string::npos) return {};
    const std::size_t authorityEnd = entryUrl.find_first_of("/?#", scheme + 3);
    return entryUrl.substr(0, authorityEnd);
}

std::string BankResultPageUrl(const std::string& siteRoot, const std::string& link) {
    // A link that does not start with "/" would otherwise extend the authority
    // ("@other.host/..." names another host); it is taken as a path instead.
    if (!link.empty() && link.front() == '/') return siteRoot + link;
    return siteRoot + "/" + link;
}

// Details 5 and 6 mark a download that threw or came back empty. Parse failures bring their own
// detail through failureDetail. A zero there (the draw is not on the page yet, or a stop was
// requested) gives empty text with no report.
std::string ParseBankPage(Game game, const std::string& url, int detailBase, const BankPageIo& io) {
    const int code = BankTable(game).reportCode;
    std::string page;
    try {
        page = io.download(url);
    } catch (...) {
        io.report(code, detailBase + 5);
        return {};
    }
    if (page.empty()) {
        io.report(code, detailBase + 6);
        return {};
    }
    // The draw sought follows the stored count: with 1500 draws stored, the parser looks for draw
    // 1501.
    const int nextDraw = Shared().drawCount[Index(game)].load() + 1;
    int failureDetail = 0;
    std::string record =
        ParseBankPageText(game, page, nextDraw, detailBase, &failureDetail, io.stopRequested);
    if (record.empty() && failureDetail != 0) io.report(code, failureDetail);
    return record;
}

bool UpdateFromBank(Game game, const BankPageIo& io) {
    const BankGameTable& t = BankTable(game);
    const BankPageTexts& x = BankTexts();
    const UrlTable& urls = Shared().urlTable;
    // Both entries of the pair are pages of the same site, reached from the first entry's root.
    const std::string root = BankSiteRoot(urls.Entry(t.firstUrlEntry));

    std::string record;
    // Attempt k uses entry firstUrlEntry + k with detail base k * detailStride. With stride 11, an
    // empty page on the second attempt reports 13. The loop stops as soon as a record is produced.
    for (int k = 0; k < 2 && record.empty(); ++k) {
        const int base = k * t.detailStride;
        std::string page;
        try {
            page = io.download(urls.Entry(t.firstUrlEntry + k));
        } catch (...) {
            io.report(t.reportCode, base + 1);
            continue;
        }
        if (page.empty()) {
            io.report(t.reportCode, base + 2);
            continue;
        }
        // AnsiPos counts from 1 and gives 0 for no match. Because the search runs in an
        // upper-cased copy, buttonImage must be written in upper case. The position found is then
        // used on the unconverted page.
        const int imagePos = platform::AnsiPos(t.buttonImage, platform::AnsiUpperCase(page));
        if (imagePos == 0) {
            io.report(t.reportCode, base + 4);
            continue;
        }
        const std::string link = ExtractBetween(page, imagePos, x.hrefOpen, x.hrefClose, true);
        if (link.empty()) {
            io.report(t.reportCode, base + 3);
            continue;
        }
        record = ParseBankPage(game, BankResultPageUrl(root, link), base, io);
    }
    if (record.empty()) return false;

    int failureDetail = 0;
    // A record that was parsed but could not be appended is reported only when AppendResultRecord
    // sets a nonzero detail. In every case, false means nothing was stored.
    if (!AppendResultRecord(game, record, &failureDetail)) {
        if (failureDetail != 0) io.report(t.reportCode, failureDetail);
        return false;
    }
    return true;
}

// These eight wrappers each bind one game to the shared path with live I/O.
bool UpdateLoto6FromBank(const platform::WorkerThread* thread) {
    return UpdateFromBank(Game::Loto6, LiveIo(thread));
}
bool UpdateMiniLotoFromBank(const platform::WorkerThread* thread) {
    return UpdateFromBank(Game::MiniLoto, LiveIo(thread));
}
bool UpdateNumbers4FromBank(const platform::WorkerThread* thread) {
    return UpdateFromBank(Game::Numbers4, LiveIo(thread));
}
bool UpdateNumbers3FromBank(const platform::WorkerThread* thread) {
    return UpdateFromBank(Game::Numbers3, LiveIo(thread));
}

std::string ParseLoto6Page(const platform::WorkerThread* thread, const std::string& url,
                           int detailBase) {
    return ParseBankPage(Game::Loto6, url, detailBase, LiveIo(thread));
}
std::string ParseMiniLotoPage(const platform::WorkerThread* thread, const std::string& url,
                              int detailBase) {
    return ParseBankPage(Game::MiniLoto, url, detailBase, LiveIo(thread));
}
std::string ParseNumbers4Page(const platform::WorkerThread* thread, const std::string& url,
                              int detailBase) {
    return ParseBankPage(Game::Numbers4, url, detailBase, LiveIo(thread));
}
std::string ParseNumbers3Page(const platform::WorkerThread* thread, const std::string& url,
                              int detailBase) {
    return ParseBankPage(Game::Numbers3, url, detailBase, LiveIo(thread));
}

}  // namespace tivoran
