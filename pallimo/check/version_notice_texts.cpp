/*
 * Turns a VersionCode into the text a user reads, the four digits the registry keeps, and the full
 * new-version notice text.
 */
#include "pallimo/check/version_notice_texts.h"

#include <cstdio>

namespace tivoran {

std::string VersionText(int version) {
    std::string text = std::to_string(version);
    // A one-digit code gets the point in front: 5 becomes "5" and then ".5".
    text.insert(text.size() - 1, ".");
    return text;
}

std::string StoredVersionText(int version) {
    char text[16];
    // "%.4d" pads to at least four digits, so 5 gives "0005" and 52 gives "0052".
    std::snprintf(text, sizeof text, "%.4d", version);
    return text;
}

std::string NewVersionNoticeText(const std::string& displayName, int version, bool update) {
    return displayName + " Ver " + VersionText(version) + " がリリースされました\n" +
           (update ? "今すぐアップデートしますか？" : "今すぐダウンロードしますか？") + "\n" +
           "このメッセージを以後、表示しない場合はキャンセルを押して下さい";
}

}  // namespace tivoran
