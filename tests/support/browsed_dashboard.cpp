/*
 * Builds the app's router, serves it and opens a headless browser on it, then forms screen
 * addresses from the served port and the session token.
 */
#include "tests/support/browsed_dashboard.hpp"

#include "app/bin/wiring.hpp"
#include "app/server/server.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <utility>

namespace vantrel::test {

bool open_browsed_dashboard(std::optional<ServedRouter>& site, std::optional<HeadlessBrowser>& browser,
                            const std::string& chromium, const std::filesystem::path& profile) {
    auto router = app::build_router();
    if (!router) {
        ADD_FAILURE() << router.error().text;
        return false;
    }
    site.emplace(std::move(*router));
    browser.emplace(chromium, profile);
    // Evaluated left to right: pages are watched, and then the clock installed, only once the
    // server listens and the browser is ok.
    if (!site->listening() || !browser->ok() || !browser->watch_pages() || !browser->install_page_clock()) {
        ADD_FAILURE() << "can't serve or browse: " << browser->error();
        return false;
    }
    return true;
}

std::string dashboard_address(const ServedRouter& site, std::string_view path) {
    // "/a" gets "?k=" and "/a?b=1" gets "&k="; the path goes in unescaped.
    return fmt::format("http://127.0.0.1:{}{}{}k={}", site.port(), path,
                       path.find('?') == std::string_view::npos ? "?" : "&", app::session_token());
}

}  // namespace vantrel::test
