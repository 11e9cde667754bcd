// The finances and mining pages' "Sync now" buttons: POST /finances/sync and
// /mining/sync run the sync at once and go back to the page with its outcome.
// build_router calls add_sync_routes.
#pragma once
#include "app/server/router.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kSyncFailedText = "Sync failed.";

void add_sync_routes(Router& router);

// Tests: runs at the start of every sync route's task; one that throws stands
// for a sync that fails unexpectedly. Empty runs nothing.
void set_sync_task_hook_for_tests(std::function<void()> hook);

}  // namespace vantrel::app
