// The Mining screen: the ice section, ISK mined today, in 7 and 30 days and per
// hour of timed mining, ISK by day as a chart, the pilots, how ore is sold and the
// ores. The screen table renders it for "mining"; the ice watch and the
// reference library fill their parts through the setters.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kMiningNoSessionNote = "needs about 30 min of mining with Vantrel open";

std::string render_mining_screen();

// The ice section in front of the screen (empty until the ice watch is there).
void set_mining_ice_section(std::function<std::string()> render);
// The reference library's page address for an ore's name, when it has one.
void set_library_entry_for_ore(std::function<std::optional<std::string>(std::string_view name)> lookup);

}  // namespace vantrel::app
