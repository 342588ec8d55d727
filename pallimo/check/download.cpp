#include "pallimo/check/download.h"

#include <atomic>
#include <cstring>
#include <filesystem>

#include "pallimo/check/shared_state.h"
#include "platform/cp932.h"
#include "platform/folders.h"
#include "platform/thread.h"

namespace tivoran {
namespace {

constexpr long kTimeoutMs = 5000;
constexpr int kConnectRetries = 5;
constexpr std::size_t kReadSize = 1024;

std::atomic<long> g_timeoutOverrideMs{0};
std::atomic<std::size_t> g_maxBytesOverride{0};
std::atomic<long> g_totalTimeoutOverrideMs{0};

bool IsTerminated(const platform::WorkerThread* thread) {
    return thread != nullptr && thread->Terminated();
}

// Removes every CR and LF in one pass; once the thread is told to terminate the rest stays as
// it is, line breaks included.
void RemoveLineBreaks(std::string& text, const platform::WorkerThread* thread) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (!IsTerminated(thread)) continue;
            text.erase(kept, i - kept);  // the rest from i on stays
            return;
        }
        text[kept++] = c;
    }
    text.resize(kept);
}

// The program's name: worked out once, it never changes while the program runs.
const std::string& AgentName() {
    static const std::string agent = std::filesystem::path(platform::ProgramPath()).stem().string();
    return agent;
}

}  // namespace

platform::HttpOptions DownloadOptions() {
    platform::HttpOptions options;
    options.agent = AgentName();
    const RunningSettings& settings = Shared().settings;
    if (settings.ldf) {
        options.proxyMode = platform::ProxyMode::Preconfigured;
    } else if (settings.lpx) {
        options.proxyMode = platform::ProxyMode::Named;
        const RunningSettings::TextValues texts = settings.Texts();
        options.proxy = texts.lpa + ":" + texts.lpp;
    } else {
        options.proxyMode = platform::ProxyMode::Direct;
    }
    const long override = g_timeoutOverrideMs.load();
    options.timeoutMs = override > 0 ? override : kTimeoutMs;
    options.connectRetries = kConnectRetries;
    options.readSize = kReadSize;
    if (const std::size_t maxBytes = g_maxBytesOverride.load(); maxBytes > 0)
        options.maxBytes = maxBytes;
    if (const long totalMs = g_totalTimeoutOverrideMs.load(); totalMs > 0)
        options.totalTimeoutMs = totalMs;
    return options;
}

void SetDownloadTimeoutForTesting(long timeoutMs) {
    g_timeoutOverrideMs.store(timeoutMs);
}

void SetDownloadBoundsForTesting(std::size_t maxBytes, long totalTimeoutMs) {
    g_maxBytesOverride.store(maxBytes);
    g_totalTimeoutOverrideMs.store(totalTimeoutMs);
}

std::string DownloadText(const platform::WorkerThread* thread, const std::string& url,
                         bool fromUtf8) {
    if (url.empty()) return {};
    std::string text;
    platform::Utf8ToCp932Decoder decoder;
    const platform::HttpResult result = platform::HttpGet(
        url, DownloadOptions(), [thread] { return IsTerminated(thread); },
        [&](const char* data, std::size_t size) {
            // A zero byte ends what is taken of this piece.
            const std::size_t length = strnlen(data, size);
            if (fromUtf8)
                text += decoder.Feed(std::string_view(data, length));
            else
                text.append(data, length);
        });
    if (!result.opened) return {};
    // Only a whole 2xx body is a download. A cut, stalled, oversized or error-page answer would
    // otherwise pass for a shorter file. A download the termination request cut short keeps
    // what it read: the cycle ends before it can use it.
    const bool success = result.status >= 200 && result.status < 300;
    if (!success || (!result.complete && !IsTerminated(thread))) return {};
    if (fromUtf8) text += decoder.Finish();
    RemoveLineBreaks(text, thread);
    return text;
}

}  // namespace tivoran
