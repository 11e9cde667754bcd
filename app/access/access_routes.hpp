// The EVE access page's routes (its forms answer with a redirect to /access that
// carries a note; /access/sde answers at once), the login routes and the "access"
// screen, all registered by add_access_routes, which build_router calls.
#pragma once
#include "app/pagekit/screens.hpp"
#include "app/server/router.hpp"

#include <functional>
#include <string_view>

namespace vantrel::app {

// The failed note of a task that failed unexpectedly.
inline constexpr std::string_view kSettingsFallbackText = "Couldn't save those settings.";
inline constexpr std::string_view kBackupFallbackText = "The backup failed.";

inline constexpr std::string_view kStarMapCheckingNote =
    "Checking the star map. The status bar at the bottom shows the progress.";

// Registers the routes above, GET and POST /login, and the "access" screen (its
// `account` query value prefills the add form).
void add_access_routes(Router& router, ScreenTable& screens);

// Tests: runs at the start of every access form's task; one that throws stands
// for work that fails unexpectedly. Empty runs nothing.
void set_access_task_hook_for_tests(std::function<void()> hook);

}  // namespace vantrel::app
