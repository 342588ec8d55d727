// The updater's network reads, all over platform/http with the target product's connection
// settings: its text fetch (DownloadText), the program file (DownloadFile) and the program
// file's signature. Every read has the Internet time-outs, a byte limit and a total time limit,
// speaks only http and https, and ends soon after `stopRequested` says so.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/http.h"
#include "quendle/update_run.h"

namespace tivoran::quendle {

struct FetchLimits {
    long timeoutMs = 5000;  // connect, send and receive time-outs
    int connectRetries = 5;
    std::size_t textBytes = 1 << 20;
    std::chrono::milliseconds textTime = std::chrono::seconds(30);
    std::size_t programBytes = std::size_t{256} << 20;
    std::chrono::milliseconds programTime = std::chrono::minutes(15);
};
// The limits in force; tests shorten them and restore them with FetchLimits{}.
FetchLimits CurrentFetchLimits();
void SetFetchLimitsForTesting(const FetchLimits& limits);

using StopRequest = std::function<bool()>;

// The connection settings and time-outs, with the byte and time limits of one read.
platform::HttpOptions UpdateHttpOptions(const ConnectionSettings& connection, std::size_t maxBytes,
                                        std::chrono::milliseconds time);

// One URL into one text with every CR and LF removed; empty when the address cannot be opened,
// the server answers with a status outside 2xx, the transfer breaks off or runs past a limit,
// or a stop was requested. A zero byte ends what is taken of the 1024-byte piece it is in.
std::string DownloadText(const std::string& url, const ConnectionSettings& connection,
                         const StopRequest& stopRequested);

// What the maker signs for one release of one product, before the program file itself: the
// product's registry key, LF, the four digits the VersionList gives for this release, LF. So a
// signature made for another product or another release (an older one, say) never verifies.
std::string SignedReleaseHead(const std::string& productKey, const std::string& versionDigits);

// The detached signature at `programUrl` + ".sig": its bytes when it was fetched whole and is
// exactly a signature's size, otherwise empty. It signs SignedReleaseHead + the program file.
std::string DownloadSignature(const std::string& programUrl, const ConnectionSettings& connection,
                              const StopRequest& stopRequested);

struct FileProgress {
    // After the reply was accepted, before the file is created (received 0).
    std::function<void(long long total)> started;
    // After every piece of at most 1024 bytes that was written.
    std::function<void(long long received, long long total)> advanced;
};

enum class FileDownloadOutcome {
    Done,    // every announced byte received and written
    Failed,  // not opened, wrong Content-Type, no or zero Content-Length, cut short, stopped
    Error,   // the file could not be created or written
};

struct FileDownload {
    FileDownloadOutcome outcome = FileDownloadOutcome::Failed;
    // When Done: the `head` given to DownloadFile followed by what was written. The signed
    // message is one buffer, so a large file is never held twice to check its signature.
    std::string message;
    std::size_t headSize = 0;
    std::string_view File() const { return std::string_view(message).substr(headSize); }
};

// Downloads the program file into `tempPath` (replacing any earlier file). The reply must be a
// 2xx with Content-Type exactly "application/octet-stream" and a Content-Length above 0 and within
// the limit; these are checked before the file is created, so a refused reply writes nothing.
// The memory kept grows with the bytes that really arrive, whatever the Content-Length says.
FileDownload DownloadFile(const std::string& url, const ConnectionSettings& connection,
                          const StopRequest& stopRequested, const std::string& tempPath,
                          const FileProgress& progress, const std::string& head);

}  // namespace tivoran::quendle
