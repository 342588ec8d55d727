// HttpGet against replies written byte for byte, as no well-behaved server library writes them:
// repeated, disagreeing and non-numeric Content-Length headers, a Content-Length beside a
// Transfer-Encoding, framing headers that libcurl does not see (blanks before the colon, bare
// CRs, folded lines), and header blocks of interim and redirect replies before the final one.
#include "platform/http.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tivoran::platform {
namespace {

// A loopback listener that answers each request with the raw reply set for its path and then
// closes the connection; an unknown path gets a 404.
class CannedReplies {
  public:
    CannedReplies() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            ADD_FAILURE() << "no loopback listener";
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~CannedReplies() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    CannedReplies(const CannedReplies&) = delete;
    CannedReplies& operator=(const CannedReplies&) = delete;

    void Set(const std::string& path, std::string reply) {
        std::lock_guard l(lock_);
        replies_[path] = std::move(reply);
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    void Serve() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            Answer(client);
            ::close(client);
        }
    }
    void Answer(int client) {
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n <= 0) return;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        const std::size_t start = request.find(' ') + 1;
        const std::string path = request.substr(start, request.find(' ', start) - start);
        std::string reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
        {
            std::lock_guard l(lock_);
            if (const auto it = replies_.find(path); it != replies_.end()) reply = it->second;
        }
        for (std::size_t done = 0; done < reply.size();) {
            const ssize_t n = ::write(client, reply.data() + done, reply.size() - done);
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::map<std::string, std::string> replies_;
    std::thread thread_;
};

struct Fetched {
    HttpResult result;
    std::string body;
};

Fetched Fetch(const std::string& url) {
    HttpOptions options;
    options.timeoutMs = 1000;
    options.totalTimeoutMs = 5000;
    Fetched f;
    f.result =
        HttpGet(url, options, {}, [&](const char* data, std::size_t n) { f.body.append(data, n); });
    return f;
}

const std::string kBody = "0001010203040506";  // 16 bytes
const std::string kHalf = kBody.substr(0, 8);

// A 200 reply with the given header lines (each ending in CR LF) and body.
std::string Reply(const std::string& headers, const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n" + headers + "\r\n" + body;
}

struct Case {
    const char* name;
    std::string reply;
    bool whole;
};

// Each reply in turn: a whole body is handed on and succeeds; any other hands on nothing.
void ExpectEach(const std::vector<Case>& cases) {
    CannedReplies server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Set("/f", c.reply);
        const Fetched f = Fetch(server.Url("/f"));
        EXPECT_EQ(f.result.status, 200);
        EXPECT_EQ(f.result.complete, c.whole);
        EXPECT_EQ(f.result.Succeeded(), c.whole);
        // Nothing of a body whose length is in doubt is handed on.
        EXPECT_EQ(f.body, c.whole ? kBody : "");
    }
}

TEST(HttpContentLength, DisagreeingValuesFailAndAgreeingRepeatsPass) {
    ExpectEach({
        {"one length", Reply("Content-Length: 16\r\n", kBody), true},
        // The whole file announced, then half of it, and half sent: libcurl alone would take the
        // half for the whole body.
        {"whole then half", Reply("Content-Length: 16\r\nContent-Length: 8\r\n", kHalf), false},
        {"half then whole", Reply("Content-Length: 8\r\nContent-Length: 16\r\n", kBody), false},
        {"names in any case", Reply("content-length: 16\r\nCONTENT-LENGTH: 8\r\n", kHalf), false},
        {"a list that disagrees", Reply("Content-Length: 16, 8\r\n", kHalf), false},
        {"a list that disagrees with a header",
         Reply("Content-Length: 8, 8\r\nContent-Length: 16\r\n", kBody), false},
        {"a value that is no number", Reply("Content-Length: 16\r\nContent-Length: x\r\n", kBody),
         false},
        {"identical repeats", Reply("Content-Length: 16\r\nContent-Length: 16\r\n", kBody), true},
        {"an agreeing list", Reply("Content-Length: 16,16 , 016\r\n", kBody), true},
        {"an agreeing list and a header",
         Reply("Content-Length: 16, 16\r\nContent-Length:16\r\n", kBody), true},
        {"disagreeing lengths of an empty body",
         Reply("Content-Length: 4\r\nContent-Length: 0\r\n", ""), false},
        // Only the final reply's headers count.
        {"an interim reply's length",
         "HTTP/1.1 100 Continue\r\nContent-Length: 99\r\n\r\n" +
             Reply("Content-Length: 16\r\n", kBody),
         true},
        {"disagreeing lengths after an interim reply",
         "HTTP/1.1 100 Continue\r\n\r\n" +
             Reply("Content-Length: 16\r\nContent-Length: 8\r\n", kHalf),
         false},
    });
}

