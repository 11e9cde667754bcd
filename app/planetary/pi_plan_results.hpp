// The report's "Plan and results" panel: each pilot's plan against what its real
// colonies make now, the command centres still to bring, and the two daily
// charts. The report body renders the panel; the Money section counts set-up
// costs with command_centers_needed_for_pilot.
#pragma once
#include "app/planetary/pi_report.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::app {

// The whole panel for one report. Reads the user database and the static data;
// any of them missing only leaves its figures out, so the panel always renders.
// "Now" comes from the page clock.
std::string render_plan_and_results(const PiReport& report);

// The command centres pilot `pilot_index` (below the number of pilots) still has
// to plant for the plan, by planet type word: most first, then by word.
std::vector<std::pair<std::string, int64_t>> command_centers_needed_for_pilot(const PiReport& report,
                                                                            size_t pilot_index);

// Equal names counted, `<span class="nowrap"><b>{count}</b> {escaped name}</span>`
// most first then by name bytes, joined with ", " (a list wraps between its
// entries); "-" for none.
std::string tally_html(std::span<const std::string> names);

// `<span class="nowrap"><b class="{css_class}">{count}</b> {escaped name}</span>`
// for every non-zero count, joined with ", "; "-" when none is left.
std::string count_cells_html(std::span<const std::pair<std::string, int64_t>> cells, std::string_view css_class);

// "{name} ({count} {type}, ...)" for every pilot holding command centres where
// the program can't see them, in pilot order, types by bytes. Plain text.
std::vector<std::string> unseen_command_centers(std::span<const PiPilot> pilots);

}  // namespace vantrel::app
