/*
 * Builds the sister programs' data files from a game's DrawTable. kFiles holds one entry per
 * sister program, and FindSisterDataFile looks an entry up by SisterIndex. SisterDataBytes walks
 * the table from its last row to its first and hands each row to AppendLine. AppendLine writes the
 * row's values at the widths of the game's RecordFields through AppendField, puts the ClassMark
 * between the draw number and the digits when the entry asks for it, then adds the trailing blanks
 * and CR LF. SisterLineLength predicts that line length, and it is used here only to reserve the
 * buffers.
 */
#include "pallimo/check/sister_data_files.h"

#include <algorithm>
#include <array>

#include "pallimo/check/record_layout.h"

namespace tivoran {
namespace {

// The two Numbers4 entries share blanks and mark, and differ in key, file names and the two kind
// numbers.
constexpr std::array<SisterDataFile, 5> kFiles = {{
    {1, "BRISOLDE", Game::Numbers4, "dat_num.bv4", "tmp_num.bv4", 2, true, 7, 4},
    {2, "QUASTREL", Game::Numbers4, "dat_num.qk4", "tmp_num.qk4", 2, true, 8, 5},
    {3, "FERROWIND", Game::MiniLoto, "dat_loto.fwm", "tmp_loto.fwm", 8, false, 6, 3},
    {4, "CARVELLE", Game::Loto6, "dat_loto.cvl", "tmp_loto.cvl", 2, false, 5, 2},
    {5, "DEMBREY", Game::Numbers3, "dat_num.dm3", "tmp_num.dm3", 0, true, 9, 6},
}};

constexpr char kLineEnd[] = "\r\n";

int DigitCount(Game game) {
    return game == Game::Numbers4 ? 4 : 3;
}

// Every field keeps its width, so that the sister program finds each at its offset: the value's
// last `width` digits, zeros in front (what FormatFixed writes). A negative value, which no draw
// field holds, would come out one character wider: it is written as zeros.
void AppendField(std::string& line, std::int32_t value, int width) {
    // The field is filled with zeros first and then overwritten from the right. The loop ends when
    // the value runs out or the field is full, so higher digits are dropped: 7 at width 2 gives
    // "07", and 1234567 at width 5 gives "34567".
    const std::size_t end = line.size() + static_cast<std::size_t>(width);
    line.resize(end, '0');
    auto rest = static_cast<std::uint32_t>(std::max<std::int32_t>(value, 0));
    for (std::size_t at = end; rest > 0 && at-- > end - static_cast<std::size_t>(width);) {
        line[at] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
}

void AppendLine(const SisterDataFile& file, DrawRow row, std::string& line) {
    const std::vector<RecordField>& fields = RecordFields(file.game);
    // A row shorter than the layout (never made by the reload) reads 0 in its missing fields.
    std::array<std::int32_t, std::size(kLoto6Fields)> values{};
    std::copy_n(row.begin(), std::min(row.size(), fields.size()), values.begin());

    // The mark goes in just before field 1 and is judged on the DigitCount values that start
    // there: 1,1,2,3 gives "*".
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (file.classMark && i == 1)
            line += ClassMark(std::span<const std::int32_t>(values).subspan(
                1, static_cast<std::size_t>(DigitCount(file.game))));
        AppendField(line, values[i], fields[i].width);
    }
    line.append(static_cast<std::size_t>(file.trailingBlanks), ' ');
    line += kLineEnd;
}

}  // namespace

const SisterDataFile* FindSisterDataFile(int sisterIndex) {
    for (const SisterDataFile& file : kFiles)
        if (file.sisterIndex == sisterIndex) return &file;
    return nullptr;
}

char ClassMark(std::span<const std::int32_t> digits) {
    std::size_t distinct = 0;
    // Each value is counted only where it first appears, found by searching the digits before it.
    // For 1,1,2,3 the count is 3 of 4, one fewer, so "*". Both 1,1,2,2 (count 2) and 5,5,5,5
    // (count 1) give "$".
    for (std::size_t i = 0; i < digits.size(); ++i)
        if (std::find(digits.begin(), digits.begin() + static_cast<std::ptrdiff_t>(i), digits[i]) ==
            digits.begin() + static_cast<std::ptrdiff_t>(i))
            ++distinct;
    if (distinct == digits.size()) return ' ';
    if (distinct + 1 == digits.size()) return '*';
    return '$';
}

int SisterLineLength(const SisterDataFile& file) {
    return RecordLength(file.game) + (file.classMark ? 1 : 0) + file.trailingBlanks + 2;
}

std::string SisterDataLine(const SisterDataFile& file, DrawRow row) {
    std::string line;
    line.reserve(static_cast<std::size_t>(SisterLineLength(file)));
    AppendLine(file, row, line);
    return line;
}

std::string SisterDataLine(const SisterDataFile& file, const DrawRecord& row) {
    return SisterDataLine(file, DrawRow(row.data(), row.size()));
}

std::string SisterDataBytes(const SisterDataFile& file, const DrawTable& table) {
    std::string bytes;
    bytes.reserve(table.size() * static_cast<std::size_t>(SisterLineLength(file)));
    // Counting down from the last row turns the newest-first table into an oldest-first file; an
    // empty table gives an empty string.
    for (std::size_t row = table.size(); row-- > 0;) AppendLine(file, table[row], bytes);
    return bytes;
}

}  // namespace tivoran
