// The worker's status steps and what each one changes in the updater window, decided without
// widgets: the window only applies a StatusChange.
#pragma once

#include <optional>
#include <string>

namespace tivoran::quendle {

enum class StatusStep {
    DownloadStart,
    StartProgress,
    Progress,
    DownloadComplete,
    ProductRunning,
    UpToDate,
    Finished,  // final steps from here on
    ConnectFailed,
    DownloadError,
    Aborted,
};

// What the worker knows when it runs a step.
struct StatusFacts {
    std::string name;     // the product's display name
    std::string verText;  // "Ver5.2"
    long long total = 0;  // bytes announced
    long long received = 0;
};

struct StatusChange {
    StatusStep step = StatusStep::DownloadStart;
    std::optional<std::string> label1, label2, label3;
    bool showProgress = false;  // position 0, maximum progressMax, shown
    int progressMax = 0;
    std::optional<int> progressPosition;
    bool finish = false;  // hide 中止, show 終了, set Finished
};

StatusChange StatusChangeFor(StatusStep step, const StatusFacts& facts);
// received × 100 ÷ total, truncated; 0 while nothing is announced.
int Percent(long long received, long long total);

// The window's own texts.
inline constexpr const char* kCaption = "Fernstep";
inline constexpr const char* kReadyStatus =
    "インターネットに接続してからStartボタンをクリックして下さい";
inline constexpr const char* kConnectingStatus = "サーバーに接続中...";
std::string StartTitle(const std::string& name);

}  // namespace tivoran::quendle
