// The options of the fit editor's hull picker ("feHull"): "Pick a hull" while
// none is chosen, the hulls of the player's own ships, then every named ship
// type grouped by its group, the chosen hull marked selected wherever it
// stands. The editor shell builds them once, the choice-list task again with
// the owned ships.
#pragma once
#include "app/fittings/asset_ships.hpp"
#include "domain/fitting/fitting_data.hpp"

#include <cstdint>
#include <span>
#include <string>

namespace vantrel::app {

// `chosen` is 0 for none. "Your ships" holds the owned ships' hulls by name
// (an unnamed one as the empty text), each once; the groups follow in byte
// order of their names (the empty text for an unnamed group), each by type
// name. Every name escaped.
std::string hull_picker_options(const domain::FittingData& data, int64_t chosen, std::span<const ShipFit> owned);

// <option value="{id}"[ selected]>{escaped name}</option>; an unnamed type shows nothing.
std::string hull_option(const domain::FittingData& data, int64_t chosen, int64_t type_id);

}  // namespace vantrel::app
