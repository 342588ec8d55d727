/*
 * Turns the command line into a notice code and detail, maps the codes to message lines, and
 * formats the time and the version-window lines, all without widgets. ParseDecimal serves both the
 * arguments and the installed version, so text that is not a whole 32-bit decimal falls back to a
 * fixed default.
 */
#include "sorrick/notice_texts.h"

#include <charconv>

namespace tivoran::sorrick {

std::optional<int> ParseDecimal(const std::string& text) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars takes a minus sign but no plus sign.
    if (first != last && *first == '+') {
        ++first;
        // A plus followed by a minus is refused here, since from_chars would take the minus after
        // the plus is skipped.
        if (first != last && *first == '-') return std::nullopt;
    }
    if (first == last) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(first, last, value, 10);
    // Trailing characters ("4x"), overflow ("99999999999") or no digits at all give nullopt.
    if (error != std::errc() || end != last) return std::nullopt;
    return value;
}

NoticeArguments ParseNoticeArguments(const std::vector<std::string>& arguments) {
    NoticeArguments result;
    // Arguments past the second are ignored; a missing or unreadable one keeps 99, which has no
    // notice.
    if (arguments.size() > 0)
        result.noticeCode = ParseDecimal(arguments[0]).value_or(kMissingArgument);
    if (arguments.size() > 1)
        result.noticeDetail = ParseDecimal(arguments[1]).value_or(kMissingArgument);
    return result;
}

bool IsVersionCode(int noticeCode) {
    return noticeCode == 5 || noticeCode == 14;
}

std::optional<std::string> NoticeMessage(int noticeCode, int noticeDetail) {
    const std::string updated = " データが更新されました";
    // Built on every call but used only by codes 9 to 12; a missing detail shows as 99.
    const std::string parseError = " HTML解析エラー" + std::to_string(noticeDetail);
    switch (noticeCode) {
        case 0:
            return "Numbers" + updated;
        case 1:
            return "Numbers3" + updated;
        case 2:
            return "Numbers4" + updated;
        case 3:
            return "MiniLOTO" + updated;
        case 4:
            return "LOTO6" + updated;
        case 6:
            return std::string("ｲﾝﾀｰﾈｯﾄに接続出来ませんでした");
        case 7:
            return std::string("インターネット接続エラー");
        case 8:
            return std::string("一括データ不完全");
        case 9:
            return "Numbers3" + parseError;
        case 10:
            return "Numbers4" + parseError;
        case 11:
            return "MiniLOTO" + parseError;
        case 12:
            return "LOTO6" + parseError;
        case 13:
            return std::string("致命的エラー");
        // Codes 5 and 14 also end up here; the form checks IsVersionCode before it asks for a
        // message.
        default:
            return std::nullopt;
    }
}

std::string TimeOfDayText(int hour, int minute) {
    const auto twoDigits = [](int value) {
        const std::string text = std::to_string(value);
        return text.size() < 2 ? "0" + text : text;
    };
    return twoDigits(hour) + "時" + twoDigits(minute) + "分";
}

std::string VersionShown(const std::string& installedVersion) {
    // The fallback parse of "9999" always succeeds, so missing or non-numeric text shows as 999.9.
    const int code =
        ParseDecimal(installedVersion).value_or(*ParseDecimal(kUnknownInstalledVersion));
    const std::string digits = std::to_string(code);
    // A single digit leaves an empty prefix: 7 gives ".7".
    return digits.substr(0, digits.size() - 1) + "." + digits.back();
}

std::string ProductVersionLine(const std::string& installedVersion) {
    return std::string(kProductName) + " Ver" + VersionShown(installedVersion);
}

std::string NoticeLine(int year) {
    return "Copyright (C) " + std::to_string(year) + " " + kMakerName;
}

}  // namespace tivoran::sorrick
