// The EVE access page's routes and its screen: the forms of /access/setup,
// /access/shared, /access/pilot and /access/backup run their work as blocking
// tasks and send the browser back to /access with a note; /access/sde starts
// the star map download and answers at once. The login routes come with them.
// build_router calls add_access_routes.
#pragma once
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
void add_access_routes(Router& router);

// Tests: runs at the start of every access form's task; one that throws stands
// for work that fails unexpectedly. Empty runs nothing.
void set_access_task_hook_for_tests(std::function<void()> hook);

}  // namespace vantrel::app
