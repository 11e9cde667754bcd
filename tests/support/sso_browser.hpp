// Playing the user's browser in login tests: EVE SSO's authorize page on an
// HttpFake that sends the browser back to the callback address with a code (or
// a refusal), the browser's visits to the login's loopback listener, byte for
// byte, and a recording stand-in for the program that opens the browser.
#pragma once
#include "base/result.hpp"
#include "platform/browser.hpp"
#include "tests/support/http_fake.hpp"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::test {

// The query pairs of an address, decoded, in order (a "+" is a blank).
std::vector<std::pair<std::string, std::string>> url_query_pairs(std::string_view url);
// The first value of the key, or nothing.
std::optional<std::string> url_query_value(std::string_view url, std::string_view key);
// The port an http address names (80 when none).
std::uint16_t url_port(std::string_view url);

// What the authorize page sends the browser back with.
struct AuthorizeReturn {
    std::string code = "the-code";
    std::optional<std::string> error;   // set: "error" instead of "code" (the user cancelled)
};
// GET /v2/oauth/authorize answers 302 to its redirect_uri with the code (or the
// error) and the request's state.
void serve_sso_authorize(HttpFake& sso, AuthorizeReturn back = {});

// The authorize page above, and a token endpoint that logs in Ana Ravel
// (character 90000001, refresh token "rt-1"): the login tests' usual EVE SSO.
void serve_sso_login_of_ana(HttpFake& sso);

// GETs the address from the fake and gives its Location header.
std::optional<std::string> follow_authorize(std::string_view url);

// "GET {path and query} HTTP/1.1" with Host and Connection: close, for an address.
std::string get_request_for(std::string_view url);

// Connects to 127.0.0.1:port (waiting up to `limit` for a listener), sends the
// parts with a pause between them, and gives every byte answered until the
// listener closed the connection.
std::optional<std::string> visit_callback(std::uint16_t port, const std::vector<std::string>& parts,
                                          std::chrono::milliseconds limit = std::chrono::seconds(10));

// What the browser receives from the login's listener, byte for byte: the answer
// to a request that isn't this login's, and the page after a login.
extern const std::string kStrayCallbackReply;
extern const std::string kLoggedInCallbackReply;

// Stands in for the system's browser opener while it lives: records each address
// and answers ok, or the failure given.
class RecordingBrowser {
public:
    RecordingBrowser();
    ~RecordingBrowser();
    RecordingBrowser(const RecordingBrowser&) = delete;
    RecordingBrowser& operator=(const RecordingBrowser&) = delete;

    std::vector<std::string> addresses() const;
    void fail_with(int code);

private:
    mutable std::mutex mutex_;
    std::vector<std::string> addresses_;
    int fail_code_ = 0;
    platform::BrowserOpener previous_;
};

}  // namespace vantrel::test