// libcurl reads a length as far as its leading digits go (and takes "+"): each of these would
// pass a part of the body, or nothing, for the whole.
TEST(HttpContentLength, AValueThatIsNotDigitsAloneFails) {
    ExpectEach({
        {"blanks around the digits", Reply("Content-Length:  16 \r\n", kBody), true},
        {"tabs around the digits, the name in capitals", Reply("CONTENT-LENGTH:\t16\t\r\n", kBody),
         true},
        {"leading zeros", Reply("Content-Length: 0016\r\n", kBody), true},
        {"half, a blank and a letter", Reply("Content-Length: 8 x\r\n", kBody), false},
        {"half with a plus sign", Reply("Content-Length: +8\r\n", kBody), false},
        {"hexadecimal", Reply("Content-Length: 0x10\r\n", kBody), false},
        {"two numbers", Reply("Content-Length: 8 16\r\n", kBody), false},
        {"an element of a list", Reply("Content-Length: 16, 16x\r\n", kBody), false},
        {"an empty value", Reply("Content-Length:\r\n", kBody), false},
        {"blanks alone", Reply("Content-Length: \t \r\n", kBody), false},
        {"commas alone", Reply("Content-Length: , \r\n", kBody), false},
        {"negative", Reply("Content-Length: -1\r\n", kBody), false},
        // 2^64 + 16: a count that wrapped round would read 16.
        {"too large for any count", Reply("Content-Length: 18446744073709551632\r\n", kBody),
         false},
        {"too large beside its wrapped value",
         Reply("Content-Length: 16\r\nContent-Length: 18446744073709551632\r\n", kBody), false},
        // A folded line continues the value for a reader that unfolds it: "16 8".
        {"a value folded onto the next line", Reply("Content-Length: 16\r\n 8\r\n", kBody), false},
    });
}

// Chunks of the given sizes out of kBody, and the last chunk.
std::string Chunked(std::initializer_list<std::size_t> sizes) {
    std::string body;
    std::size_t at = 0;
    for (std::size_t size : sizes) {
        char hex[20];
        std::snprintf(hex, sizeof hex, "%zx\r\n", size);
        body += hex + kBody.substr(at, size) + "\r\n";
        at += size;
    }
    return body + "0\r\n\r\n";
}

TEST(HttpContentLength, BesideATransferEncodingFails) {
    ExpectEach({
        {"chunked alone", Reply("Transfer-Encoding: chunked\r\n", Chunked({10, 6})), true},
        // The whole file announced, a properly ended chunked body of half of it: libcurl follows
        // the chunks and reports no length, so half would pass for the whole.
        {"the whole length, half of it chunked",
         Reply("Content-Length: 16\r\nTransfer-Encoding: chunked\r\n", Chunked({8})), false},
        {"the encoding first, all of it chunked",
         Reply("Transfer-Encoding: chunked\r\nContent-Length: 16\r\n", Chunked({10, 6})), false},
        {"names in any case",
         Reply("transfer-ENCODING: chunked\r\nCONTENT-length: 8\r\n", Chunked({8})), false},
        {"any encoding", Reply("Content-Length: 16\r\nTransfer-Encoding: identity\r\n", kBody),
         false},
        {"an empty chunked body",
         Reply("Content-Length: 16\r\nTransfer-Encoding: chunked\r\n", Chunked({})), false},
        // Only the final reply's headers count.
        {"an interim reply's encoding",
         "HTTP/1.1 100 Continue\r\nTransfer-Encoding: chunked\r\n\r\n" +
             Reply("Content-Length: 16\r\n", kBody),
         true},
        {"both after an interim reply",
         "HTTP/1.1 100 Continue\r\n\r\n" +
             Reply("Content-Length: 16\r\nTransfer-Encoding: chunked\r\n", Chunked({8})),
         false},
    });
}

