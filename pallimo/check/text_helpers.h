// The check cycle's text operations on CP932 byte strings with 1-based byte positions. They
// never fail loudly: a value that is not there is an empty text.
#pragma once

#include <string>
#include <string_view>

namespace tivoran {

std::string SafeSubStr(const std::string& text, int position, int count);
std::string ExtractBetween(const std::string& text, int position, const std::string& opening,
                           const std::string& closing, bool backward);
std::string RemoveCommas(std::string text);
std::string FormatFixed(int value, int width);

// SafeSubStr on a view, for loops over many fields (nothing is copied). The view returned
// points into `text`.
std::string_view SafeSubView(std::string_view text, int position, int count);

}  // namespace tivoran
