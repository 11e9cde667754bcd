#include "app/planetary/pi_plan_results.hpp"

namespace vantrel::app {

std::string render_plan_and_results(const PiReport&) { return ""; }

std::vector<std::pair<std::string, int64_t>> command_centers_needed_for_pilot(const PiReport&, size_t) { return {}; }

std::string tally_html(std::span<const std::string>) { return ""; }

std::string count_cells_html(std::span<const std::pair<std::string, int64_t>>, std::string_view) { return ""; }

std::vector<std::string> unseen_command_centers(std::span<const PiPilot>) { return {}; }

}  // namespace vantrel::app
