// Headless Chromium for end-to-end tests of the dashboard: starts Debian's
// chromium with a fresh profile, no background networking and no name lookups
// beyond the loopback address, and drives one page over the DevTools protocol
// (a small websocket client): commands with their results, and every event kept
// in arrival order so a test can look for script exceptions, console errors and
// network answers afterwards. The browser ends with the object.
//
// Every wait is bounded, but not by the clock alone: a limit below is as long
// as the browser on an idle machine could need, and on a busy machine it may
// need far longer. Past its limit a wait goes on while the browser shows it
// lives (a quiet page is asked something cheap every few seconds), and fails
// once it has said nothing at all for a minute and a half, or after four
// minutes in all (or the limit, if longer); it fails at once when the browser's
// process ends, its page crashes or the connection is lost. error() says which.
#pragma once
#include "tests/support/child_process.hpp"

#include <boost/json/object.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::test {

// The chromium program when it is installed, else nothing (tests then skip).
std::optional<std::string> find_chromium();

class DevToolsConnection;

class HeadlessBrowser {
public:
    // Starts the browser on about:blank with its profile in `profile_dir` (made
    // fresh) and connects to its page; past `start_limit` it waits on, up to two
    // minutes, while the browser's process runs. Check ok() and error() afterwards.
    HeadlessBrowser(const std::string& chromium, const std::filesystem::path& profile_dir,
                    std::chrono::milliseconds start_limit = std::chrono::seconds(20));
    ~HeadlessBrowser();
    HeadlessBrowser(const HeadlessBrowser&) = delete;
    HeadlessBrowser& operator=(const HeadlessBrowser&) = delete;

    bool ok() const { return static_cast<bool>(devtools_); }
    const std::string& error() const { return error_; }

    // A DevTools command on the page; its "result", or nothing (error_ says why).
    std::optional<boost::json::object> call(std::string_view method, boost::json::object params = {},
                                            std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Reads events until one of that method has come since the index (returns its
    // index), or the wait fails as above.
    std::optional<size_t> wait_for_event(std::string_view method, size_t since, std::chrono::milliseconds limit);
    // Reads events for that long (a fixed span, however busy the machine).
    void pump(std::chrono::milliseconds duration);

    // Turns on the events a page test reads afterwards (scripts, console, log,
    // network, page) and has every page loaded from then on record its
    // content-security-policy violations in `window.__csp`. False when a command fails.
    bool watch_pages();

    // Puts a clock the test steps and a watch on the page's requests in every
    // page loaded from then on (call it before navigating), so a test checks a
    // page's waits by what they do instead of sleeping and hoping they fired.
    // In the page:
    //   __clock.hold()         timers of a positive delay set from now on wait for the test
    //   __clock.advance(ms)    moves the held time on, firing what falls due in order (a promise)
    //   __clock.next()         moves it to the first held timer and fires that; its delay, or null
    //   __clock.release()      the held timers go on as real ones, with the time they had left
    //   __clock.until(check)   waits, on the real timers, until check() holds (false after a minute)
    //   __fetches.sent         the address of every fetch the page started, in order
    //   __fetches.busy         requests started and not yet answered and read
    //   __fetches.settled()    a promise kept once no request is left in flight
    //                          (false after a minute: a request kept open never settles)
    // The page's reading of the time (Date.now, performance.now) stays real.
    bool install_page_clock();

    // Goes to the address and waits for its load event. False when either wait fails.
    bool navigate(const std::string& url, std::chrono::milliseconds limit = std::chrono::seconds(15));
    // Runs the expression in the page (awaiting a promise) and gives its value as JSON text.
    std::optional<std::string> evaluate(const std::string& expression,
                                        std::chrono::milliseconds limit = std::chrono::seconds(10));

    // Every event so far: {"method": ..., "params": {...}}.
    const std::vector<boost::json::object>& events() const;

private:
    std::unique_ptr<ChildProcess> process_;
    std::unique_ptr<DevToolsConnection> devtools_;
    std::string error_;
};

}  // namespace vantrel::test
