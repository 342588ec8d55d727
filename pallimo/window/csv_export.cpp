#include "pallimo/window/csv_export.h"

#include <cstddef>
#include <cstdint>
#include <exception>

#include "pallimo/check/record_layout.h"
#include "platform/cp932.h"
#include "platform/file_ops.h"

namespace tivoran::window {

namespace {

constexpr char kLineEnd[] = "\r\n";

// The headings are the export's own: the Numbers columns use full-width katakana and
// full-width "Ｓ" and "Ｂ", unlike the grids.
const char* HeadingsUtf8(Game game) {
    switch (game) {
        case Game::Loto6:
            return "回数,当選番号1,当選番号2,当選番号3,当選番号4,当選番号5,当選番号6,Bonus,"
                   "１等,２等,３等,４等,５等";
        case Game::MiniLoto:
            return "回数,当選番号1,当選番号2,当選番号3,当選番号4,当選番号5,Bonus,"
                   "１等,２等,３等,４等";
        case Game::Numbers4:
            return "回数,当選番号,ストレート,ボックス,セットＳ,セットＢ";
        case Game::Numbers3:
            break;
    }
    return "回数,当選番号,ストレート,ボックス,セットＳ,セットＢ,ミニ";
}

// DrawRecord values that the Numbers games join into the one field of the winning number.
int JoinedDigits(Game game) {
    switch (game) {
        case Game::Numbers4:
            return 4;
        case Game::Numbers3:
            return 3;
        default:
            return 0;
    }
}

// A row shorter than its layout (never made by the reload) reads 0 in the missing places.
std::int32_t ValueAt(DrawRow row, std::size_t i) {
    return i < row.size() ? row[i] : 0;
}

void AppendDrawLine(Game game, DrawRow row, std::string& out) {
    const auto digits = static_cast<std::size_t>(JoinedDigits(game));
    const std::size_t values = RecordFields(game).size();
    for (std::size_t i = 0; i < values; ++i) {
        // Values 1 to `digits` are the winning number's digits: written one after another,
        // so a leading 0 stays.
        const bool insideDigits = digits > 0 && i >= 2 && i <= digits;
        if (i > 0 && !insideDigits) out += ',';
        out += std::to_string(ValueAt(row, i));
    }
    out += kLineEnd;
}

}  // namespace

int CsvFieldCount(Game game) {
    switch (game) {
        case Game::Loto6:
            return 13;
        case Game::MiniLoto:
            return 11;
        case Game::Numbers4:
            return 6;
        case Game::Numbers3:
            break;
    }
    return 7;
}

std::string CsvExportBytes(Game game, const DrawTable& table) {
    // The title is the first field of an otherwise empty row.
    std::string text = std::string("Tivoran ") + GameName(game) + "当選データ";
    text.append(static_cast<std::size_t>(CsvFieldCount(game) - 1), ',');
    text += kLineEnd;
    text += HeadingsUtf8(game);
    text += kLineEnd;
    std::string bytes = platform::Utf8ToCp932(text);

    bytes.reserve(bytes.size() + table.size() * (RecordFields(game).size() * 8 + 2));
    for (std::size_t row = table.size(); row-- > 0;) AppendDrawLine(game, table[row], bytes);
    return bytes;
}

bool WriteCsvExport(Game game, const DrawTable& table, const std::string& path) {
    try {
        return platform::FileOps::ReplaceWhole(path, CsvExportBytes(game, table));
    } catch (const std::exception&) {
        return false;  // out of memory for the text: nothing was written
    }
}

}  // namespace tivoran::window
