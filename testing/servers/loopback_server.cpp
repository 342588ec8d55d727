#include "testing/servers/loopback_server.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace tivoran::testing {
namespace {

constexpr const char* kLoopback = "127.0.0.1";
// A stall never outlives a test run by much, even when nobody stops the server.
constexpr long long kLongestStallMs = 60'000;

const char* kErrorPage =
    "<HTML><HEAD><TITLE>500 Internal Server Error</TITLE></HEAD>\r\n"
    "<BODY><H1>Internal Server Error</H1>\r\n"
    "The server encountered an internal error.</BODY></HTML>\r\n";
const char* kNotFoundPage =
    "<HTML><HEAD><TITLE>404 Not Found</TITLE></HEAD>\r\n"
    "<BODY><H1>Not Found</H1></BODY></HTML>\r\n";

// Cuts the target at its first '?', so "/a?x=1" gives "/a"; a target without '?' comes back whole.
std::string PathOf(const std::string& target) {
    return target.substr(0, target.find('?'));
}

// A body provider that sends `sent` bytes of `body`, announces `declared` bytes and then breaks
// the connection off (returning false makes the server close it).
void SetBrokenBody(httplib::Response& res, std::string body, std::size_t sent, std::size_t declared,
                   const std::string& contentType) {
    // The provider can be called after this function returns, so it owns the body through a shared
    // pointer.
    auto shared = std::make_shared<std::string>(std::move(body));
    // sent is clipped to the body size. Example: CutShort on a 10-byte body sends bytes 0 to 4 and
    // announces 10.
    sent = std::min(sent, shared->size());
    // The announced length is at least 1, so even an empty body leaves the client waiting for a
    // byte that never comes.
    res.set_content_provider(
        std::max<std::size_t>(declared, 1), contentType,
        [shared, sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            // One write covers everything up to sent; the next call starts at sent and returns
            // false, and with sent 0 (Refuse) that happens on the very first call.
            if (offset < sent) return sink.write(shared->data() + offset, sent - offset);
            return false;
        });
}

// A provider that sends all of `body` at once and ends it, for a reply without a length.
httplib::ContentProviderWithoutLength SendAll(std::string body) {
    auto shared = std::make_shared<std::string>(std::move(body));
    // Two calls in all: the first writes the rest of the body from offset, the next finds offset
    // at the end and ends the reply.
    return [shared](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= shared->size()) {
            sink.done();
            return true;
        }
        return sink.write(shared->data() + offset, shared->size() - offset);
    };
}

}  // namespace

