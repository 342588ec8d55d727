// The parse of one bank result page for one draw. The page is upper-cased once and every search
// runs from a position that only moves forward, so the cost is linear in the page's size
// whatever its cells hold. Every cell of the sought draw is searched only inside that draw's own
// block: a cell missing there is a parse error, never a cell of the next (older) draw.
#include <functional>
#include <optional>
#include <string_view>

#include "pallimo/check/bank_page_tables.h"
#include "pallimo/check/bank_pages.h"
#include "pallimo/check/record_layout.h"
#include "pallimo/check/text_helpers.h"
#include "platform/cp932.h"
#include "platform/text.h"

namespace tivoran {
namespace {

constexpr std::size_t npos = std::string_view::npos;
constexpr std::string_view kTableEnd = "</TABLE>";

// The first match of `sub` that starts at or after `from` and ends at or before `limit`; npos
// when there is none. `from` is always a character boundary (the start of the page or the end
// of an earlier match), so a match never starts on a second byte.
std::size_t Find(std::string_view text, std::string_view sub, std::size_t from, std::size_t limit) {
    if (from >= limit || limit > text.size()) return npos;
    const int pos = platform::AnsiPos(sub, text.substr(from, limit - from));
    return pos == 0 ? npos : from + static_cast<std::size_t>(pos) - 1;
}

// The last match of `sub` wholly inside [from, before); occurrences do not overlap.
std::size_t FindLast(std::string_view text, std::string_view sub, std::size_t from,
                     std::size_t before) {
    std::size_t last = npos;
    for (std::size_t at = Find(text, sub, from, before); at != npos;
         at = Find(text, sub, at + sub.size(), before))
        last = at;
    return last;
}

bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// A cell read as a number, nullopt when it is none. Negative values come back as they are:
// the caller tells them apart, since no field of a record can hold them.
std::optional<int> CellNumber(std::string_view cell) {
    return StrToIntView(cell);
}

// Where the draw's block ends: at the marker of another draw ("第", digits, "回"), or at the end
// of the table that holds the draw's end marker, or at the end of the page.
std::size_t BlockEnd(std::string_view upper, std::size_t from, int draw, const BankGameTable& t,
                     const BankPageTexts& x) {
    const std::string own = std::to_string(draw);
    std::size_t end = upper.size();
    for (std::size_t at = Find(upper, x.drawOpen, from, end); at != npos;
         at = Find(upper, x.drawOpen, at + x.drawOpen.size(), end)) {
        std::size_t digits = at + x.drawOpen.size();
        std::size_t stop = digits;
        while (stop < upper.size() && IsAsciiDigit(upper[stop])) ++stop;
        if (stop == digits || upper.substr(stop, x.drawClose.size()) != x.drawClose) continue;
        // The same draw named again (a heading, say) is no other draw.
        if (upper.substr(digits, stop - digits) == own) continue;
        end = at;
        break;
    }
    const std::size_t endMarker = Find(upper, t.endMarker, from, end);
    if (endMarker != npos) {
        const std::size_t tableEnd = Find(upper, kTableEnd, endMarker + t.endMarker.size(), end);
        if (tableEnd != npos) end = tableEnd;
    }
    return end;
}

enum class Step { Taken, Missing, Negative, Stopped };

class DrawParser {
  public:
    DrawParser(const BankGameTable& t, std::string_view upper, std::size_t bodyStart,
               std::size_t blockEnd, const std::function<bool()>& stopRequested)
        : t_(t),
          x_(BankTexts()),
          upper_(upper),
          cursor_(bodyStart),
          bodyStart_(bodyStart),
          end_(blockEnd),
          stop_(stopRequested) {}

    // Drawn numbers (LOTO kind) or the digits cell (Numbers kind), appended to `record`.
    Step DrawnNumbers(std::string& record) {
        const bool loto = t_.kind == BankPageKind::Loto;
        for (int taken = 0; taken < t_.drawnCells;) {
            std::string_view cell;
            if (const Step s = NextCell(x_.cellOpen, x_.cellClose, cell); s != Step::Taken)
                return s;
            const std::optional<int> value = CellNumber(cell);
            if (!value) continue;
            if (loto && cell.size() <= 2) {
                if (*value < 0) return Step::Negative;
                record += FormatFixed(*value, 2);
                ++taken;
            } else if (!loto && static_cast<int>(cell.size()) == t_.digitsLength) {
                // The digits are stored as the page writes them: they must be digits only.
                for (char c : cell)
                    if (!IsAsciiDigit(c)) return Step::Negative;
                record += cell;
                ++taken;
            }
        }
        return Step::Taken;
    }

    Step Bonus(std::string& record) {
        for (;;) {
            std::string_view cell;
            if (const Step s = NextCell(x_.bonusOpen, x_.bonusClose, cell); s != Step::Taken)
                return s;
            const std::optional<int> value = CellNumber(cell);
            if (!value || cell.size() > 2) continue;
            if (*value < 0) return Step::Negative;
            record += FormatFixed(*value, 2);
            return Step::Taken;
        }
    }

