// What sorrick shows, decided without widgets: the reading of its command line, the notice texts,
// the time of day and the lines of the version window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/deliverable_settings.h"

namespace tivoran::sorrick {

inline constexpr const char* kProductName = "Tivoran";
inline constexpr const char* kMakerName = "QuillmossSoft";
inline constexpr const char* kVersionCaption = "バージョン情報";
// "now" of "K-PALLIMO" when pallimo has not written it.
inline constexpr const char* kUnknownInstalledVersion = "9999";
// The value of a missing or unreadable argument; no notice has this code.
inline constexpr int kMissingArgument = 99;

// A signed 32-bit decimal number (optional sign, digits only, nothing else), or nullopt.
std::optional<int> ParseDecimal(const std::string& text);

struct NoticeArguments {
    int noticeCode = kMissingArgument;
    int noticeDetail = kMissingArgument;
};
// The arguments after the program name: NoticeCode first, NoticeDetail second.
NoticeArguments ParseNoticeArguments(const std::vector<std::string>& arguments);

// Codes 5 and 14 show the version window instead of a notice.
bool IsVersionCode(int noticeCode);
// The notice's message line, or nullopt for a code that has no notice (the program then ends
// without a window).
std::optional<std::string> NoticeMessage(int noticeCode, int noticeDetail);
// The time of day as the notice shows it, e.g. "09時05分".
std::string TimeOfDayText(int hour, int minute);

// The installed version for the version window's first line: "now" read as a number and shown
// with a point before its last digit ("0051" -> "5.1", "7" -> ".7"). Text that is no number
// reads like a missing value, so the window still comes up.
std::string VersionShown(const std::string& installedVersion);
// "Tivoran Ver5.1"
std::string ProductVersionLine(const std::string& installedVersion);
// The maker's notice line with the given year.
std::string NoticeLine(int year);
using platform::HostNameOf;

}  // namespace tivoran::sorrick
