// One HTTP GET over libcurl's easy interface, one session per call. Only http and https are
// spoken, for the request and for redirects. Every transfer is bounded in bytes and in total
// time, so that no server can hold a caller for long or fill its memory. Used by pallimo's
// DownloadText and quendle.
#pragma once

#include <functional>
#include <string>

namespace tivoran::platform {

enum class ProxyMode { Preconfigured, Named, Direct };

struct HttpOptions {
    std::string agent;  // User-Agent
    ProxyMode proxyMode = ProxyMode::Direct;
    std::string proxy;      // "host:port" for ProxyMode::Named
    long timeoutMs = 5000;  // connect, send and receive time-outs
    int connectRetries = 5;
    std::size_t readSize = 1024;  // bytes handed to onChunk at most per call
    // A body longer than this ends the transfer as incomplete; far above any file the servers
    // hold (the largest ResultFile is about 300 KB, a bank page about 200 KB).
    std::size_t maxBytes = 16 * 1024 * 1024;
    // The whole call, connection retries included; a server that trickles its body slower than
    // the receive time-out would otherwise never be given up.
    long totalTimeoutMs = 60'000;
};

struct HttpResult {
    bool opened = false;           // the URL could be opened (connected, headers received)
    long status = 0;               // HTTP status, 0 when none was received
    long long contentLength = -1;  // the Content-Length header, -1 when none
    long long received = 0;        // body bytes handed to onChunk
    // The whole body arrived: the transfer ended without error (no cut connection, time-out,
    // stop, limit or failing callback) and, when a Content-Length was sent, with that many bytes.
    // A reply whose end is in doubt is never complete, and none of its body is handed on: a
    // Content-Length that is not digits alone, lengths that disagree, a Transfer-Encoding beside
    // a Content-Length, or such a header that another reader would see and libcurl would not
    // (http_framing.h).
    bool complete = false;

    // A whole body of a 2xx answer (after redirects): the only result a caller may use as a file.
    bool Succeeded() const { return complete && status >= 200 && status < 300; }
};

// Fetches `url`. Before every chunk `shouldStop` is asked (may be empty), and about once a second
// while nothing arrives; a true answer ends the transfer and keeps what was delivered. A stall is
// given up at the first of those looks after timeoutMs without a byte. onChunk receives the body
// in pieces of at most readSize bytes. Never throws: an exception of either callback ends the
// transfer as incomplete. curl_global_init must have run once (InitHttp).
HttpResult HttpGet(const std::string& url, const HttpOptions& options,
                   const std::function<bool()>& shouldStop,
                   const std::function<void(const char* data, std::size_t size)>& onChunk);

// What a reply says about its body, as it stood when the first body byte arrived.
struct HttpHead {
    long status = 0;
    std::string contentType;       // the Content-Type header as sent, "" when none
    long long contentLength = -1;  // the Content-Length header, -1 when none
};

struct HttpCheckedResult {
    HttpResult result;
    HttpHead head;          // filled once a body byte arrived (or at the end of an empty body)
    bool complete = false;  // the whole body arrived (HttpResult::complete) and was not refused
    bool headRefused = false;
};

// HttpGet with a look at the reply before its body is taken: `acceptHead` (may be empty) is
// asked once, before the first body byte is handed to onChunk; false ends the transfer with
// nothing of the body delivered. A reply without a body is not asked about. Never throws.
HttpCheckedResult HttpGetChecked(
    const std::string& url, const HttpOptions& options, const std::function<bool()>& shouldStop,
    const std::function<bool(const HttpHead&)>& acceptHead,
    const std::function<void(const char* data, std::size_t size)>& onChunk);

// Once per process, in main (libcurl's global set-up).
void InitHttp();

}  // namespace tivoran::platform
