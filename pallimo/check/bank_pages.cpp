#include "pallimo/check/bank_pages.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "pallimo/check/bank_page_tables.h"
#include "pallimo/check/check_errors.h"
#include "pallimo/check/download.h"
#include "pallimo/check/record_layout.h"
#include "pallimo/check/result_files.h"
#include "pallimo/check/shared_state.h"
#include "pallimo/check/text_helpers.h"
#include "platform/cp932.h"

namespace tivoran {
namespace {

// The text after the first occurrence of `marker`; false when there is none.
bool SkipPast(std::string& text, const std::string& marker) {
    const int pos = platform::AnsiPos(marker, text);
    if (pos == 0) return false;
    text.erase(0, static_cast<std::size_t>(pos - 1) + marker.size());
    return true;
}

bool IsDecimalDigits(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Takes cells of the body until `count` of them were accepted; each cell, accepted or passed
// over, moves the body on past its closing delimiter. False when the cells run out first.
template <typename Accept>
bool TakeCells(std::string& body, const std::string& open, const std::string& close, int count,
               Accept accept) {
    for (int taken = 0; taken < count;) {
        const std::string cell = ExtractBetween(body, 1, open, close, false);
        if (cell.empty() || !SkipPast(body, open + cell + close)) return false;
        if (accept(cell)) ++taken;
    }
    return true;
}

// The prize of one tier's section in yen, -1 when it cannot be read.
int ReadPrize(const std::string& section, bool noWinnerAllowed) {
    const BankPageTexts& x = BankTexts();
    if (noWinnerAllowed && platform::AnsiPos(x.noWinner, section) > 0) return 0;
    const int yenPos = platform::AnsiPos(x.yen, section);
    if (yenPos == 0) return -1;
    std::string amount = ExtractBetween(section, yenPos, x.cellOpen, x.cellClose, true);
    const int yenInCell = platform::AnsiPos(x.yen, amount);
    if (yenInCell > 0) amount.resize(static_cast<std::size_t>(yenInCell - 1));
    return StrToIntDef(RemoveCommas(amount), -1);
}

BankPageIo LiveIo(const platform::WorkerThread* thread) {
    return {[thread](const std::string& url) { return DownloadText(thread, url, true); },
            [](int code, int detail) { ReportCheckError(code, detail); }};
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

std::string ParseBankPageText(Game game, const std::string& page, int nextDraw, int detailBase,
                              int* failureDetail) {
    const BankGameTable& t = BankTable(game);
    const BankPageTexts& x = BankTexts();
    const bool loto = t.kind == BankPageKind::Loto;
    *failureDetail = 0;
    auto fail = [&](int step) {
        *failureDetail = detailBase + step;
        return std::string();
    };

    std::string text = page;
    if (!SkipPast(text, x.drawList)) return fail(7);
    // A draw not listed yet, or listed without its numbers, is no error.
    if (!SkipPast(text, x.drawOpen + std::to_string(nextDraw) + x.drawClose)) return {};
    if (!SkipPast(text, t.numbersMarker)) return {};

    std::string body = platform::AnsiUpperCase(text);
    std::string record = FormatFixed(nextDraw, 4);

    const bool drawn =
        TakeCells(body, x.cellOpen, x.cellClose, t.drawnCells, [&](const std::string& cell) {
            const int value = StrToIntDef(cell, -1);
            if (value == -1) return false;
            if (loto && cell.size() <= 2) {
                record += FormatFixed(value, 2);
                return true;
            }
            if (!loto && static_cast<int>(cell.size()) == t.digitsLength) {
                record += cell;
                return true;
            }
            return false;
        });
    if (!drawn) return fail(8);

    if (loto) {
        const bool bonus =
            TakeCells(body, x.bonusOpen, x.bonusClose, 1, [&](const std::string& cell) {
                const int value = StrToIntDef(cell, -1);
                if (value == -1 || cell.size() > 2) return false;
                record += FormatFixed(value, 2);
                return true;
            });
        if (!bonus) return fail(9);
    }

    const int prizeFailure = loto ? 10 : 9;
    for (std::size_t i = 0; i < t.tiers.size(); ++i) {
        const std::string& next = i + 1 < t.tiers.size() ? t.tiers[i + 1].name : t.endMarker;
        const std::string section = ExtractBetween(body, 1, t.tiers[i].name, next, false);
        if (section.empty()) return fail(prizeFailure);
        // The Numbers games always have straight winners; "該当なし" there is no prize of 0.
        const int prize = ReadPrize(section, loto || i > 0);
        if (prize == -1) return fail(prizeFailure);
        record += FormatFixed(prize, t.tiers[i].width);
    }

    // A negative cell or amount reads as a number but would shift every later field of the
    // file; such a record is a failed parse, not a record.
    if (static_cast<int>(record.size()) != RecordLength(game) || !IsDecimalDigits(record))
        return fail(8);
    return record;
}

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
    const int nextDraw = Shared().drawCount[Index(game)].load() + 1;
    int failureDetail = 0;
    std::string record = ParseBankPageText(game, page, nextDraw, detailBase, &failureDetail);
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
    if (!AppendResultRecord(game, record, &failureDetail)) {
        if (failureDetail != 0) io.report(t.reportCode, failureDetail);
        return false;
    }
    return true;
}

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
