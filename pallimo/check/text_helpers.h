// The check cycle's text operations on CP932 byte strings with 1-based byte positions. They
// never fail loudly: a value that is not there is an empty text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tivoran {

std::string SafeSubStr(const std::string& text, int position, int count);
std::string ExtractBetween(const std::string& text, int position, const std::string& opening,
                           const std::string& closing, bool backward);
std::string RemoveCommas(std::string text);
std::string FormatFixed(int value, int width);

// StrToIntDef: the whole text as a decimal integer (optional sign), else `def`.
int StrToIntDef(const std::string& text, int def);

// SafeSubStr and StrToIntDef on views, for loops over many fields (nothing is copied). The
// view returned by SafeSubView points into `text`.
std::string_view SafeSubView(std::string_view text, int position, int count);
int StrToIntDefView(std::string_view text, int def);
// The same conversion without a default: nullopt when the text is no number, so that no value
// (-1 included) stands for "not a number".
std::optional<int> StrToIntView(std::string_view text);

}  // namespace tivoran
