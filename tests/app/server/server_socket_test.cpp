// The server's connection handling over real sockets: blocking work leaves the
// I/O thread free, failures stay inside their request, and stop() ends serving.
#include "app/pagekit/ui_routes.hpp"
#include "app/server/router.hpp"
#include "app/server/routes.hpp"
#include "app/server/runtime.hpp"
#include "app/server/server.hpp"
#include "core/esi/esi_client.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/interface_probes.hpp"
#include "tests/support/loopback_http.hpp"
#include "tests/support/owned_threads.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;

class ServedRouter : public ::testing::Test {
protected:
    void SetUp() override {
        port_ = test::free_loopback_port();
        ASSERT_NE(port_, 0);
        ::setenv("VANTREL_PORT", std::to_string(port_).c_str(), 1);
        host_ = "127.0.0.1:" + std::to_string(port_);
    }
    void TearDown() override {
        runtime_.stop();
        if (server_.joinable()) server_.join();
    }

    void serve(Router router) {
        router_ = std::move(router);
        std::promise<void> listening;
        auto ready = listening.get_future();
        server_ = std::thread([&] {
            auto served = serve_router(runtime_, port_, router_, [&] { listening.set_value(); });
            if (!served) listening.set_value();
        });
        ASSERT_EQ(ready.wait_for(10s), std::future_status::ready);
    }

    std::optional<test::RawResponse> get(std::string_view target) {
        return test::raw_exchange(port_, test::request_text("GET", target, host_, {"x-vantrel-token: " + session_token()}));
    }

    // One I/O thread: anything blocking it would stall every other request.
    Runtime runtime_{1, 2};
    Router router_;
    std::thread server_;
    std::uint16_t port_ = 0;
    std::string host_;
};

TEST_F(ServedRouter, BlockingWorkDoesNotHoldTheIoThread) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    Router router;
    router.get("/slow", [released](Request, const ServerState&) -> Reply {
        return Reply::blocking([released] {
            if (released.wait_for(10s) != std::future_status::ready) return plain_text(500, "never released");
            return plain_text(200, "slow done");
        });
    });
    router.get("/fast", [](Request, const ServerState&) -> Reply { return plain_text(200, "fast"); });
    serve(std::move(router));

    auto slow = std::async(std::launch::async, [&] { return get("/slow"); });
    // The slow request is parked on the pool; the one I/O thread must still answer.
    auto fast = get("/fast");
    ASSERT_TRUE(fast);
    EXPECT_EQ(fast->body, "fast");
    release.set_value();
    auto slow_answer = slow.get();
    ASSERT_TRUE(slow_answer);
    EXPECT_EQ(slow_answer->status, 200);
    EXPECT_EQ(slow_answer->body, "slow done");
    EXPECT_EQ(slow_answer->header("x-frame-options"), "DENY") << "blocking answers get the headers too";
}

// ESI that takes every connection and never answers holds each page load for as
// long as its reads take; the shell's own routes must not queue behind them.
TEST_F(ServedRouter, InterfaceRoutesAnswerWhilePageLoadsWaitOnABlackHoledEsi) {
    // Declared before the fake, so that a failed assertion ends ESI's silence first.
    std::vector<std::future<std::optional<test::RawResponse>>> pages;
    test::HttpFake esi;
    esi.answer_nothing();
    test::EsiTestEnv env(esi.base_url());
    // Gone first: the background renders the probes start read this ESI and home.
    struct RendersJoined {
        test::HttpFake& esi;
        ~RendersJoined() {
            esi.stop();
            test::join_owned_threads_now();
        }
    } renders_joined{esi};
    Router router;
    router.get("/market", [](Request, const ServerState&) -> Reply {
        return Reply::blocking([] {
            auto client = core::esi_client();
            if (!client) return plain_text(500, "no client");
            auto prices = core::esi_fetch(*client, "/markets/prices");
            return plain_text(prices ? 200 : 503, "market");
        });
    });
    add_health_route(router);
    add_ui_routes(router);
    serve(std::move(router));

    constexpr int kPageLoads = 48;
    for (int i = 0; i < kPageLoads; ++i)
        pages.push_back(std::async(std::launch::async, [this] {
            return test::raw_exchange(port_, test::request_text("GET", "/market", host_,
                                                                {"x-vantrel-token: " + session_token()}),
                                      60s);
        }));
    // Both threads of the page pool are inside ESI; the other loads queue behind them.
    for (auto until = std::chrono::steady_clock::now() + 10s;
         esi.requests().size() < 2 && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(esi.requests().size(), 2u);

    const std::vector<std::string> auth = {"x-vantrel-token: " + session_token(), "Origin: http://" + host_};
    for (const auto& probe : test::interface_probes()) {
        std::vector<std::string> headers = auth;
        if (!probe.body.empty()) headers.push_back("Content-Type: application/json");
        auto r = test::raw_exchange(port_, test::request_text(probe.method, probe.target, host_, headers, probe.body));
        ASSERT_TRUE(r) << probe.target << " waited behind the page loads";
        EXPECT_EQ(r->status, probe.status) << probe.target;
    }
    for (auto& page : pages)
        EXPECT_EQ(page.wait_for(0s), std::future_status::timeout) << "every page load still waits on ESI";
    EXPECT_EQ(esi.requests().size(), 2u);

    esi.stop();   // ESI comes back refusing: every load ends with its failure
    for (auto& page : pages) {
        auto r = page.get();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 503);
    }
}

