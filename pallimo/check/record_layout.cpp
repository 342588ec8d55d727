#include "pallimo/check/record_layout.h"

#include "pallimo/check/text_helpers.h"

namespace tivoran {
namespace {

const std::vector<RecordField> kLoto6Fields = {
    {1, 4},  {5, 2},   {7, 2},  {9, 2},  {11, 2}, {13, 2}, {15, 2},
    {17, 2}, {19, 10}, {29, 9}, {38, 8}, {46, 6}, {52, 5},
};
const std::vector<RecordField> kMiniLotoFields = {
    {1, 4}, {5, 2}, {7, 2}, {9, 2}, {11, 2}, {13, 2}, {15, 2}, {17, 8}, {25, 7}, {32, 5}, {37, 4},
};
const std::vector<RecordField> kNumbers4Fields = {
    {1, 4}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 7}, {16, 6}, {22, 7}, {29, 6},
};
const std::vector<RecordField> kNumbers3Fields = {
    {1, 4}, {5, 1}, {6, 1}, {7, 1}, {8, 6}, {14, 6}, {20, 6}, {26, 5}, {31, 5},
};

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
    return RecordLength(game) + 2;
}

const std::vector<RecordField>& RecordFields(Game game) {
    switch (game) {
        case Game::Loto6:
            return kLoto6Fields;
        case Game::MiniLoto:
            return kMiniLotoFields;
        case Game::Numbers4:
            return kNumbers4Fields;
        case Game::Numbers3:
            break;
    }
    return kNumbers3Fields;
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
    return std::string("dat_") + FileStem(game) + ".pld";
}
std::string TwinFileName(Game game) {
    return std::string("tmp_") + FileStem(game) + ".pld";
}

void ParseResultRecord(Game game, std::string_view record, DrawRecord& row) {
    const std::vector<RecordField>& fields = RecordFields(game);
    const std::string_view text = record.substr(0, static_cast<std::size_t>(RecordLength(game)));
    row.resize(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i)
        row[i] = StrToIntDefView(SafeSubView(text, fields[i].position, fields[i].width), 0);
}

}  // namespace tivoran
