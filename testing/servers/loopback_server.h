// A small HTTP server on 127.0.0.1 for tests and the demo: named routes to byte bodies, each of
// which can be told to misbehave, and a log of every request it answered. Listens on a free port
// chosen by the system; the port stays the same across SetRefusing(true/false).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace tivoran::testing {

enum class Fault {
    None,
    // The whole server stops listening (a refused connection), see SetRefusing. As a route fault:
    // the connection is closed right after the status line and headers, before any body byte.
    Refuse,
    // Waits StallTime before answering; cut short when the server stops.
    Stall,
    // 500 with an HTML error page instead of the body.
    ErrorPage,
    // Sends the right Content-Length but only the first half of the body, then closes.
    CutShort,
    // Sends a Content-Length larger than the body (by LengthOverstatement), the whole body, then
    // closes.
    WrongLength,
    // Sends the first half of the body at once, waits StallTime, then sends the rest.
    StallMidway,
    // Sends the body in chunked encoding, without a Content-Length.
    Chunked,
    // Sends the body one byte at a time, one every TrickleInterval: never idle for long, never
    // done.
    Trickle,
    // Sends two Content-Length headers, the body's length and then half of it, and only the
    // first half of the body: a client that believes the last one takes half for the whole.
    TwoLengths,
    // Sends the body's length as Content-Length beside chunked encoding, and a properly ended
    // chunked body of its first half: a client that follows the encoding alone takes half for
    // the whole.
    ChunkedLength,
    // Sends the whole body under one Content-Length that is no number: half the body's length,
    // a blank and a letter ("8 x"). A client that reads the leading digits takes half for the
    // whole.
    BadLength,
};

struct LoggedRequest {
    std::string method;
    std::string path;    // without the query
    std::string target;  // as sent: path and query (or a whole URL, when asked as a proxy)
    std::multimap<std::string, std::string> headers;
    std::string Header(const std::string& name) const;
};

struct Route {
    std::string body;
    std::string contentType = "text/plain";
    int status = 200;
    std::string location;  // a redirect target when status is 3xx
    Fault fault = Fault::None;
};

class LoopbackServer {
  public:
    LoopbackServer();  // listening when it returns
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    // "127.0.0.1:port", the form a host setting takes.
    std::string hostPort() const;
    // "http://127.0.0.1:port" + pathAndQuery.
    std::string Url(const std::string& pathAndQuery) const;

    // A route is a path, or a path with "?" and the exact query it answers (tried first).
    void SetRoute(const std::string& route, std::string body,
                  std::string contentType = "text/plain");
    void SetRedirect(const std::string& route, std::string location, int status = 302);
    // Answers an existing route with `status` and its own body (a 404 whose text starts with a
    // digit, say), until the next SetRoute of it.
    void SetStatus(const std::string& route, int status);
    void RemoveRoute(const std::string& route);
    void SetFault(const std::string& route, Fault fault);
    // A fault for every route at once (None: each route's own fault again). Refuse closes the
    // listening port, anything else reopens it.
    void SetServerFault(Fault fault);
    // Closes (true) or reopens (false) the listening port.
    void SetRefusing(bool refusing);
    void SetStallTime(std::chrono::milliseconds stall) { stallMs_ = stall.count(); }
    void SetTrickleInterval(std::chrono::milliseconds interval) { trickleMs_ = interval.count(); }
    // How many bytes WrongLength announces beyond the body (64 unless set).
    void SetLengthOverstatement(std::size_t bytes) { overstatement_ = bytes; }

    // Every request answered, oldest first.
    std::vector<LoggedRequest> Requests() const;
    // Requests whose path (without query) is `path`.
    int RequestCount(const std::string& path) const;
    void ClearRequests();

  private:
    void Start(int port);
    void Stop();
    void Answer(const httplib::Request& req, httplib::Response& res);
    // Waits StallTime (or `ms`); false when the server stopped meanwhile.
    bool StallWait();
    bool StallWait(long long ms);

    mutable std::mutex lock_;
    std::map<std::string, Route> routes_;
    std::vector<LoggedRequest> log_;
    Fault serverFault_ = Fault::None;
    std::atomic<long long> stallMs_{3000};
    std::atomic<long long> trickleMs_{200};
    std::atomic<std::size_t> overstatement_{64};

    // Stall waits end early at stop.
    std::mutex stallLock_;
    std::condition_variable stallWake_;
    bool stopping_ = false;

    std::unique_ptr<httplib::Server> server_;
    std::thread listener_;
    int port_ = 0;
};

}  // namespace tivoran::testing