    // Every tier's prize, each section searched from the start of the body.
    Step Prizes(std::string& record) {
        for (std::size_t i = 0; i < t_.tiers.size(); ++i) {
            if (stop_ && stop_()) return Step::Stopped;
            const std::string& name = t_.tiers[i].name;
            const std::string& next = i + 1 < t_.tiers.size() ? t_.tiers[i + 1].name : t_.endMarker;
            const std::size_t open = Find(upper_, name, bodyStart_, end_);
            if (open == npos) return Step::Missing;
            const std::size_t from = open + name.size();
            const std::size_t close = Find(upper_, next, from, end_);
            if (close == npos || close == from) return Step::Missing;
            // The Numbers games always have straight winners; "該当なし" there is no prize.
            const bool noWinnerAllowed = t_.kind == BankPageKind::Loto || i > 0;
            const std::optional<int> prize = Prize(from, close, noWinnerAllowed);
            if (!prize) return Step::Missing;
            if (*prize < 0) return Step::Negative;
            record += FormatFixed(*prize, t_.tiers[i].width);
        }
        return Step::Taken;
    }

  private:
    // The next cell inside the block; the cursor moves on past its closing delimiter.
    Step NextCell(const std::string& open, const std::string& close, std::string_view& cell) {
        if (stop_ && stop_()) return Step::Stopped;
        const std::size_t at = Find(upper_, open, cursor_, end_);
        if (at == npos) return Step::Missing;
        const std::size_t span = at + open.size();
        const std::size_t closing = Find(upper_, close, span, end_);
        // An empty cell counts as none, as an empty span always does.
        if (closing == npos || closing == span) return Step::Missing;
        cell = upper_.substr(span, closing - span);
        cursor_ = closing + close.size();
        return Step::Taken;
    }

    // The prize of the section [from, to) in yen; nullopt when it cannot be read.
    std::optional<int> Prize(std::size_t from, std::size_t to, bool noWinnerAllowed) {
        if (noWinnerAllowed && Find(upper_, x_.noWinner, from, to) != npos) return 0;
        const std::size_t yen = Find(upper_, x_.yen, from, to);
        if (yen == npos) return std::nullopt;
        // The amount cell is the one that opens last before that yen sign.
        const std::size_t open = FindLast(upper_, x_.cellOpen, from, yen);
        if (open == npos) return std::nullopt;
        const std::size_t span = open + x_.cellOpen.size();
        const std::size_t closing = Find(upper_, x_.cellClose, span, to);
        if (closing == npos || closing == span) return std::nullopt;
        std::string_view amount = upper_.substr(span, closing - span);
        if (const std::size_t yenInCell = Find(amount, x_.yen, 0, amount.size()); yenInCell != npos)
            amount = amount.substr(0, yenInCell);
        return CellNumber(RemoveCommas(std::string(amount)));
    }

    const BankGameTable& t_;
    const BankPageTexts& x_;
    std::string_view upper_;
    std::size_t cursor_, bodyStart_, end_;
    const std::function<bool()>& stop_;
};

}  // namespace

std::string ParseBankPageText(Game game, const std::string& page, int nextDraw, int detailBase,
                              int* failureDetail, const std::function<bool()>& stopRequested) {
    const BankGameTable& t = BankTable(game);
    const BankPageTexts& x = BankTexts();
    const bool loto = t.kind == BankPageKind::Loto;
    *failureDetail = 0;
    auto fail = [&](int step) {
        *failureDetail = detailBase + step;
        return std::string();
    };

    // Upper-cased once; the markers and the cells are found in it at the page's own positions.
    const std::string upperText = platform::AnsiUpperCase(page);
    const std::string_view upper = upperText;
    const std::size_t list = Find(upper, x.drawList, 0, upper.size());
    if (list == npos) return fail(7);
    // A draw not listed yet, or listed without its numbers, is no error.
    const std::string marker = x.drawOpen + std::to_string(nextDraw) + x.drawClose;
    const std::size_t draw = Find(upper, marker, list + x.drawList.size(), upper.size());
    if (draw == npos) return {};
    const std::size_t blockStart = draw + marker.size();
    const std::size_t blockEnd = BlockEnd(upper, blockStart, nextDraw, t, x);
    const std::size_t numbers = Find(upper, t.numbersMarker, blockStart, blockEnd);
    if (numbers == npos) return {};

    DrawParser parser(t, upper, numbers + t.numbersMarker.size(), blockEnd, stopRequested);
    std::string record = FormatFixed(nextDraw, 4);
    // A missing or negative item is reported with its detail; a stop leaves nothing to
    // report, since the cycle ends after this game.
    auto failed = [&](Step step, int detail) {
        if (step == Step::Taken) return false;
        if (step != Step::Stopped) *failureDetail = detailBase + detail;
        return true;
    };
    if (failed(parser.DrawnNumbers(record), 8)) return {};
    if (loto && failed(parser.Bonus(record), 9)) return {};
    if (failed(parser.Prizes(record), loto ? 10 : 9)) return {};
    // Whatever a page holds, what is appended is a record of the game's layout.
    if (static_cast<int>(record.size()) != RecordLength(game)) return fail(8);
    for (char c : record)
        if (!IsAsciiDigit(c)) return fail(8);
    return record;
}

}  // namespace tivoran
