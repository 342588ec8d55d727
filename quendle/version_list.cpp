/*
 * Reads the server's version list: a validity check on its first character, four-digit fields at
 * 1-based positions read into a number, and a display form with a point before the last digit.
 */
#include "quendle/version_list.h"

namespace tivoran::quendle {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

bool IsValidVersionList(const std::string& text) {
    return !text.empty() && IsDigit(text[0]);
}

std::optional<ListedField> ListedVersion(const std::string& text, int position) {
    constexpr std::size_t kWidth = 4;
    if (position < 1) return std::nullopt;
    const auto start = static_cast<std::size_t>(position - 1);
    // Position 5 needs at least eight characters, because the field starts at index 4 and is four
    // wide; "00510052" at position 5 gives "0052" and 52.
    if (text.size() < start + kWidth) return std::nullopt;
    ListedField field{text.substr(start, kWidth)};
    for (const char c : field.digits) {
        if (!IsDigit(c)) return std::nullopt;
        field.version = field.version * 10 + (c - '0');
    }
    return field;
}

std::string VerText(int version) {
    const std::string digits = std::to_string(version);
    const std::size_t last = digits.size() - 1;
    return "Ver" + digits.substr(0, last) + "." + digits.substr(last);
}

}  // namespace tivoran::quendle
