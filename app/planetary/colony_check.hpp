// The colony check: every pilot's colonies read again from ESI into when their
// extractors stop, what each makes and today's valued rows of pi_daily. The
// pi-sync job runs it, the PI page's Refresh starts it on a worker of its own.
#pragma once
#include "app/planetary/pi_views.hpp"
#include "base/result.hpp"
#include "core/db/sqlite.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kStarMapMissingNote = "The star map isn't downloaded yet.";
inline constexpr std::string_view kPiRecipesMissingNote = "PI recipes not loaded";
inline constexpr std::string_view kColonyRefreshNoThreadText = "The colony reading couldn't start a thread.";

// "{name} colonies: {ESI's text}"
std::string colonies_unread_note(std::string_view name, std::string_view esi_text);
// "{name}: a colony couldn't be read, so it keeps its last numbers."
std::string colony_unread_note(std::string_view name);

// One whole check, one at a time (a second caller waits, then reads afresh).
// Gives the problems for the log in the order they arose; never fails.
std::vector<std::string> refresh_pi_colonies();

// The refresh thread's body: one check, its notes dropped.
void pi_colony_refresh_worker();

// Starts the refresh thread unless one runs already (then nothing starts and
// the press is answered all the same); fails only when no thread would start.
Status start_pi_colony_refresh();

// Gives the pi-sync job its work: the check, then its problems to the job log.
void install_pi_colony_check();

// Tests: how the refresh thread starts, and a look at today's pi_daily work
// between clearing and writing, inside its transaction.
void set_colony_refresh_start_for_tests(PiThreadStart start);
void set_pi_daily_hook_for_tests(std::function<void(core::DbConn&)> hook);

}  // namespace vantrel::app
