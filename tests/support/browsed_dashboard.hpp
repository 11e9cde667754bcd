// The whole dashboard, as `vantrel serve` routes it, served on loopback with a
// headless browser on it (its pages' clock installed), for tests that walk its
// screens as a player does; and the address of a screen there, with the
// session token.
#pragma once
#include "tests/support/headless_browser.hpp"
#include "tests/support/served_router.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::test {

// Serves the dashboard into `site` and starts `browser` on a profile in
// `profile`; false, with the failure added, when either fails.
bool open_browsed_dashboard(std::optional<ServedRouter>& site, std::optional<HeadlessBrowser>& browser,
                            const std::string& chromium, const std::filesystem::path& profile);

std::string dashboard_address(const ServedRouter& site, std::string_view path);

}  // namespace vantrel::test
