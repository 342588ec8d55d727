// One HTTP GET over libcurl's easy interface, one session per call. Only http and https are
// spoken, for the request and for redirects. Used by pallimo's DownloadText and quendle.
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
};

struct HttpResult {
    bool opened = false;           // the URL could be opened (connected, headers received)
    long status = 0;               // HTTP status, 0 when none was received
    long long contentLength = -1;  // the Content-Length header, -1 when none
};

// Fetches `url`. Before every chunk `shouldStop` is asked (may be empty); a true answer ends the
// transfer and keeps what was delivered. onChunk receives the body in pieces of at most readSize
// bytes. Never throws; curl_global_init must have run once (InitHttp).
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
    bool complete = false;  // the transfer ended normally: no transfer error, stop or refusal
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
