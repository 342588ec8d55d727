#include "platform/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string_view>

#include "platform/http_framing.h"

namespace tivoran::platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr long kMaxRedirects = 5;
// Only web addresses: a server's redirect must never reach a local file or another protocol.
constexpr const char* kWebProtocols = "http,https";

struct Transfer {
    const HttpOptions& options;
    const std::function<bool()>& shouldStop;
    const std::function<void(const char*, std::size_t)>& onChunk;
    Clock::time_point deadline;  // of the whole call
    bool stopped = false;
    bool tooLarge = false;
    bool callbackFailed = false;  // a callback threw: the body handed on is not whole
    bool timedOut = false;        // the receive time-out ended an attempt
    std::size_t received = 0;
    Clock::time_point attemptStart = Clock::now();
    Clock::time_point lastActivity = attemptStart;
    // For HttpGetChecked: the reply's head, asked about before the first body byte.
    const std::function<bool(const HttpHead&)>* acceptHead = nullptr;
    CURL* easy = nullptr;
    bool headTaken = false, headRefused = false;
    HttpHead head{};
    // The framing headers of the reply whose headers arrive. libcurl reads a length only as far
    // as its digits go, believes the last of two lengths and the encoding over any length, and
    // misses a header that another reader sees, so such a reply could pass a shortened body, or
    // the chunk framing itself, for a whole one.
    BodyFraming framing{};

    bool StopRequested() {
        if (stopped) return true;
        try {
            if (shouldStop && shouldStop()) stopped = true;
        } catch (...) {
            callbackFailed = stopped = true;
        }
        return stopped;
    }
    // Reads the head of the reply whose body is arriving once; false when acceptHead refuses.
    bool TakeHead();
};

HttpHead ReadHead(CURL* easy) {
    HttpHead head{};
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &head.status);
    char* type = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        head.contentType = type;
    curl_off_t length = -1;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        head.contentLength = length;
    return head;
}

bool Transfer::TakeHead() {
    if (headTaken) return !headRefused;
    headTaken = true;
    head = ReadHead(easy);
    try {
        if (acceptHead && *acceptHead && !(*acceptHead)(head)) headRefused = true;
    } catch (...) {
        callbackFailed = headRefused = true;
    }
    return !headRefused;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    t->lastActivity = Clock::now();
    t->framing.OnHeaderLine(std::string_view(data, size * count));
    return size * count;
}

// Hands the body on in pieces of at most readSize bytes, asking before every piece whether to
// go on; a stop keeps what was handed on and ends the transfer (any count short of `count`).
// Nothing may unwind through libcurl: an exception of the caller's code ends the transfer too.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    t->lastActivity = Clock::now();
    const std::size_t total = size * count;
    // Where the body ends cannot be told: none of it is taken.
    if (t->framing.Ambiguous()) return 0;
    if (!t->TakeHead()) return 0;
    if (total > t->options.maxBytes - std::min(t->received, t->options.maxBytes)) {
        t->tooLarge = true;
        return 0;
    }
    const std::size_t piece = std::max<std::size_t>(t->options.readSize, 1);
    try {
        for (std::size_t done = 0; done < total; done += piece) {
            if (t->StopRequested()) return 0;
            const std::size_t n = std::min(piece, total - done);
            if (t->onChunk) t->onChunk(data + done, n);
            t->received += n;
        }
    } catch (...) {
        t->callbackFailed = true;
        return 0;
    }
    return total;
}

bool Connected(CURL* easy) {
    curl_off_t connectTime = 0;
    return curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connectTime) == CURLE_OK &&
           connectTime > 0;
}

// libcurl calls this often while bytes arrive and about once a second while none do: it ends
// the transfer on a stop request and on the receive time-out. Until the connection stands the
// connect time-out applies (libcurl's); from then on the receive time-out counts from the last
// header or body byte.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (t->StopRequested()) return 1;
    const auto now = Clock::now();
    const auto timeout = std::chrono::milliseconds(t->options.timeoutMs);
    if (now - t->attemptStart < timeout && !Connected(t->easy)) t->lastActivity = now;
    if (now - t->lastActivity >= timeout) {
        t->timedOut = true;
        return 1;
    }
    return 0;
}

