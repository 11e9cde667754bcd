// A router served on a free loopback port for the life of the object, with
// GET and POST helpers that carry the session token and same-origin headers the
// session layer asks for. For tests of routes over real sockets.
#pragma once
#include "app/server/router.hpp"
#include "app/server/runtime.hpp"
#include "tests/support/loopback_http.hpp"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vantrel::test {

class ServedRouter {
public:
    explicit ServedRouter(app::Router router);
    ~ServedRouter();
    ServedRouter(const ServedRouter&) = delete;
    ServedRouter& operator=(const ServedRouter&) = delete;

    bool listening() const { return listening_; }
    std::uint16_t port() const { return port_; }

    std::optional<RawResponse> get(std::string_view target);
    // Content type nothing sends no Content-Type header.
    std::optional<RawResponse> post(std::string_view target, std::optional<std::string_view> content_type,
                                    std::string_view body);

private:
    std::vector<std::string> auth_headers() const;

    app::Runtime runtime_{2, 4};
    app::Router router_;
    std::thread server_;
    std::uint16_t port_ = 0;
    std::string host_;
    std::atomic<bool> listening_{false};
};

}  // namespace vantrel::test
