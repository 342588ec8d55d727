// The texts of the new-version notices: the version as the user reads it, the four digits the
// registry keeps, and the message box's caption and text.
#pragma once

#include <string>

namespace tivoran {

inline constexpr const char* kNewVersionCaption = "New バージョンのお知らせ";

// The VersionCode in decimal without leading zeros and a point before its last digit:
// 52 "5.2", 100 "10.0", 5 ".5".
std::string VersionText(int version);
// The VersionCode as four digits with leading zeros, as the registry keeps it ("0052").
std::string StoredVersionText(int version);

// Display name + " Ver " + version text + the tail of the update notice (update true: Yes
// starts the updater) or of the download notice (Yes opens the download page).
std::string NewVersionNoticeText(const std::string& displayName, int version, bool update);

}  // namespace tivoran
