// The server's connection handling over real sockets: blocking work leaves the
// I/O thread free, failures stay inside their request, and stop() ends serving.
#include "app/router.hpp"
#include "app/runtime.hpp"
#include "app/server.hpp"
#include "tests/support/loopback_http.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;

// Serves a test's router on a real loopback port from a thread of its own. A test fills a Router,
// hands it to serve(), which returns once the server listens, and then sends requests with get()
// or raw_exchange. TearDown ends the serving.
class ServedRouter : public ::testing::Test {
protected:
    void SetUp() override {
        // The same port goes into VANTREL_PORT and host_, so dashboard_port(), which reads the
        // variable at each call, agrees with the Host header the requests carry.
        port_ = test::free_loopback_port();
        ASSERT_NE(port_, 0);
        ::setenv("VANTREL_PORT", std::to_string(port_).c_str(), 1);
        host_ = "127.0.0.1:" + std::to_string(port_);
    }
    void TearDown() override {
        // serve_router holds its thread until the runtime stops, so a join before stop() would not
        // return. The thread is not joinable when a test ended before serve() started it.
        runtime_.stop();
        if (server_.joinable()) server_.join();
    }

    void serve(Router router) {
        // Kept in the fixture so that it outlasts the server thread, which TearDown joins before
        // the members go.
        router_ = std::move(router);
        std::promise<void> listening;
        auto ready = listening.get_future();
        server_ = std::thread([&] {
            auto served = serve_router(runtime_, port_, router_, [&] { listening.set_value(); });
            // After a failed bind the callback has not run, so the promise is still unset; setting
            // it here ends the wait below at once instead of after 10 s.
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
            // The limit turns a release that never comes into a 500 answer instead of a test that
            // hangs.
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
    // Released only after "/fast" has answered, so the test can't pass by serving the slow request
    // to its end first.
    release.set_value();
    auto slow_answer = slow.get();
    ASSERT_TRUE(slow_answer);
    EXPECT_EQ(slow_answer->status, 200);
    EXPECT_EQ(slow_answer->body, "slow done");
    EXPECT_EQ(slow_answer->header("x-frame-options"), "DENY") << "blocking answers get the headers too";
}

TEST_F(ServedRouter, AFailingHandlerAnswers500AndTheServerCarriesOn) {
    Router router;
    router.get("/throws", [](Request, const ServerState&) -> Reply { throw std::runtime_error("inline"); });
    router.get("/throws-later", [](Request, const ServerState&) -> Reply {
        // The return type is spelled out because a lambda that only throws would be deduced as
        // returning void, not Response.
        return Reply::blocking([]() -> Response { throw std::logic_error("on the pool"); });
    });
    router.get("/fine", [](Request, const ServerState&) -> Reply { return plain_text(200, "fine"); });
    serve(std::move(router));

    // One failure happens in the handler itself and the other in the work it passed to the pool.
    // Asking again after each shows that neither took the server down.
    for (auto target : {"/throws", "/throws-later", "/throws", "/fine"}) {
        auto r = get(target);
        ASSERT_TRUE(r) << target;
        EXPECT_EQ(r->status, std::string_view(target) == "/fine" ? 200 : 500) << target;
    }
}

TEST_F(ServedRouter, MalformedAndOversizedRequestsAreTurnedAway) {
    Router router;
    // Answers with the size it received, which shows whether the whole body arrived.
    router.post("/echo", [](Request r, const ServerState&) -> Reply { return plain_text(200, std::to_string(r.body.size())); });
    serve(std::move(router));

    auto garbage = test::raw_exchange(port_, "NOT HTTP AT ALL\r\n\r\n");
    ASSERT_TRUE(garbage);
    EXPECT_EQ(garbage->status, 400);

    // Announces 3,000,000 bytes but sends none of them, so the 413 has to come from the
    // Content-Length header alone, without waiting for the body.
    auto huge = test::raw_exchange(port_, "POST /echo HTTP/1.1\r\nHost: " + host_ + "\r\nx-vantrel-token: " +
                                              session_token() + "\r\nSec-Fetch-Site: same-origin\r\n" +
                                              "Content-Length: 3000000\r\n\r\n");
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->status, 413);

    // Exactly 2 MiB (2 * 1024 * 1024) is still accepted and reaches the handler whole.
    const std::string body(2'097'152, 'x');
    auto limit = test::raw_exchange(port_, test::request_text("POST", "/echo", host_,
                                                              {"x-vantrel-token: " + session_token(),
                                                               "Sec-Fetch-Site: same-origin"},
                                                              body));
    ASSERT_TRUE(limit);
    EXPECT_EQ(limit->status, 200);
    EXPECT_EQ(limit->body, "2097152");
}

TEST(ServeRouter, ATakenPortIsTheBindError) {
    // Two runtimes, so that stopping the first ends only the holder's serving.
    Runtime first{1, 1}, second{1, 1};
    Router router;
    const std::uint16_t port = test::free_loopback_port();
    std::promise<void> listening;
    std::thread holder([&] { (void)serve_router(first, port, router, [&] { listening.set_value(); }); });
    // Without this wait the second call could bind the port first and then serve on this thread
    // without returning.
    listening.get_future().wait();
    bool called = false;
    auto again = serve_router(second, port, router, [&] { called = true; });
    // The holder is stopped and joined before the ASSERT, because returning with a joinable
    // std::thread would terminate the process.
    first.stop();
    holder.join();
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().text, "Address already in use");
    EXPECT_FALSE(called) << "nothing that claims the port may run after a failed bind";
}

}  // namespace
}  // namespace vantrel::app
