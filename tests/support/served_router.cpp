/*
 * Runs a router on a thread of its own and sends it requests over loopback. With a port found, the
 * constructor starts the thread and waits until the router is up, has failed, or ten seconds pass.
 * The request helpers then share host_, which gives both Host and Origin.
 */
#include "tests/support/served_router.hpp"

#include "app/server/server.hpp"

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>

namespace vantrel::test {

using namespace std::chrono_literals;

ServedRouter::ServedRouter(app::Router router) : router_(std::move(router)) {
    port_ = free_loopback_port();
    if (port_ == 0) return;
    // The session layer checks the Host against the dashboard port.
    ::setenv("VANTREL_PORT", std::to_string(port_).c_str(), 1);
    host_ = "127.0.0.1:" + std::to_string(port_);
    auto ready = std::make_shared<std::promise<void>>();
    auto up = ready->get_future();
    server_ = std::thread([this, ready] {
        bool told = false;
        auto served = app::serve_router(runtime_, port_, router_, [&] {
            told = true;
            listening_ = true;
            ready->set_value();
        });
        // A promise can be set only once, so told keeps a serve that fails after coming up from
        // setting it again. A failure before that wakes the constructor at once, with listening_
        // still false.
        if (!served && !told) ready->set_value();
    });
    if (up.wait_for(10s) != std::future_status::ready) listening_ = false;
}

ServedRouter::~ServedRouter() {
    // The join waits for the serving thread to return, so the stop must come first.
    runtime_.stop();
    if (server_.joinable()) server_.join();
}

std::vector<std::string> ServedRouter::auth_headers() const {
    return {"x-vantrel-token: " + app::session_token(), "Origin: http://" + host_};
}

std::optional<RawResponse> ServedRouter::get(std::string_view target) {
    return raw_exchange(port_, request_text("GET", target, host_, auth_headers()));
}

std::optional<RawResponse> ServedRouter::post(std::string_view target, std::optional<std::string_view> content_type,
                                              std::string_view body) {
    auto headers = auth_headers();
    if (content_type) headers.push_back("Content-Type: " + std::string(*content_type));
    return raw_exchange(port_, request_text("POST", target, host_, headers, body), 30s);
}

}  // namespace vantrel::test
