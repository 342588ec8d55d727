// DownloadPageFiles: one text file per sister program on the maker's servers whose whole content,
// line breaks removed, is the address of that program's download page.
#pragma once

#include <string>

#include "platform/deliverable_settings.h"

namespace tivoran {
namespace platform {
class WorkerThread;
}

// The file ProductCode + "_dlf.new": on the MirrorServer in the mirror's account folder when
// secondServer is clear, on the MainServer when it is set (the server LatestInfo came from).
// Empty when that server's host is not configured.
std::string DownloadPageFileUrl(const platform::DeliverableSettings& settings,
                                const std::string& productCode, bool secondServer);

// A file larger than this holds no address; the download stops there.
inline constexpr std::size_t kDownloadPageFileLimit = 4096;

// The address the file holds (the DownloadText rules: CR and LF removed), or empty: when it
// cannot be fetched (also an error status, a body cut short, a file over the limit, or one that
// takes longer than a generous total time), when it is empty, and when its text is not a
// well-formed web page address (IsWebPageAddress). Never throws.
std::string FetchDownloadPageAddress(const platform::WorkerThread* thread, const std::string& url);

}  // namespace tivoran