void SetOptions(CURL* easy, const std::string& url, const HttpOptions& options, curl_slist* headers,
                Transfer* transfer) {
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, options.agent.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kWebProtocols);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kWebProtocols);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, options.timeoutMs);
    // Refuses at once a body whose Content-Length is already too large.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer);
    switch (options.proxyMode) {
        case ProxyMode::Preconfigured:
            break;  // libcurl's own: the proxy environment variables
        case ProxyMode::Named:
            curl_easy_setopt(easy, CURLOPT_PROXY, options.proxy.c_str());
            curl_easy_setopt(easy, CURLOPT_NOPROXY, "");  // no bypass list
            break;
        case ProxyMode::Direct:
            curl_easy_setopt(easy, CURLOPT_PROXY, "");  // also ignores the environment
            break;
    }
}

enum class Outcome { Done, ConnectFailed, Failed };

// One attempt, bounded by what is left of the whole call's time.
Outcome RunAttempt(CURL* easy, Transfer& transfer) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(transfer.deadline - Clock::now());
    if (left.count() <= 0) return Outcome::Failed;
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    transfer.attemptStart = transfer.lastActivity = Clock::now();
    const CURLcode code = curl_easy_perform(easy);
    if (transfer.stopped || transfer.timedOut) return Outcome::Failed;
    if (code == CURLE_COULDNT_CONNECT || (code == CURLE_OPERATION_TIMEDOUT && !Connected(easy)))
        return Outcome::ConnectFailed;
    return code == CURLE_OK ? Outcome::Done : Outcome::Failed;
}

}  // namespace

void InitHttp() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpCheckedResult HttpGetChecked(
    const std::string& url, const HttpOptions& options, const std::function<bool()>& shouldStop,
    const std::function<bool(const HttpHead&)>& acceptHead,
    const std::function<void(const char* data, std::size_t size)>& onChunk) {
    HttpCheckedResult checked;
    HttpResult& result = checked.result;
    if (url.empty() || (shouldStop && shouldStop())) return checked;
    InitHttp();
    CURL* easy = curl_easy_init();
    if (!easy) return checked;
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");

    Transfer transfer{options, shouldStop, onChunk,
                      Clock::now() + std::chrono::milliseconds(options.totalTimeoutMs)};
    transfer.acceptHead = &acceptHead;
    transfer.easy = easy;
    SetOptions(easy, url, options, headers, &transfer);
    // A refused or timed-out connection is tried again; nothing has been delivered then.
    Outcome outcome = Outcome::Failed;
    for (int attempt = 0;; ++attempt) {
        outcome = RunAttempt(easy, transfer);
        if (outcome != Outcome::ConnectFailed || attempt >= options.connectRetries ||
            transfer.StopRequested() || Clock::now() >= transfer.deadline)
            break;
    }

    long status = 0;
    if (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK)
        result.status = status;
    result.opened = result.status > 0;
    curl_off_t length = -1;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        result.contentLength = length;
    result.received = static_cast<long long>(transfer.received);
    // A connection closed before Content-Length bytes is libcurl's error already; the length
    // is compared too, so that a short body never passes for a whole one.
    result.complete = outcome == Outcome::Done && !transfer.stopped && !transfer.tooLarge &&
                      !transfer.callbackFailed && !transfer.headRefused &&
                      !transfer.framing.Ambiguous() &&
                      (result.contentLength < 0 || result.contentLength == result.received);
    checked.head = transfer.headTaken ? transfer.head : ReadHead(easy);
    checked.headRefused = transfer.headRefused;
    checked.complete = result.complete;
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    return checked;
}

HttpResult HttpGet(const std::string& url, const HttpOptions& options,
                   const std::function<bool()>& shouldStop,
                   const std::function<void(const char* data, std::size_t size)>& onChunk) {
    return HttpGetChecked(url, options, shouldStop, {}, onChunk).result;
}

}  // namespace tivoran::platform
