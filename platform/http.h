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

// Once per process, in main (libcurl's global set-up).
void InitHttp();

}  // namespace tivoran::platform
