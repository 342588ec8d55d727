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

std::optional<std::string> ListedVersionDigits(const std::string& text, int position) {
    constexpr std::size_t kWidth = 4;
    if (position < 1) return std::nullopt;
    const auto start = static_cast<std::size_t>(position - 1);
    if (text.size() < start + kWidth) return std::nullopt;
    std::string digits = text.substr(start, kWidth);
    for (const char c : digits)
        if (!IsDigit(c)) return std::nullopt;
    return digits;
}

std::optional<int> ListedVersion(const std::string& text, int position) {
    const auto digits = ListedVersionDigits(text, position);
    if (!digits) return std::nullopt;
    int value = 0;
    for (const char c : *digits) value = value * 10 + (c - '0');
    return value;
}

std::string VerText(int version) {
    const std::string digits = std::to_string(version);
    const std::size_t last = digits.size() - 1;
    return "Ver" + digits.substr(0, last) + "." + digits.substr(last);
}

}  // namespace tivoran::quendle
