#include "pallimo/check/download_page.h"

#include <algorithm>
#include <chrono>

#include "pallimo/check/download.h"
#include "pallimo/check/web_address.h"
#include "platform/http.h"
#include "platform/thread.h"

namespace tivoran {
namespace {

// Far beyond the per-read time-outs of a file this small; a server that trickles it byte by
// byte is given up.
constexpr auto kTotalTime = std::chrono::seconds(30);

}  // namespace

std::string DownloadPageFileUrl(const platform::DeliverableSettings& settings,
                                const std::string& productCode, bool secondServer) {
    const std::string file = productCode + "_dlf.new";
    if (secondServer) {
        if (settings.mainServer.empty()) return {};
        return "http://" + settings.mainServer + "/download/url/" + file;
    }
    if (settings.mirrorServer.empty()) return {};
    return "http://" + settings.mirrorServer + "/" + settings.mirrorAccount + "/bv_file/" + file;
}

std::string FetchDownloadPageAddress(const platform::WorkerThread* thread, const std::string& url) {
    if (url.empty()) return {};
    try {
        platform::HttpOptions options = DownloadOptions();
        options.maxBytes = kDownloadPageFileLimit;
        options.totalTimeoutMs = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(kTotalTime).count());
        std::string text;
        const platform::HttpResult result = platform::HttpGet(
            url, options, [thread] { return thread != nullptr && thread->Terminated(); },
            [&](const char* data, std::size_t size) { text.append(data, size); });
        // A body cut short could still read as an address, only not the one meant.
        if (!result.Succeeded()) return {};
        text.erase(
            std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }),
            text.end());
        return IsWebPageAddress(text) ? text : std::string();
    } catch (...) {
        return {};  // an error of the download's text operations: no address
    }
}

}  // namespace tivoran
