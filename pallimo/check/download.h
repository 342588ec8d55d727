// DownloadText: one HTTP GET of one URL into one text, every CR and LF removed, empty on any
// failure: no connection, a status other than 2xx, a body cut short, shorter than its
// Content-Length, over the byte limit or slower than the time limits. Reads the proxy settings
// of the running settings anew on every call.
#pragma once

#include <string>

#include "platform/http.h"

namespace tivoran {
namespace platform {
class WorkerThread;
}

// `thread` is the running worker whose termination request is polled (may be null).
// fromUtf8 converts the received bytes from UTF-8 to CP932.
std::string DownloadText(const platform::WorkerThread* thread, const std::string& url,
                         bool fromUtf8);

// The options DownloadText uses now: the program's name as agent, the proxy settings, the
// time-outs and retries.
platform::HttpOptions DownloadOptions();
// Shortens the time-out of every download (tests of stalled servers); 0 restores 5000 ms.
void SetDownloadTimeoutForTesting(long timeoutMs);
// Lowers the byte limit and the total time limit of every download (tests of huge and trickling
// bodies); 0 restores the limit of the HTTP layer.
void SetDownloadBoundsForTesting(std::size_t maxBytes, long totalTimeoutMs);

}  // namespace tivoran
