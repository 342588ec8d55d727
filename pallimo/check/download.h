// DownloadText: one HTTP GET of one URL into one text, every CR and LF removed, empty on any
// failure. Reads the proxy settings of the running settings anew on every call.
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

}  // namespace tivoran
