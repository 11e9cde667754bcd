// An in-process HTTP/1.1 server on 127.0.0.1 for tests of every outside service
// (EVE SSO, ESI, the static-data site): scripted replies per method and path,
// a log of every request, and the misbehaviours real peers show (slow or hung
// replies, a dropped connection, a body without length, a short body).
//
//     HttpFake fake;
//     fake.reply("POST", "/v2/oauth/token", FakeReply::json(200, R"({"access_token":"..."})"));
//     setenv("VANTREL_SSO_BASE", fake.base_url().c_str(), 1);
//     ...
//     EXPECT_EQ(fake.count("POST", "/v2/oauth/token"), 1u);
//
// Every member may be called from any thread while the server runs. The server
// stops in stop() or the destructor, which also ends hung and delayed replies.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace vantrel::test {

struct FakeRequest {
    std::string method;
    std::string target;   // as sent: path and query
    std::string path;     // the target before "?"
    std::string query;    // the target after "?", empty when none
    std::vector<std::pair<std::string, std::string>> headers;   // in the order sent
    std::string body;

    // The first header of that name (ASCII case ignored), or empty.
    std::string header(std::string_view name) const;
    bool has_header(std::string_view name) const;
};

struct FakeReply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // Misbehaviour, in the order the server applies it:
    std::chrono::milliseconds delay{0};    // wait this long before answering
    bool hang = false;                     // never answer; the client must give up
    bool close_without_reply = false;      // drop the connection without a byte
    bool omit_content_length = false;      // no length: the body ends when the connection closes
    std::optional<std::size_t> send_only;  // announce the whole body, send this many bytes, close
    bool stall_after_partial = false;      // with send_only: hang instead of closing

    static FakeReply json(int status, std::string body);
    static FakeReply text(int status, std::string body);
    FakeReply& with_header(std::string name, std::string value);
};

using FakeHandler = std::function<FakeReply(const FakeRequest&)>;

class HttpFake {
public:
    HttpFake();     // listening on 127.0.0.1 at a free port, serving at once
    ~HttpFake();
    HttpFake(const HttpFake&) = delete;
    HttpFake& operator=(const HttpFake&) = delete;

    std::uint16_t port() const { return port_; }
    std::string base_url() const;   // "http://127.0.0.1:PORT"

    // Routes match the method and the path exactly; a new route replaces an old one.
    void on(std::string method, std::string path, FakeHandler handler);
    void reply(std::string method, std::string path, FakeReply reply);
    // One reply per request in order; the last one is repeated once the list is used up.
    void reply_sequence(std::string method, std::string path, std::vector<FakeReply> replies);
    // Answers requests no route matches (404 "no route" when not set).
    void set_fallback(FakeHandler handler);
    // A black hole: every request no route matches is read and never answered.
    void answer_nothing();

    std::vector<FakeRequest> requests() const;
    std::vector<FakeRequest> requests_to(std::string_view method, std::string_view path) const;
    std::size_t count(std::string_view method, std::string_view path) const;
    void clear_log();

    // Stops listening, ends every connection and joins the threads. Idempotent.
    void stop();

private:
    void accept_loop();
    void serve(int fd);
    FakeReply answer(const FakeRequest& req);
    bool wait_or_stop(std::chrono::milliseconds d);
    bool hang_until_closed(int fd);

    int listen_fd_ = -1;
    int wake_fd_ = -1;   // an eventfd: readable once stop() was called
    std::uint16_t port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable stop_cv_;
    bool stopping_ = false;
    std::map<std::pair<std::string, std::string>, FakeHandler> routes_;
    FakeHandler fallback_;
    std::vector<FakeRequest> log_;
    std::list<std::pair<int, std::thread>> connections_;

    std::thread acceptor_;
};

}  // namespace vantrel::test
