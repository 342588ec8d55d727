/*
 * Turns each status step and the worker's facts into a StatusChange: which labels change, whether
 * the progress bar is shown or moved, and whether the step ends the run, with byte counts scaled
 * to the bar's int range.
 */
#include "quendle/status_steps.h"

#include <algorithm>
#include <limits>

namespace tivoran::quendle {
namespace {

// The progress bar counts in int; a longer file is shown in proportion.
int BarValue(long long value, long long total) {
    constexpr long long kMax = std::numeric_limits<int>::max();
    // Fits in int: the byte count is the bar value itself, clamped to 0..total so an overshoot
    // stays at the maximum.
    if (total <= kMax) return static_cast<int>(std::clamp(value, 0LL, total));
    // Larger totals scale to 0..INT_MAX in long double; e.g. total 2×INT_MAX and value INT_MAX
    // give INT_MAX/2, truncated.
    return static_cast<int>(static_cast<long double>(std::clamp(value, 0LL, total)) * kMax /
                            static_cast<long double>(total));
}

std::string EndTitle(const std::string& name) {
    return name + "のバージョンアップ処理終了";
}

}  // namespace

std::string StartTitle(const std::string& name) {
    return name + "のバージョンアップを開始します";
}

int Percent(long long received, long long total) {
    if (total <= 0) return 0;
    // Clamped before the multiply; e.g. 1024 of 2048 gives 102400 / 2048 = 50.
    return static_cast<int>(std::clamp(received, 0LL, total) * 100 / total);
}

StatusChange StatusChangeFor(StatusStep step, const StatusFacts& facts) {
    StatusChange c;
    c.step = step;
    switch (step) {
        case StatusStep::DownloadStart:
            c.label2 = "ダウンロードSTART";
            c.label1 = "";
            break;
        case StatusStep::StartProgress:
            c.showProgress = true;
            // The maximum is BarValue of the total against itself, the same scale the Progress
            // positions use.
            c.progressMax = BarValue(facts.total, facts.total);
            c.label2 = facts.name + " " + facts.verText + " をダウンロード中...";
            c.label3 = "0 %";
            break;
        case StatusStep::Progress:
            c.progressPosition = BarValue(facts.received, facts.total);
            c.label3 = std::to_string(Percent(facts.received, facts.total)) + " ％";
            break;
        case StatusStep::DownloadComplete:
            c.label2 = "ダウンロード完了";
            break;
        case StatusStep::ProductRunning:
            c.label2 = facts.name + "は起動中のためアップデート出来ませんでした";
            break;
        case StatusStep::UpToDate:
            c.label2 = "現在、ご使用の" + facts.name + "は最新ﾊﾞｰｼﾞｮﾝ(" + facts.verText + ")です";
            break;
        case StatusStep::Finished:
            c.label1 = EndTitle(facts.name);
            c.finish = true;
            break;
        case StatusStep::ConnectFailed:
            c.label2 = "サーバーに接続出来ませんでした";
            c.finish = true;
            break;
        case StatusStep::DownloadError:
            c.label2 = "ダウンロード中にエラーが発生しました";
            c.finish = true;
            break;
        case StatusStep::Aborted:
            // Aborted sets the end title as well as its status, while ConnectFailed and
            // DownloadError leave label1 unset.
            c.label1 = EndTitle(facts.name);
            c.label2 = "バージョンアップ処理を中止しました";
            c.finish = true;
            break;
    }
    return c;
}

}  // namespace tivoran::quendle
