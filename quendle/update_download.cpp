/*
 * Carries out the updater's HTTP reads through platform::HttpGetChecked, each set up by
 * UpdateHttpOptions from the product's proxy settings and the shared FetchLimits. FetchWhole
 * serves the two small reads, text and signature, and returns a 2xx body only when the transfer
 * completed. DownloadFile streams the program into a freshly created temp file while appending the
 * same bytes to a buffer that begins with the signed head. The limits are copied out under the
 * mutex, never referenced.
 */
#include "quendle/update_download.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <mutex>

#include "platform/file_ops.h"
#include "platform/signature.h"
#include "platform/unique_fd.h"

namespace tivoran::quendle {
namespace {

using platform::FileOp;
using platform::FileOps;

constexpr const char* kAgent = "quendle";
constexpr const char* kProgramType = "application/octet-stream";
constexpr std::size_t kReadSize = 1024;

// Guards g_limits so that a copy is never taken halfway through an assignment made on another
// thread.
std::mutex g_limitsLock;
FetchLimits g_limits;

bool IsSuccess(long status) {
    return status >= 200 && status <= 299;
}

// The body of a 2xx reply that arrived whole within the bounds; nullopt otherwise.
std::optional<std::string> FetchWhole(const std::string& url, const ConnectionSettings& connection,
                                      const StopRequest& stopRequested, std::size_t maxBytes,
                                      bool cutAtZero) {
    if (url.empty()) return std::nullopt;
    std::string body;
    const auto result = platform::HttpGetChecked(
        url, UpdateHttpOptions(connection, maxBytes, CurrentFetchLimits().textTime), stopRequested,
        [](const platform::HttpHead& head) { return IsSuccess(head.status); },
        [&](const char* data, std::size_t size) {
            // With cutAtZero, strnlen keeps only the bytes before the first zero of each piece: a
            // 1024-byte piece with a zero at offset 10 adds 10 bytes, but the next piece is taken
            // again from its start.
            body.append(data, cutAtZero ? strnlen(data, size) : size);
        });
    // The head check alone is not enough: a 2xx reply that is cut off or stopped midway leaves
    // complete false, and then no partial body is returned.
    if (!result.complete || !IsSuccess(result.head.status)) return std::nullopt;
    return body;
}

// Compacts in place, with kept trailing the read position, so "a\r\nb" becomes "ab" without a
// second buffer.
std::string WithoutLineBreaks(std::string text) {
    std::size_t kept = 0;
    for (const char c : text)
        if (c != '\r' && c != '\n') text[kept++] = c;
    text.resize(kept);
    return text;
}

// A new, private file; an earlier file of that name (or a link put there) is removed first.
int CreateFresh(const std::string& path) {
    // Delete runs first so that O_EXCL can succeed; if something reappears at the path in between,
    // O_EXCL fails rather than reusing it, and O_NOFOLLOW refuses a link at the last component.
    if (FileOps::ShouldFail(FileOp::Create, path) || !FileOps::Delete(path)) return -1;
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
}

}  // namespace

FetchLimits CurrentFetchLimits() {
    std::lock_guard lock(g_limitsLock);
    return g_limits;
}

void SetFetchLimitsForTesting(const FetchLimits& limits) {
    std::lock_guard lock(g_limitsLock);
    g_limits = limits;
}

platform::HttpOptions UpdateHttpOptions(const ConnectionSettings& connection, std::size_t maxBytes,
                                        std::chrono::milliseconds time) {
    const FetchLimits limits = CurrentFetchLimits();
    platform::HttpOptions options;
    options.agent = kAgent;
    // A nonzero ldf wins even when a named proxy is stored; lpa and lpp are joined as host:port,
    // so "proxy" and "8080" give "proxy:8080".
    if (connection.ldf != 0) {
        options.proxyMode = platform::ProxyMode::Preconfigured;
    } else if (connection.lpx != 0) {
        options.proxyMode = platform::ProxyMode::Named;
        options.proxy = connection.lpa + ":" + connection.lpp;
    } else {
        options.proxyMode = platform::ProxyMode::Direct;
    }
    options.timeoutMs = limits.timeoutMs;
    options.connectRetries = limits.connectRetries;
    options.readSize = kReadSize;
    options.maxBytes = maxBytes;
    // The limit is narrowed to whole milliseconds, so the default 15-minute program time becomes
    // 900000.
    options.totalTimeoutMs = static_cast<long>(time.count());
    return options;
}

std::string DownloadText(const std::string& url, const ConnectionSettings& connection,
                         const StopRequest& stopRequested) {
    const auto body =
        FetchWhole(url, connection, stopRequested, CurrentFetchLimits().textBytes, true);
    return body ? WithoutLineBreaks(*body) : std::string();
}

std::string SignedReleaseHead(const std::string& productKey, const std::string& versionDigits) {
    return productKey + "\n" + versionDigits + "\n";
}

std::string DownloadSignature(const std::string& programUrl, const ConnectionSettings& connection,
                              const StopRequest& stopRequested) {
    if (programUrl.empty()) return {};
    const auto body =
        FetchWhole(programUrl + ".sig", connection, stopRequested, platform::kSignatureSize, false);
    // A body shorter than a signature is rejected here, while maxBytes bounds a longer one.
    if (!body || body->size() != platform::kSignatureSize) return {};
    return *body;
}

FileDownload DownloadFile(const std::string& url, const ConnectionSettings& connection,
                          const StopRequest& stopRequested, const std::string& tempPath,
                          const FileProgress& progress, const std::string& head) {
    FileDownload download;
    if (url.empty()) return download;
    const FetchLimits limits = CurrentFetchLimits();
    bool failed = false;  // our side of the read failed: it ends, and the file is no download
    // No room is reserved for the announced length: a Content-Length is only a claim, and the
    // buffer grows with the bytes that really come (the byte limit bounds them).
    download.message = head;
    download.headSize = head.size();
    // Stays empty until accept creates the file, so write drops any body whose head was refused.
    std::optional<platform::UniqueFd> file;
    long long total = 0, received = 0;
    // Marks a local file problem, which turns the outcome into Error instead of Failed.
    bool fileError = false;

    // Runs inside libcurl's callbacks: nothing may throw through them.
    const auto accept = [&](const platform::HttpHead& reply) {
        // Every refusal comes before CreateFresh, so a rejected reply never touches tempPath.
        if (!IsSuccess(reply.status) || reply.contentType != kProgramType) return false;
        // A missing or zero length (<= 0) is refused; the unsigned cast happens only once the
        // length is known to be positive.
        if (reply.contentLength <= 0 ||
            static_cast<unsigned long long>(reply.contentLength) > limits.programBytes)
            return false;
        total = reply.contentLength;
        try {
            if (progress.started) progress.started(total);
        } catch (...) {
            // Setting failed both refuses this reply and makes the stop predicate true, so no
            // exception leaves the callback.
            failed = true;
            return false;
        }
        file.emplace(CreateFresh(tempPath));
        if (!file->ok()) {
            fileError = true;
            return false;
        }
        return true;
    };
    const auto write = [&](const char* data, std::size_t size) {
        // Pieces that arrive after a failure are dropped while the stop predicate ends the
        // transfer.
        if (!file || failed) return;
        if (FileOps::ShouldFail(FileOp::Write, tempPath) ||
            !platform::WriteAllToFd(file->get(), data, size)) {
            // A failed write is a local Error, and failed also ends the transfer through the stop
            // predicate.
            fileError = failed = true;
            return;
        }
        try {
            download.message.append(data, size);
            received += static_cast<long long>(size);
            if (progress.advanced) progress.advanced(received, total);
        } catch (...) {
            failed = true;
        }
    };
    const auto result = platform::HttpGetChecked(
        url, UpdateHttpOptions(connection, limits.programBytes, limits.programTime),
        [&] { return failed || (stopRequested && stopRequested()); }, accept, write);
    // A failing close counts as a file error because written data may be lost; a descriptor that
    // never opened is not closed here.
    if (file && file->ok() && !file->Close()) fileError = true;
    if (fileError) {
        download.outcome = FileDownloadOutcome::Error;
    } else if (result.complete && total > 0 && received == total && !failed) {
        download.outcome = FileDownloadOutcome::Done;
    }
    // Clearing the buffer and headSize makes File() empty for any outcome other than Done; the
    // temp file is not removed here.
    if (download.outcome != FileDownloadOutcome::Done) {
        download.message.clear();
        download.headSize = 0;
    }
    return download;
}

}  // namespace tivoran::quendle