std::string LoggedRequest::Header(const std::string& name) const {
    // The name is matched without regard to case, and the first match in the multimap's order
    // wins; an absent header and an empty one both give an empty string.
    for (const auto& [key, value] : headers) {
        if (std::equal(key.begin(), key.end(), name.begin(), name.end(),
                       [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
            return value;
    }
    return {};
}

// Port 0 lets the system choose; Start records the chosen port so that later restarts reuse it.
LoopbackServer::LoopbackServer() {
    Start(0);
}

LoopbackServer::~LoopbackServer() {
    Stop();
}

std::string LoopbackServer::hostPort() const {
    return std::string(kLoopback) + ":" + std::to_string(port_);
}

std::string LoopbackServer::Url(const std::string& pathAndQuery) const {
    return "http://" + hostPort() + pathAndQuery;
}

void LoopbackServer::SetRoute(const std::string& route, std::string body, std::string contentType) {
    std::lock_guard l(lock_);
    // Any fault already set on the route is kept, but status goes back to 200 and a redirect is
    // dropped, so SetRoute undoes SetStatus and SetRedirect.
    Route& r = routes_[route];
    r.body = std::move(body);
    r.contentType = std::move(contentType);
    r.status = 200;
    r.location.clear();
}

void LoopbackServer::SetRedirect(const std::string& route, std::string location, int status) {
    std::lock_guard l(lock_);
    // The body and content type stay as they were; operator[] makes an empty route when none
    // exists yet.
    Route& r = routes_[route];
    r.status = status;
    r.location = std::move(location);
}

void LoopbackServer::SetStatus(const std::string& route, int status) {
    std::lock_guard l(lock_);
    routes_[route].status = status;
}

void LoopbackServer::RemoveRoute(const std::string& route) {
    std::lock_guard l(lock_);
    routes_.erase(route);
}

void LoopbackServer::SetFault(const std::string& route, Fault fault) {
    std::lock_guard l(lock_);
    routes_[route].fault = fault;
}

void LoopbackServer::SetServerFault(Fault fault) {
    // The port is closed or reopened before the lock is taken. Refuse is stored as None because a
    // closed port needs no per-request fault, and any other fault also reopens the port.
    SetRefusing(fault == Fault::Refuse);
    std::lock_guard l(lock_);
    serverFault_ = fault == Fault::Refuse ? Fault::None : fault;
}

void LoopbackServer::SetRefusing(bool refusing) {
    // Each branch acts only on a change of state, so repeated calls with the same value do nothing
    // more.
    if (refusing && server_) {
        Stop();
    } else if (!refusing && !server_) {
        // Reopens on the port chosen at construction, so addresses handed out earlier still reach
        // this server.
        Start(port_);
    }
}

std::vector<LoggedRequest> LoopbackServer::Requests() const {
    std::lock_guard l(lock_);
    return log_;
}

int LoopbackServer::RequestCount(const std::string& path) const {
    std::lock_guard l(lock_);
    // The query-less path is compared, so "/a?x=1" and "/a?x=2" both count for "/a".
    return static_cast<int>(std::count_if(log_.begin(), log_.end(),
                                          [&](const LoggedRequest& r) { return r.path == path; }));
}

void LoopbackServer::ClearRequests() {
    std::lock_guard l(lock_);
    log_.clear();
}

void LoopbackServer::Start(int port) {
    {
        std::lock_guard l(stallLock_);
        // Cleared so that stall waits last their full time again after a restart that follows a
        // refusal.
        stopping_ = false;
    }
    server_ = std::make_unique<httplib::Server>();
    // Short keep-alive so that stopping never waits long for an idle client connection.
    server_->set_keep_alive_timeout(1);
    // Every GET goes to Answer; the routing happens there, not in httplib.
    server_->Get(".*",
                 [this](const httplib::Request& req, httplib::Response& res) { Answer(req, res); });
    bool bound = false;
    if (port == 0) {
        port_ = server_->bind_to_any_port(kLoopback);
        bound = port_ > 0;
    } else {
        // The old socket may linger for a moment after a refusal period.
        for (int attempt = 0; attempt < 50 && !bound; ++attempt) {
            bound = server_->bind_to_port(kLoopback, port);
            if (!bound) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (!bound) throw std::runtime_error("loopback server: cannot bind a port");
    httplib::Server* server = server_.get();
    // The thread gets the raw pointer, which stays valid because Stop joins the thread before
    // resetting server_.
    listener_ = std::thread([server] { server->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LoopbackServer::Stop() {
    if (!server_) return;
    {
        std::lock_guard l(stallLock_);
        // stopping_ is set and stalled handlers are woken before stop(), so the join does not wait
        // out a stall of up to 60 s.
        stopping_ = true;
    }
    stallWake_.notify_all();
    server_->stop();
    if (listener_.joinable()) listener_.join();
    // A null server_ marks the port as closed for SetRefusing and makes a second Stop return at
    // once.
    server_.reset();
}

bool LoopbackServer::StallWait() {
    return StallWait(stallMs_.load());
}

bool LoopbackServer::StallWait(long long ms) {
    // Capped at kLongestStallMs. The predicate form returns true when stopping_ ended the wait,
    // and that is reported as false.
    const auto wait = std::chrono::milliseconds(std::min(ms, kLongestStallMs));
    std::unique_lock l(stallLock_);
    return !stallWake_.wait_for(l, wait, [this] { return stopping_; });
}

void LoopbackServer::Answer(const httplib::Request& req, httplib::Response& res) {
    LoggedRequest entry;
    entry.method = req.method;
    entry.target = req.target;
    entry.path = PathOf(req.target);
    for (const auto& [key, value] : req.headers) entry.headers.emplace(key, value);

    // The route is copied under the lock so that a later SetRoute cannot change a reply already in
    // progress.
    Route route;
    bool found = false;
    Fault fault;
    {
        std::lock_guard l(lock_);
        log_.push_back(entry);
        // The exact target with its query is tried before the bare path: "/r?a=1" matches a route
        // "/r?a=1" if there is one, else "/r".
        auto it = routes_.find(req.target);
        if (it == routes_.end()) it = routes_.find(entry.path);
        if (it != routes_.end()) {
            route = it->second;
            found = true;
        }
        // A server-wide fault overrides the route's own; for an unknown route the route's fault is
        // the default None.
        fault = serverFault_ != Fault::None ? serverFault_ : route.fault;
    }

    // The stall comes before the 404 check, so a server-wide Stall delays unknown routes too; if
    // the server stops meanwhile, the reply is a bare 503.
    if (fault == Fault::Stall && !StallWait()) {
        res.status = 503;
        return;
    }
    if (!found) {
        res.status = 404;
        res.set_content(kNotFoundPage, "text/html");
        return;
    }
    switch (fault) {
        case Fault::ErrorPage:
            res.status = 500;
            res.set_content(kErrorPage, "text/html");
            return;
        case Fault::Refuse:
            // Announces the full length and sends nothing.
            SetBrokenBody(res, route.body, 0, route.body.size(), route.contentType);
            return;
        case Fault::CutShort:
            SetBrokenBody(res, route.body, route.body.size() / 2, route.body.size(),
                          route.contentType);
            return;
        case Fault::WrongLength:
            // Example: a 100-byte body with the default overstatement announces 164 bytes and
            // closes after 100.
            SetBrokenBody(res, route.body, route.body.size(),
                          route.body.size() + overstatement_.load(), route.contentType);
            return;
        case Fault::StallMidway: {
            auto body = std::make_shared<std::string>(route.body);
            const std::size_t half = body->size() / 2;
            res.set_content_provider(
                body->size(), route.contentType,
                [this, body, half](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    // Writes up to half at first; called again at half, it stalls and then sends
                    // the rest, or closes the connection when a stop cut the stall short.
                    if (offset < half) return sink.write(body->data() + offset, half - offset);
                    if (!StallWait()) return false;
                    return sink.write(body->data() + offset, body->size() - offset);
                });
            return;
        }
        case Fault::Chunked: {
            auto body = std::make_shared<std::string>(route.body);
            res.status = route.status;
            res.set_chunked_content_provider(
                route.contentType, [body](std::size_t offset, httplib::DataSink& sink) {
                    if (offset >= body->size()) {
                        sink.done();
                        return true;
                    }
                    // At most 64 KiB per chunk: a 150 KiB body goes out as 64, 64 and 22 KiB, then
                    // a final call ends it.
                    return sink.write(body->data() + offset,
                                      std::min<std::size_t>(64 * 1024, body->size() - offset));
                });
            return;
        }
        case Fault::Trickle: {
            auto body = std::make_shared<std::string>(route.body);
            res.status = route.status;
            res.set_content_provider(
                body->size(), route.contentType,
                [this, body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    // Each call waits one trickle interval and writes one byte, so a 1,000-byte
                    // body at the default 200 ms takes over three minutes; a stop closes the
                    // connection.
                    if (!StallWait(trickleMs_.load())) return false;
                    return sink.write(body->data() + offset, 1);
                });
            return;
        }
        case Fault::TwoLengths:
            res.status = route.status;
            // This header announces the full length, while the body set below is only the first
            // half.
            res.set_header("Content-Length", std::to_string(route.body.size()));
            res.set_content(route.body.substr(0, route.body.size() / 2), route.contentType);
            return;
        case Fault::ChunkedLength:
            res.status = route.status;
            // The full length stands beside chunked encoding whose chunks carry only the first
            // half of the body.
            res.set_header("Content-Length", std::to_string(route.body.size()));
            res.set_chunked_content_provider(route.contentType,
                                             SendAll(route.body.substr(0, route.body.size() / 2)));
            return;
        case Fault::BadLength:
            res.status = route.status;
            // Example: a 17-byte body gets the header value "8 x".
            res.set_header("Content-Length", std::to_string(route.body.size() / 2) + " x");
            // Without a length of its own the server sends the body and closes the connection.
            res.set_content_provider(route.contentType, SendAll(route.body));
            return;
        case Fault::None:
        // Stall falls through here, so after its wait the route is answered as with None.
        case Fault::Stall:
            break;
    }
    // A route with a location answers as a redirect with its status, whatever its body.
    if (!route.location.empty()) {
        res.set_redirect(route.location, route.status);
        return;
    }
    res.status = route.status;
    res.set_content(route.body, route.contentType);
}

}  // namespace tivoran::testing
