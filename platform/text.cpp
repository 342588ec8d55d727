/*
 * Converts decimal text to int by hand and trims blanks from string views. StrToIntDefView and
 * StrToIntDef only add a default on top of StrToIntView, and Trim returns a narrower view into the
 * caller's text.
 */
#include "platform/text.h"

#include <limits>

namespace tivoran {

std::optional<int> StrToIntView(std::string_view text) {
    // Leading blanks are skipped, as the run-time's conversion does; trailing ones are not.
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    std::size_t i = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        i = 1;
    }
    // A lone sign, or nothing left after the skipped spaces, is no number.
    if (i == text.size()) return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // The bound is INT_MAX+1 so that "-2147483648" can be built before negation. It also keeps
        // long digit runs such as "9999999999" from overflowing long long.
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative) value = -value;
    // Only a positive INT_MAX+1 reaches this point out of range: "2147483648" leaves value
    // 2147483648, which is rejected.
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return static_cast<int>(value);
}

int StrToIntDefView(std::string_view text, int def) {
    return StrToIntView(text).value_or(def);
}

int StrToIntDef(const std::string& text, int def) {
    return StrToIntDefView(text, def);
}

std::string_view Trim(std::string_view text) {
    // The unsigned compare keeps bytes above 0x7F out; as a signed char they would be negative and
    // count as blanks.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace tivoran
