#include "pallimo/check/download.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>

#include "pallimo/check/shared_state.h"
#include "platform/cp932.h"
#include "platform/folders.h"
#include "platform/thread.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

// Removes every CR and LF in one pass; once the thread is told to terminate the rest stays as
// it is, line breaks included. Sixteen bytes are looked at a time where the processor can.
void RemoveLineBreaks(std::string& text, const platform::WorkerThread* thread) {
    // Plain pointers: a store through the string's own would make every step read it again.
    char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t kept = 0, i = 0;
    for (;;) {
#ifdef __SSE2__
        // Whole blocks without a line break are copied at once (kept <= i, so the copy only
        // overwrites bytes already read); the bytes of a block before its first line break too.
        const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
        while (i + 16 <= size) {
            __m128i block;
            std::memcpy(&block, data + i, sizeof block);
            const int breaks = _mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)));
            if (breaks != 0) {
                const auto before =
                    static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(breaks)));
                std::memmove(data + kept, data + i, before);
                kept += before;
                i += before;
                break;
            }
            std::memcpy(data + kept, &block, sizeof block);
            kept += 16;
            i += 16;
        }
#endif
        while (i < size && !IsLineBreak(data[i])) data[kept++] = data[i++];
        if (i == size) break;
        if (IsTerminated(thread)) {
            text.erase(kept, i - kept);  // the rest from i on stays
            return;
        }
        ++i;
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
    const platform::HttpOptions options = DownloadOptions();
    // Room for the whole body at once, when its length is known: the text never moves.
    const auto reserve = [&](const platform::HttpHead& head) {
        if (head.contentLength > 0)
            text.reserve(std::min(static_cast<std::size_t>(head.contentLength), options.maxBytes));
        return true;
    };
    const platform::HttpResult result =
        platform::HttpGetChecked(
            url, options, [thread] { return IsTerminated(thread); }, reserve,
            [&](const char* data, std::size_t size) {
                // A zero byte ends what is taken of this piece.
                const std::size_t length = strnlen(data, size);
                if (fromUtf8)
                    text += decoder.Feed(std::string_view(data, length));
                else
                    text.append(data, length);
            })
            .result;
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
