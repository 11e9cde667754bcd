// The previews' routes: the "previews" screen, POST /previews/focus,
// /settings, /show, /order, /arrange and /reset (each a JSON action reply) and
// GET /previews/open, which the previews' menu opens to show a pilot's page.
// In the console program the previews never run: the routes that need them say
// so, and the settings are still stored. build_router calls add_previews_routes.
#pragma once
#include "app/pagekit/screens.hpp"
#include "app/server/router.hpp"

#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kPreviewsDesktopOnlyText = "Previews only run in the desktop app.";
inline constexpr std::string_view kSwitchedText = "Switched to that client.";
inline constexpr std::string_view kClientNotOpenText = "That pilot's client is not open.";
inline constexpr std::string_view kOrderSavedText = "Order saved.";
inline constexpr std::string_view kPositionsForgottenText = "Positions forgotten: previews placed again.";

void add_previews_routes(Router& router, ScreenTable& screens);

}  // namespace vantrel::app
