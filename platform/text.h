// The run-time's text conversions that every program uses: whole-text decimal numbers and
// trimming. Byte strings (CP932 or UTF-8): no byte above 0x7F is ever taken for a digit or a
// blank. They are called unqualified like the run-time's own functions, hence `tivoran`.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tivoran {

// StrToIntDef: the whole text as a decimal integer (optional sign), else `def`.
int StrToIntDef(const std::string& text, int def);

// StrToIntDef on a view, for loops over many fields (nothing is copied).
int StrToIntDefView(std::string_view text, int def);
// The same conversion without a default: nullopt when the text is no number, so that no value
// (-1 included) stands for "not a number".
std::optional<int> StrToIntView(std::string_view text);

// The text without the blanks and control characters (bytes up to 0x20) at both ends; the view
// points into `text`.
std::string_view Trim(std::string_view text);

}  // namespace tivoran