TEST_F(ServedRouter, AFailingHandlerAnswers500AndTheServerCarriesOn) {
    Router router;
    router.get("/throws", [](Request, const ServerState&) -> Reply { throw std::runtime_error("inline"); });
    router.get("/throws-later", [](Request, const ServerState&) -> Reply {
        return Reply::blocking([]() -> Response { throw std::logic_error("on the pool"); });
    });
    router.get("/fine", [](Request, const ServerState&) -> Reply { return plain_text(200, "fine"); });
    serve(std::move(router));

    for (auto target : {"/throws", "/throws-later", "/throws", "/fine"}) {
        auto r = get(target);
        ASSERT_TRUE(r) << target;
        EXPECT_EQ(r->status, std::string_view(target) == "/fine" ? 200 : 500) << target;
    }
}

TEST_F(ServedRouter, MalformedAndOversizedRequestsAreTurnedAway) {
    Router router;
    router.post("/echo", [](Request r, const ServerState&) -> Reply { return plain_text(200, std::to_string(r.body.size())); });
    serve(std::move(router));

    auto garbage = test::raw_exchange(port_, "NOT HTTP AT ALL\r\n\r\n");
    ASSERT_TRUE(garbage);
    EXPECT_EQ(garbage->status, 400);

    auto huge = test::raw_exchange(port_, "POST /echo HTTP/1.1\r\nHost: " + host_ + "\r\nx-vantrel-token: " +
                                              session_token() + "\r\nSec-Fetch-Site: same-origin\r\n" +
                                              "Content-Length: 3000000\r\n\r\n");
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->status, 413);

    const std::string body(2'097'152, 'x');
    auto limit = test::raw_exchange(port_, test::request_text("POST", "/echo", host_,
                                                              {"x-vantrel-token: " + session_token(),
                                                               "Sec-Fetch-Site: same-origin"},
                                                              body));
    ASSERT_TRUE(limit);
    EXPECT_EQ(limit->status, 200);
    EXPECT_EQ(limit->body, "2097152");
}

// Every descriptor of this process bound to the port on 127.0.0.1 (the listener and
// the server's end of each connection), each with whether it is closed on exec.
std::vector<std::pair<int, bool>> sockets_on_port(std::uint16_t port) {
    std::vector<std::pair<int, bool>> found;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return found;
    while (dirent* entry = ::readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9' || fd == ::dirfd(dir)) continue;
        sockaddr_in local{};
        socklen_t size = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0 || local.sin_family != AF_INET) continue;
        if (ntohs(local.sin_port) != port || local.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) continue;
        const int flags = ::fcntl(fd, F_GETFD);
        found.emplace_back(fd, flags >= 0 && (flags & FD_CLOEXEC) != 0);
    }
    ::closedir(dir);
    return found;
}

// The process opens the user's browser; a child that inherited the listener would
// keep the port taken (and take connections nobody answers) after Vantrel exits.
TEST_F(ServedRouter, ItsSocketsAreNotInheritedByChildProcesses) {
    Router router;
    const std::uint16_t port = port_;
    router.get("/fds", [port](Request, const ServerState&) -> Reply {
        // Runs while this request's connection is open, so its socket is counted too.
        std::string listing;
        for (const auto& [fd, cloexec] : sockets_on_port(port))
            listing += std::to_string(fd) + (cloexec ? " cloexec\n" : " inherited\n");
        return plain_text(200, listing);
    });
    serve(std::move(router));

    auto r = get("/fds");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    size_t count = 0;
    for (size_t at = r->body.find('\n'); at != std::string::npos; at = r->body.find('\n', at + 1)) ++count;
    EXPECT_GE(count, 2u) << "the listener and the connection: " << r->body;
    EXPECT_EQ(r->body.find("inherited"), std::string::npos) << r->body;
}

TEST(ServeRouter, ATakenPortIsTheBindError) {
    Runtime first{1, 1}, second{1, 1};
    Router router;
    const std::uint16_t port = test::free_loopback_port();
    std::promise<void> listening;
    std::thread holder([&] { (void)serve_router(first, port, router, [&] { listening.set_value(); }); });
    listening.get_future().wait();
    bool called = false;
    auto again = serve_router(second, port, router, [&] { called = true; });
    first.stop();
    holder.join();
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().text, "Address already in use");
    EXPECT_FALSE(called) << "nothing that claims the port may run after a failed bind";
}

}  // namespace
}  // namespace vantrel::app
