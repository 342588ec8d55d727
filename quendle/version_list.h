// The server's VersionList "dat_ver.new": a row of 4-digit VersionCodes at fixed positions.
#pragma once

#include <optional>
#include <string>

namespace tivoran::quendle {

// A VersionList is taken as valid when its first character is a decimal digit.
bool IsValidVersionList(const std::string& text);
// The four digits of the field that starts at the 1-based `position`, as the list gives them
// ("0052"): nullopt when the list ends before the field does or the field is not four decimal
// digits.
std::optional<std::string> ListedVersionDigits(const std::string& text, int position);
// The VersionCode whose field starts at the 1-based `position`: nullopt when the list ends
// before the field does or the field is not four decimal digits.
std::optional<int> ListedVersion(const std::string& text, int position);
// "Ver" and the version with a point before its last digit: 51 gives "Ver5.1", 100 "Ver10.0".
std::string VerText(int version);

}  // namespace tivoran::quendle
