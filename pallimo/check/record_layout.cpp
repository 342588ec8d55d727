/*
 * Gives each game's fixed record length, field table and file names, and converts one ResultRecord
 * into integers. ParseResultRecord cuts the record to RecordLength, then reads each RecordField
 * through SafeSubView and StrToIntDefView, storing 0 for a field that is missing or not a number.
 * The DrawRecord overload sizes the row before filling it.
 */
#include "pallimo/check/record_layout.h"

#include "pallimo/check/text_helpers.h"
#include "platform/text.h"

namespace tivoran {
namespace {

// Copies a constexpr field array into a vector, deducing N so that each table keeps its own count.
template <std::size_t N>
std::vector<RecordField> AsVector(const RecordField (&fields)[N]) {
    return {std::begin(fields), std::end(fields)};
}

}  // namespace

int RecordLength(Game game) {
    switch (game) {
        case Game::Loto6:
            return 56;
        case Game::MiniLoto:
            return 40;
        case Game::Numbers4:
            return 34;
        case Game::Numbers3:
            return 35;
    }
    return 0;
}

int StoredRecordLength(Game game) {
    // Stored records end in CR LF, so a LOTO6 record takes 56 + 2 = 58 bytes in a file.
    return RecordLength(game) + 2;
}

const std::vector<RecordField>& RecordFields(Game game) {
    // Each vector is built once on first use, so the returned references stay valid for the rest
    // of the program.
    static const std::vector<RecordField> loto6 = AsVector(kLoto6Fields);
    static const std::vector<RecordField> miniLoto = AsVector(kMiniLotoFields);
    static const std::vector<RecordField> numbers4 = AsVector(kNumbers4Fields);
    static const std::vector<RecordField> numbers3 = AsVector(kNumbers3Fields);
    switch (game) {
        case Game::Loto6:
            return loto6;
        case Game::MiniLoto:
            return miniLoto;
        case Game::Numbers4:
            return numbers4;
        case Game::Numbers3:
            break;
    }
    // Numbers3, and any value outside the enum, gets the Numbers3 table.
    return numbers3;
}

namespace {
const char* FileStem(Game game) {
    switch (game) {
        case Game::Loto6:
            return "lot6";
        case Game::MiniLoto:
            return "mini";
        case Game::Numbers4:
            return "num4";
        case Game::Numbers3:
            break;
    }
    return "num3";
}
}  // namespace

std::string ResultFileName(Game game) {
    // LOTO6 gives "dat_lot6.pld"; the twin differs only in its "tmp_" prefix.
    return std::string("dat_") + FileStem(game) + ".pld";
}
std::string TwinFileName(Game game) {
    return std::string("tmp_") + FileStem(game) + ".pld";
}

void ParseResultRecord(Game game, std::string_view record, std::int32_t* row) {
    const std::vector<RecordField>& fields = RecordFields(game);
    // Extra bytes such as a trailing CR LF are cut off. A shorter record stays short, and its
    // fields past the end read 0.
    const std::string_view text = record.substr(0, static_cast<std::size_t>(RecordLength(game)));
    for (std::size_t i = 0; i < fields.size(); ++i)
        row[i] = StrToIntDefView(SafeSubView(text, fields[i].position, fields[i].width), 0);
}

void ParseResultRecord(Game game, std::string_view record, DrawRecord& row) {
    // Resizing to the layout's field count gives the pointer overload room for every field, for
    // example 13 for LOTO6.
    row.resize(RecordFields(game).size());
    ParseResultRecord(game, record, row.data());
}

}  // namespace tivoran
