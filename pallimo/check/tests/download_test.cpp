// DownloadText against a loopback server: what each kind of server failure leaves, the chunk and
// line-break rules, the proxy choice, termination, and redirects.
#include "pallimo/check/download.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "pallimo/check/shared_state.h"
#include "platform/cp932.h"
#include "platform/thread.h"
#include "testing/servers/loopback_server.h"
#include "testing/test_profile.h"

namespace tivoran {
namespace {

using testing::Fault;
using testing::LoopbackServer;

// A worker that is never started: only its termination request matters here.
class IdleWorker : public platform::WorkerThread {
  public:
    IdleWorker() : WorkerThread(true) {}

  protected:
    void Execute() override {}
};

class DownloadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::InitHttp();
        SetDownloadTimeoutForTesting(300);
        Shared().settings.ldf = false;
        Shared().settings.lpx = false;
    }
    void TearDown() override { SetDownloadTimeoutForTesting(0); }

    LoopbackServer server;
};

TEST_F(DownloadTest, RemovesEveryLineBreakAndSendsNoCacheRequest) {
    std::string body;
    for (int i = 0; i < 300; ++i) body += "record" + std::to_string(i) + "\r\n";
    body += "\n\rlast";
    server.SetRoute("/file.txt", body);

    std::string expected;
    for (char c : body)
        if (c != '\r' && c != '\n') expected += c;
    EXPECT_EQ(DownloadText(nullptr, server.Url("/file.txt"), false), expected);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("Cache-Control"), "no-cache");
    EXPECT_EQ(requests[0].Header("Pragma"), "no-cache");
    EXPECT_EQ(requests[0].Header("User-Agent"), "check_download_test");
}

// Line breaks at every place within and across the blocks the removal looks at together.
TEST_F(DownloadTest, RemovesLineBreaksWhereverTheyStand) {
    for (int at = 0; at < 40; ++at) {
        std::string body = std::string(static_cast<std::size_t>(at), 'a') + "\r\n" +
                           std::string(static_cast<std::size_t>(40 - at), 'b') + "\n\n\r" +
                           std::string(static_cast<std::size_t>(at % 17), 'c');
        if (at % 3 == 0) body = "\n" + body + "\r";
        std::string expected = body;
        std::erase_if(expected, [](char c) { return c == '\r' || c == '\n'; });
        server.SetRoute("/f", body);
        EXPECT_EQ(DownloadText(nullptr, server.Url("/f"), false), expected) << "at " << at;
    }
    server.SetRoute("/f", "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
    EXPECT_EQ(DownloadText(nullptr, server.Url("/f"), false), "");
}

// What HttpGet hands on of a faulty answer, and the whole answer it would have to be.
struct Fetched {
    platform::HttpResult result;
    std::string body;
};
Fetched Fetch(const std::string& url) {
    Fetched f;
    f.result = platform::HttpGet(url, DownloadOptions(), {},
                                 [&](const char* data, std::size_t n) { f.body.append(data, n); });
    return f;
}

// Every server fault is a failed download: DownloadText gives empty text, never the part that
// arrived (which HttpGet still hands on, marked incomplete).
TEST_F(DownloadTest, EachServerFaultIsAFailedDownload) {
    const std::string body(4000, 'x');
    struct Case {
        const char* name;
        Fault fault;
        std::string handedOn;
    };
    const Case cases[] = {
        {"refused", Fault::Refuse, ""},
        {"stalled", Fault::Stall, ""},
        {"cut short", Fault::CutShort, std::string(2000, 'x')},
        {"shorter than its Content-Length", Fault::WrongLength, body},
        {"stalled past the time-out midway", Fault::StallMidway, std::string(2000, 'x')},
        {"with two Content-Lengths that disagree", Fault::TwoLengths, ""},
        {"with a Content-Length beside chunked encoding", Fault::ChunkedLength, ""},
        {"with a Content-Length that is no number", Fault::BadLength, ""},
    };
    server.SetStallTime(std::chrono::seconds(5));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetRoute("/f", body);
        server.SetFault("/f", c.fault);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(DownloadText(nullptr, server.Url("/f"), false), "");
        // A stalled server is given up after the time-out, not after its stall.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
        const Fetched f = Fetch(server.Url("/f"));
        EXPECT_EQ(f.body, c.handedOn);
        EXPECT_FALSE(f.result.complete);
        EXPECT_FALSE(f.result.Succeeded());
    }
    server.SetFault("/f", Fault::None);
    EXPECT_EQ(DownloadText(nullptr, server.Url("/f"), false), body);
}

