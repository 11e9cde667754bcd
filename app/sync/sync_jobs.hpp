// The work of the background jobs whose rules live with the syncs: the finance
// and mining syncs with their problem log, and the watch that starts the slow
// scans at once when a pilot is added. The job runner's run_job calls
// run_sync_job; the scan features register their starters with the watch.
#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kCharacterAddedText = "a character was added: starting the scans";

// The work of `name` that belongs here (finance-sync, mining-sync, and for the
// tracker the watch for new pilots, then the location tracker's run); nothing
// for any other name. Names compare exactly.
void run_sync_job(std::string_view name);

// Logs "{name}: {problems joined by a space}" as a WARN, but only when the
// joined text differs from the job's last one; a run without problems clears it,
// so a failure that comes back is logged again.
void note_job_problems(std::string_view name, std::span<const std::string> problems);

// The scans a newly added pilot starts, in the order they are started.
enum class NewPilotScan : size_t { Industry, PlanetaryView, LoyaltyPoints, Library, Market, Haul, Count };

// Registers (or with an empty function removes) a scan's starter.
void set_new_pilot_scan(NewPilotScan scan, std::function<void()> start);

// The jobs whose own runs an added pilot brings forward (the finance sync and
// the colony check), after the scans.
inline constexpr std::array<std::string_view, 2> kJobsRunForANewPilot = {"finance-sync", "pi-sync"};

// Looks at the characters file; when it changed since the last look and holds
// more pilots than then, starts the registered scans and has the server's jobs
// of kJobsRunForANewPilot run soon. The first look after the start only takes
// note, so pilots present at start start nothing.
void check_new_characters();

// The pilots in the characters file; 0 when it can't be read.
size_t character_count();

// Tests: the problem log and the watch as at start-up, no scans registered.
void reset_sync_jobs_for_tests();

}  // namespace vantrel::app
