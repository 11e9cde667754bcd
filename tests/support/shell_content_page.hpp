// For browser tests of page markup: a loopback router that serves the real shell
// and /static/ files around one fixed piece of content, and the faults a headless
// browser saw while loading it (script exceptions, console and log errors, failed
// or refused loads). Used by the browser tests of the charts and the PI layouts.
#pragma once
#include "tests/support/headless_browser.hpp"
#include "tests/support/shell_page_server.hpp"

#include <boost/json/object.hpp>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::test {

// The string member `key` of o, or "" when it is missing or not a string.
std::string json_text_of(const boost::json::object& o, std::string_view key);

class ShellContentPage {
public:
    // Serves `content` at `path` as the page `page_key` of the shell.
    ShellContentPage(std::string content, std::string page_key, std::string path);
    const std::string& failure() const { return server_.failure(); }
    const std::string& content() const { return content_; }
    std::string origin() const { return server_.origin(); }

private:
    std::string content_;
    ShellPageServer server_;  // what the page started ends with it
};

// Polls of the shell script for features such a router does not carry; their 404 is expected.
inline const std::set<std::string> kShellPollsNotServed = {"/localwatch/state", "/library/find"};

// A page expression giving the viewport point [x, y] at percent x of the plot of
// the n-th chart the selector finds, at mid height (the chart scrolled into view).
std::string chart_pointer_at(std::string_view charts, int n, double x_percent);

// What the browser reported that a page without faults never shows.
std::vector<std::string> page_faults(const HeadlessBrowser& browser, const std::string& origin);

}  // namespace vantrel::test
