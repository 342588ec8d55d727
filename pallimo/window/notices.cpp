/*
 * Turns numbered notice kinds and launch kinds into plain data: the text of a message box, the
 * argument list for sorrick, or a LaunchPlan naming a program, web page or local file. Only
 * RunLaunchPlan acts. It hands a plan built by LaunchPlanFor to the platform launcher that matches
 * the plan's kind. Unknown kinds give nullopt, so the caller can tell "nothing to show or start"
 * apart from an empty text.
 */
#include "pallimo/window/notices.h"

#include <array>

namespace tivoran::window {

namespace {
// The shared last line of every failure text that ends with no file written.
const char* const kNotWritten = "ファイルは出力されませんでした";

// Kinds 5 to 9 differ only in the program name, which goes in front of the shared conversion-error
// line.
std::string SisterFeedFailure(const char* name) {
    return std::string(name) + "データ変換エラー\n" + kNotWritten;
}

// The parameters text as an argument list: empty gives none, otherwise one argument.
std::vector<std::string> ArgumentsOf(const std::string& parameters) {
    if (parameters.empty()) return {};
    return {parameters};
}
}  // namespace

// Only kind 1 sets yesNo, and only kind 10 uses `number`. Kinds 0, negative numbers and 11 to 99
// give nullopt.
std::optional<NoticeBox> NoticeBoxFor(int kind, int number) {
    switch (kind) {
        case 1:
            return NoticeBox{" 終了しますか？", true};
        case 2:
            return NoticeBox{std::string("只今、データ更新中です") + "\n" + kNotWritten};
        case 3:
            return NoticeBox{std::string("エラーが発生しました\n") + kNotWritten};
        case 4:
            return NoticeBox{"CSVファイルを出力しました"};
        case 5:
            return NoticeBox{SisterFeedFailure("Carvelle")};
        case 6:
            return NoticeBox{SisterFeedFailure("Ferrowind")};
        case 7:
            return NoticeBox{SisterFeedFailure("Brisolde")};
        case 8:
            return NoticeBox{SisterFeedFailure("Quastrel")};
        case 9:
            return NoticeBox{SisterFeedFailure("Dembrey")};
        case 10:
            return NoticeBox{"データの初期化に失敗しました" + std::string("　【") +
                             std::to_string(number) + "】"};
        default:
            return std::nullopt;
    }
}

// The first argument is the kind minus 100, so kind 105 with number 0 gives {"5"} and kind 105
// with number 7 gives {"5", "7"}. A zero or negative number adds nothing. Nothing checks that the
// kind is at least 100; kind 42 would give "-58".
std::vector<std::string> SorrickArguments(int kind, int number) {
    std::vector<std::string> args = {std::to_string(kind - 100)};
    if (number > 0) args.push_back(std::to_string(number));
    return args;
}

std::string UpdaterStartFailedText(const std::string& path) {
    return "Fernstepを起動出来ませんでした\n" + path;
}

// Locked and NotWritten return at once. Unreadable, and any cause value not listed, breaks out to
// the shared text below.
std::string HiveFailureText(const platform::RegistryError& error) {
    using Cause = platform::RegistryError::Cause;
    // Built once so that every text names the file on its own line, right after the first line.
    const std::string hiveFile = error.hiveFile().string();
    switch (error.cause()) {
        case Cause::Locked:
            return "設定ファイルが他のプログラムに使用されています\n" + hiveFile +
                   "\n\nそのプログラムを終了するか、しばらく待ってから、もう一度お試しください。";
        case Cause::NotWritten:
            return "設定ファイルに書き込めませんでした\n" + hiveFile +
                   "\n\nフォルダへの書き込みが許可されているか、ディスクに空きがあるかを"
                   "確認してください。";
        case Cause::Unreadable:
            break;
    }
    // Moved aside, the file is missing: the next start is a first run and writes a new one.
    return "設定ファイルを読み込めませんでした\n" + hiveFile +
           "\n\nファイルが壊れているか、読み込みが許可されていません。\n" +
           "このファイルを別の場所へ移動すると、" + kProductName + "は初期設定で起動します。";
}

// Kinds 2 to 6 pick kSisters[kind - 2]. Kind 4, for example, reads "dir" from section "BRISOLDE"
// and targets that folder plus "/brisolde". When the read returns its empty default, the target is
// "/" followed by the program name.
std::optional<LaunchPlan> LaunchPlanFor(int kind, const std::string& parameters,
                                        const LaunchContext& context) {
    using K = platform::LaunchRecord::Kind;
    struct Sister {
        const char* key;
        const char* program;
    };
    static constexpr std::array<Sister, 5> kSisters = {{{"CARVELLE", "carvelle"},
                                                        {"FERROWIND", "ferrowind"},
                                                        {"BRISOLDE", "brisolde"},
                                                        {"QUASTREL", "quastrel"},
                                                        {"DEMBREY", "dembrey"}}};
    switch (kind) {
        case 1:
            // No "/" is added because appDir already ends with one; the sister folders read from
            // the settings get one added.
            return LaunchPlan{K::Program, context.appDir + "quendle", ArgumentsOf(parameters)};
        case 2:
        case 3:
        case 4:
        case 5:
        case 6: {
            const Sister& s = kSisters[kind - 2];
            const std::string dir = context.read(s.key, "dir", "");
            return LaunchPlan{K::Program, dir + "/" + s.program, ArgumentsOf(parameters)};
        }
        // Pages are opened as configured; the parameters (empty from every caller) are not
        // appended to an address.
        case 7:
            return LaunchPlan{K::WebPage, context.productPageUrl, {}};
        case 8:
            return LaunchPlan{K::WebPage, context.bankPageUrl, {}};
        case 9:
            return LaunchPlan{K::WebPage, context.makerHomeUrl, {}};
        case 10:
            return LaunchPlan{K::LocalFile, context.appDir + "pallimo.chm", {}};
        case 11:
            // Kinds 11 and 13 use the parameters themselves as the target. Kind 12 is not listed
            // and gives nullopt.
            return LaunchPlan{K::Program, parameters, {}};
        case 13:
            return LaunchPlan{K::WebPage, parameters, {}};
        default:
            return std::nullopt;
    }
}

// An empty target fails before the platform is called, for example kind 11 or 13 with empty
// parameters. The final false covers kind values outside the three listed.
bool RunLaunchPlan(const LaunchPlan& plan) {
    if (plan.target.empty()) return false;
    switch (plan.kind) {
        case platform::LaunchRecord::Program:
            return platform::StartDetached(plan.target, plan.arguments);
        case platform::LaunchRecord::WebPage:
            return platform::OpenWebPage(plan.target);
        case platform::LaunchRecord::LocalFile:
            return platform::OpenLocalFile(plan.target);
    }
    return false;
}

}  // namespace tivoran::window
