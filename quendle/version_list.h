// The server's VersionList "dat_ver.new": a row of 4-digit VersionCodes at fixed positions.
#pragma once

#include <optional>
#include <string>

namespace tivoran::quendle {

// A VersionList is taken as valid when its first character is a decimal digit.
bool IsValidVersionList(const std::string& text);
// One product's field of the list: the four digits as the list gives them ("0052", what the
// release's signature names) and the VersionCode they read as (52).
struct ListedField {
    std::string digits;
    int version = 0;
};
// The field that starts at the 1-based `position`: nullopt when the list ends before the field
// does or the field is not four decimal digits.
std::optional<ListedField> ListedVersion(const std::string& text, int position);
// "Ver" and the version with a point before its last digit: 51 gives "Ver5.1", 100 "Ver10.0".
std::string VerText(int version);

}  // namespace tivoran::quendle