// Framing headers that libcurl does not see but another reader may (a proxy strips blanks before
// the colon; a bare CR may end a line): libcurl would read the chunk framing itself as the body,
// or the length of a header it ignores would be another reader's end of the body.
TEST(HttpContentLength, AFramingHeaderLibcurlMayNotSeeFails) {
    const std::string chunks = Chunked({16});
    const std::string length = "Content-Length: " + std::to_string(chunks.size());
    ExpectEach({
        {"the names inside another header's value",
         Reply("X-Note: Transfer-Encoding : chunked, Content-Length : 8\r\n"
               "Content-Length: 16\r\n",
               kBody),
         true},
        {"names that merely end in them",
         Reply("X-Transfer-Encoding: chunked\r\nX-Content-Length: 8\r\nContent-Length: 16\r\n",
               kBody),
         true},
        {"an encoding with a blank before its colon",
         Reply(length + "\r\nTransfer-Encoding : chunked\r\n", chunks), false},
        {"an encoding with a tab before its colon, in capitals",
         Reply(length + "\r\nTRANSFER-ENCODING\t: chunked\r\n", chunks), false},
        {"the same without a length", Reply("Transfer-Encoding : chunked\r\n", chunks), false},
        {"an encoding on a folded line",
         Reply(length + "\r\n Transfer-Encoding: chunked\r\n", chunks), false},
        {"a length with a blank before its colon", Reply("Content-Length : 8\r\n", kBody), false},
        {"an encoding after a bare CR in another header",
         Reply(length + "\r\nX-Note: a\rTransfer-Encoding: chunked\r\n", chunks), false},
        {"an encoding after a bare CR in the length",
         Reply(length + "\rTransfer-Encoding: chunked\r\n", chunks), false},
        {"a length after a bare CR", Reply("X-Note: a\rContent-Length: 8\r\n", kBody), false},
        // libcurl ends the headers at a line that begins with a CR and drops the rest of it.
        {"an encoding after a CR that begins a line",
         Reply("Content-Length: 16\r\n\rTransfer-Encoding: chunked\r\n", kBody), false},
        {"a line that begins with a CR before the length",
         Reply("\rTransfer-Encoding: chunked\r\nContent-Length: 16\r\n", kBody), false},
        {"lines that end in a LF alone", Reply("Content-Length: 16\nX-Note: a\n", kBody), true},
        {"a folded line of another header",
         Reply("X-Note: a\r\n b\r\nContent-Length: 16\r\n", kBody), true},
    });
}

TEST(HttpContentLength, OnlyTheFinalReplyAfterRedirectsCounts) {
    CannedReplies server;
    const std::string moved = "HTTP/1.1 302 Found\r\nLocation: " + server.Url("/final") +
                              "\r\nContent-Length: 3\r\nContent-Length: 2\r\n\r\nab";
    server.Set("/moved", moved);
    server.Set("/final", Reply("Content-Length: 16\r\n", kBody));
    Fetched f = Fetch(server.Url("/moved"));
    EXPECT_TRUE(f.result.Succeeded());
    EXPECT_EQ(f.body, kBody);

    // A clean redirect does not vouch for a final reply that disagrees.
    server.Set("/moved", "HTTP/1.1 302 Found\r\nLocation: " + server.Url("/final") +
                             "\r\nContent-Length: 0\r\n\r\n");
    server.Set("/final", Reply("Content-Length: 16\r\nContent-Length: 8\r\n", kHalf));
    f = Fetch(server.Url("/moved"));
    EXPECT_FALSE(f.result.complete);
    EXPECT_EQ(f.body, "");
}

}  // namespace
}  // namespace tivoran::platform
