// The second half of adding a character: the login thread takes the started login
// from its slot, a one-shot listener on 127.0.0.1 at the callback address's port
// waits up to five minutes for the browser to come back from EVE SSO, checks the
// state, has the code exchanged and answers the browser. The login flow starts
// login_thread_main; `vantrel login` calls handle_sso_callback itself.
#pragma once
#include "app/login/sso_request.hpp"
#include "base/result.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kLoginLogTarget = "vantrel::login";

inline constexpr std::string_view kNewerLoginText = "a newer login took over";
inline constexpr std::string_view kLoginClosingText = "the program is closing.";
inline constexpr std::string_view kNoAnswerText = "no answer from EVE within 5 minutes.";
inline constexpr std::string_view kCancelledText = "it was cancelled on the EVE page.";
inline constexpr std::string_view kLoginFailedPrefix = "Login didn't finish: ";
// Our Error code of an end nobody is told about: a newer login, or the program closing.
inline constexpr int kSilentLoginEnd = -1000;

// What the browser is shown.
inline constexpr std::string_view kStrayRequestBody = "That login didn't match the one this app started.";
inline constexpr std::string_view kNothingApprovedBody =
    "Nothing was approved. You can close this tab and return to Vantrel.";
inline constexpr std::string_view kLoggedInPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Vantrel</title></head>"
    "<body style=\"font-family:sans-serif;margin:3em\"><h2>Logged in</h2>"
    "<p>You can close this tab and return to Vantrel.</p></body></html>";

std::string bad_callback_url_text(std::string_view url);    // "Bad callback URL {url}"
std::string bad_callback_port_text(std::string_view url);   // "Bad callback port in {url}"
std::string port_busy_text(std::uint16_t port, std::string_view system_text);
std::string port_needs_rights_text(std::uint16_t port, std::string_view system_text);
std::string logged_in_status_text(std::string_view name);   // "Logged in {name}."

// The port of the callback address: the authority's text after its first ":",
// 80 when it names none. Host and path are not looked at.
Result<std::uint16_t> callback_port(std::string_view callback_url);

// "+" is a blank, "%" and two hexadecimal digits one byte, any other "%" stays;
// the bytes are then read as UTF-8 with bad sequences replaced.
std::string query_decode(std::string_view bytes);

// The query of a request's target (its second word) as a map; pieces without "="
// are skipped and a later key replaces an earlier one.
std::map<std::string, std::string> callback_query(std::string_view request_text);

// The exact bytes written to the browser.
std::string plain_reply(std::string_view status, std::string_view body);
std::string logged_in_reply();

// The listener for one login. With `report` set, a success also sets the status
// line to "Logged in {name}." and sends the desktop window to "/". Gives the
// pilot's name; an error with code kSilentLoginEnd is told to nobody.
Result<std::string> handle_sso_callback(const SsoLogin& login, bool report);

// The body of the login thread the login flow starts: takes the login from its
// slot (ends at once when a newer thread took it), runs the listener and reports
// the end in the log and the status line.
void login_thread_main();

// The listener's sense of time. Tests put a clock they move and short sleeps.
struct CallbackTiming {
    std::function<std::chrono::steady_clock::time_point()> now;   // empty: the steady clock
    // Sleeps and says whether to go on; empty: sleep_unless_shutdown.
    std::function<bool(std::chrono::milliseconds)> sleep;
    std::chrono::milliseconds read_limit{std::chrono::seconds(10)};   // one connection's request, in all
};
void set_callback_timing_for_tests(CallbackTiming timing);

}  // namespace vantrel::app
