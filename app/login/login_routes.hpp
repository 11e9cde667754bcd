// The dashboard's /login routes: GET shows the "Add a character" page without
// starting anything, POST starts a login for the posted account label and shows
// the panel that waits for it. build_router calls add_login_routes.
#pragma once
#include "app/server/router.hpp"

#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kLoginFailedToStartHtml = "<p>Login failed to start.</p>";
inline constexpr std::string_view kLoginStartsFromAccessText =
    "Logins start from EVE access, so a link or a prefetch can't open the EVE login page on its own.";

void add_login_routes(Router& router);

}  // namespace vantrel::app