TEST_F(DownloadTest, ErrorPagesAreFailedDownloads) {
    server.SetRoute("/f", "http://body");
    server.SetFault("/f", Fault::ErrorPage);
    EXPECT_EQ(DownloadText(nullptr, server.Url("/f"), false), "");
    const Fetched f = Fetch(server.Url("/f"));
    EXPECT_EQ(f.result.status, 500);
    EXPECT_TRUE(f.result.complete);
    EXPECT_NE(f.body.find("Internal Server Error"), std::string::npos);

    // A 404 whose text starts with a digit would otherwise pass for LatestInfo.
    server.SetRoute("/info", "404 Not Found");
    server.SetStatus("/info", 404);
    EXPECT_EQ(DownloadText(nullptr, server.Url("/info"), false), "");
    // A redirect is judged by where it ends.
    server.SetRedirect("/moved", server.Url("/info"));
    EXPECT_EQ(DownloadText(nullptr, server.Url("/moved"), false), "");
    server.SetRoute("/ok", "0051");
    server.SetRedirect("/moved", server.Url("/ok"));
    EXPECT_EQ(DownloadText(nullptr, server.Url("/moved"), false), "0051");
}

TEST_F(DownloadTest, HugeAndTricklingBodiesAreCutOffByTheBounds) {
    SetDownloadBoundsForTesting(64 * 1024, 1000);
    const auto start = std::chrono::steady_clock::now();
    server.SetRoute("/huge", std::string(20 * 1024 * 1024, '7'));
    EXPECT_EQ(DownloadText(nullptr, server.Url("/huge"), false), "");
    // Sent without a length: the limit ends it while it streams.
    server.SetFault("/huge", Fault::Chunked);
    EXPECT_EQ(DownloadText(nullptr, server.Url("/huge"), false), "");
    const Fetched streamed = Fetch(server.Url("/huge"));
    EXPECT_FALSE(streamed.result.complete);
    EXPECT_LE(streamed.body.size(), 64u * 1024);
    // Below the limit a chunked body is a whole one.
    server.SetRoute("/small", std::string(1000, '5'));
    server.SetFault("/small", Fault::Chunked);
    EXPECT_EQ(DownloadText(nullptr, server.Url("/small"), false), std::string(1000, '5'));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    // One byte every 50 ms never reaches the 300 ms receive time-out; the total limit ends it.
    server.SetTrickleInterval(std::chrono::milliseconds(50));
    server.SetRoute("/slow", std::string(1000, '1'));
    server.SetFault("/slow", Fault::Trickle);
    const auto slowStart = std::chrono::steady_clock::now();
    EXPECT_EQ(DownloadText(nullptr, server.Url("/slow"), false), "");
    const auto took = std::chrono::steady_clock::now() - slowStart;
    EXPECT_GE(took, std::chrono::milliseconds(900));
    EXPECT_LT(took, std::chrono::seconds(3));
    SetDownloadBoundsForTesting(0, 0);

    const platform::HttpOptions options = DownloadOptions();
    EXPECT_EQ(options.maxBytes, 16u * 1024 * 1024);
    EXPECT_EQ(options.totalTimeoutMs, 60'000);
}

// Nothing may unwind through libcurl: a throwing callback ends the transfer, incomplete.
TEST_F(DownloadTest, ThrowingCallbacksEndTheTransfer) {
    server.SetRoute("/f", std::string(50000, 'z'));
    std::size_t handedOn = 0;
    const platform::HttpResult chunkThrows =
        platform::HttpGet(server.Url("/f"), DownloadOptions(), {}, [&](const char*, std::size_t n) {
            handedOn += n;
            if (handedOn > 10000) throw std::bad_alloc();
        });
    EXPECT_TRUE(chunkThrows.opened);
    EXPECT_FALSE(chunkThrows.complete);
    EXPECT_LT(handedOn, 50000u);

    int asked = 0;
    const platform::HttpResult stopThrows = platform::HttpGet(
        server.Url("/f"), DownloadOptions(),
        [&] {
            if (++asked > 3) throw std::runtime_error("stop test failed");
            return false;
        },
        [](const char*, std::size_t) {});
    EXPECT_FALSE(stopThrows.complete);
}

TEST_F(DownloadTest, ClosedPortAndMissingHostGiveEmptyText) {
    server.SetRoute("/f", "data");
    server.SetRefusing(true);
    EXPECT_EQ(DownloadText(nullptr, server.Url("/f"), false), "");
    EXPECT_EQ(DownloadText(nullptr, "", false), "");
    EXPECT_EQ(DownloadText(nullptr, "http:///f", false), "");
    server.SetRefusing(false);
    EXPECT_EQ(DownloadText(nullptr, server.Url("/f"), false), "data");
}

TEST_F(DownloadTest, ZeroByteCutsTheRestOfItsChunk) {
    server.SetRoute("/f", std::string("abc\0def", 7));
    EXPECT_EQ(DownloadText(nullptr, server.Url("/f"), false), "abc");
}

TEST_F(DownloadTest, Utf8PageBecomesCp932AlsoAcrossReadBoundaries) {
    // The 3-byte character straddles the first 1024-byte read.
    const std::string utf8 = std::string(1023, 'a') + "みずほ銀行\r\n円";
    server.SetRoute("/page.html", utf8, "text/html; charset=UTF-8");
    const std::string expected = platform::Utf8ToCp932(std::string(1023, 'a') + "みずほ銀行円");
    EXPECT_EQ(DownloadText(nullptr, server.Url("/page.html"), true), expected);
    // Without conversion the bytes stay as sent.
    EXPECT_EQ(DownloadText(nullptr, server.Url("/page.html"), false),
              std::string(1023, 'a') + "みずほ銀行円");
}

TEST_F(DownloadTest, TerminationKeepsTextReadSoFarWithItsLineBreaks) {
    SetDownloadTimeoutForTesting(5000);
    std::string body;
    for (int i = 0; i < 100; ++i) body += "0123456789\r\n";
    server.SetRoute("/f", body);
    server.SetFault("/f", Fault::StallMidway);
    server.SetStallTime(std::chrono::seconds(10));

    IdleWorker worker;
    auto download = std::async(std::launch::async,
                               [&] { return DownloadText(&worker, server.Url("/f"), false); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    worker.Terminate();
    ASSERT_EQ(download.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_EQ(download.get(), body.substr(0, body.size() / 2));
}

TEST_F(DownloadTest, AlreadyTerminatedThreadReadsNothing) {
    server.SetRoute("/f", "data");
    IdleWorker worker;
    worker.Terminate();
    EXPECT_EQ(DownloadText(&worker, server.Url("/f"), false), "");
}

TEST_F(DownloadTest, ProxyTextFollowsTheSettings) {
    RunningSettings& s = Shared().settings;
    struct Case {
        bool ldf, lpx;
        std::string lpa, lpp;
        platform::ProxyMode mode;
        std::string proxy;
    };
    const Case cases[] = {
        {false, false, "proxy.example", "8080", platform::ProxyMode::Direct, ""},
        {false, true, "proxy.example", "8080", platform::ProxyMode::Named, "proxy.example:8080"},
        {false, true, "proxy.example", "", platform::ProxyMode::Named, "proxy.example:"},
        {true, true, "proxy.example", "8080", platform::ProxyMode::Preconfigured, ""},
    };
    for (const Case& c : cases) {
        s.ldf = c.ldf;
        s.lpx = c.lpx;
        s.setLpa(c.lpa);
        s.setLpp(c.lpp);
        const platform::HttpOptions options = DownloadOptions();
        EXPECT_EQ(options.proxyMode, c.mode) << c.lpa << ":" << c.lpp;
        EXPECT_EQ(options.proxy, c.proxy);
        EXPECT_EQ(options.timeoutMs, 300);
        EXPECT_EQ(options.connectRetries, 5);
        EXPECT_EQ(options.readSize, 1024u);
    }
    s.setLpa("");
    s.setLpp("");
}

// Environment variables for one test.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old, had_ = true;
        if (value.empty())
            unsetenv(name);
        else
            setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_, saved_.c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char* name_;
    std::string saved_;
    bool had_ = false;
};

TEST_F(DownloadTest, ProxyModesReachTheRightServer) {
    LoopbackServer proxy;
    // The target's port is closed: only a proxy can answer for it.
    const std::string target = "http://127.0.0.1:1/kzr/file.txt";
    proxy.SetRoute(target, "via proxy");
    server.SetRoute("/direct", "direct");
    ScopedEnv noProxy("no_proxy", ""), noProxyUpper("NO_PROXY", "");
    ScopedEnv envProxy("http_proxy", "http://" + proxy.hostPort());

    RunningSettings& s = Shared().settings;
    s.lpx = true;
    s.setLpa("127.0.0.1");
    s.setLpp(std::to_string(proxy.port()));
    EXPECT_EQ(DownloadText(nullptr, target, false), "via proxy");

    s.lpx = false;
    s.ldf = true;  // the system's settings: here the environment's proxy
    EXPECT_EQ(DownloadText(nullptr, target, false), "via proxy");

    s.ldf = false;  // direct: the environment's proxy is ignored
    EXPECT_EQ(DownloadText(nullptr, target, false), "");
    EXPECT_EQ(DownloadText(nullptr, server.Url("/direct"), false), "direct");
    EXPECT_EQ(proxy.Requests().size(), 2u);
    s.setLpa("");
    s.setLpp("");
}

// A bare listening socket on loopback that tells whether any client connected to it.
class ListeningSocket {
  public:
    ListeningSocket() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(fd_, 8);
        socklen_t len = sizeof addr;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~ListeningSocket() { close(fd_); }
    int port() const { return port_; }
    bool SomeoneConnected() const {
        const int client = accept(fd_, nullptr, nullptr);
        if (client < 0) return false;
        close(client);
        return true;
    }

  private:
    int fd_ = -1;
    int port_ = 0;
};

TEST_F(DownloadTest, RedirectsAreFollowedOnlyToWebAddresses) {
    testing::TempDir dir;
    testing::WriteFileBytes(dir.path() / "local.txt", "LOCAL-FILE-CONTENT");
    const std::string localFile = "file://" + (dir.path() / "local.txt").string();
    ListeningSocket other;
    const std::string ftp = "ftp://127.0.0.1:" + std::to_string(other.port()) + "/x";
    server.SetRoute("/target", "moved here");
    server.SetRedirect("/web", server.Url("/target"));
    server.SetRedirect("/file", localFile);
    server.SetRedirect("/ftp", ftp);

    EXPECT_EQ(DownloadText(nullptr, server.Url("/web"), false), "moved here");
    EXPECT_EQ(DownloadText(nullptr, server.Url("/file"), false).find("LOCAL-FILE-CONTENT"),
              std::string::npos);
    EXPECT_EQ(DownloadText(nullptr, server.Url("/ftp"), false), "");
    EXPECT_FALSE(other.SomeoneConnected());
    // Other schemes are not asked for directly either.
    EXPECT_EQ(DownloadText(nullptr, localFile, false), "");
    EXPECT_EQ(DownloadText(nullptr, ftp, false), "");
    EXPECT_FALSE(other.SomeoneConnected());
}

TEST_F(DownloadTest, HttpGetHandsOnPiecesOfAtMostReadSize) {
    server.SetRoute("/big", std::string(50000, 'z'));
    platform::HttpOptions options;
    options.readSize = 1024;
    std::size_t total = 0, largest = 0;
    const platform::HttpResult result =
        platform::HttpGet(server.Url("/big"), options, {}, [&](const char*, std::size_t n) {
            total += n;
            largest = std::max(largest, n);
        });
    EXPECT_TRUE(result.opened);
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.contentLength, 50000);
    EXPECT_EQ(total, 50000u);
    EXPECT_LE(largest, 1024u);
}

}  // namespace
}  // namespace tivoran
