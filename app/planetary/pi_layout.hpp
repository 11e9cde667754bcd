// How to lay one single-planet colony out: the numbered setup steps, the colony
// diagram (extractors, launchpad, a column per factory tier and the routes), and
// the short name pieces the steps are made of. The PI page's layout blocks and
// chain rows place both under each chain.
#pragma once
#include "app/planetary/pi_report.hpp"
#include "app/planetary/pi_settings.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kPiRoutesStep =
    "Routes, all through the launchpad so nothing stalls in a full factory: extractors \u2192 launchpad, "
    "launchpad \u2192 each basic factory (raw), each factory \u2192 launchpad, launchpad \u2192 the next tier, "
    "the last factory \u2192 launchpad.";

// "{name} ({heads} heads)"; a type without a name shows its id. Not escaped.
std::string pi_heads_text(const domain::NamesById& names, int64_t type_id, uint32_t heads);
// "{quantity} {name}"; a type without a name shows its id. Not escaped.
std::string pi_qty_name(const domain::NamesById& names, int64_t type_id, int64_t quantity);
// "{quantity} × {name}"; the name is empty when the type has none. Not escaped.
std::string pi_qty_times_name(const domain::NamesById& names, int64_t type_id, int64_t quantity);

// "{count} × {schematic name}" per slot whose schematic the report knows, in slot order.
std::vector<std::string> factory_schematics_list(std::span<const domain::FactorySlot> slots, const PiReport& report);

// Each step escaped as a whole in <li>…</li>.
std::string steps_list_html(std::span<const std::string> steps);

// The seven setup steps as <ol class="pi-steps">.
std::string pi_setup_steps_html(const ChainCandidate& chain, const PiReport& report, const PiSettings& settings);

// The colony as an inline SVG; schematics the report lacks are left out.
std::string render_pi_diagram_svg(const ChainCandidate& chain, const PiReport& report);

}  // namespace vantrel::app
