// The fit editor's choice lists that depend on the player's own ships: the
// hull picker with their hulls and the boosting ships among them (those whose
// fit carries a command or mining foreman burst). fit_editor_ship_task is the
// blocking task behind them, given the hull chosen in the editor.
#pragma once
#include "app/fittings/asset_ships.hpp"
#include "domain/fitting/fitting_data.hpp"

#include <boost/json/object.hpp>

#include <cstdint>
#include <span>
#include <string>

namespace vantrel::app {

// One <optgroup label="Your ships"> of an option "ship:{item id}" per owned ship
// whose fit text holds " Command Burst" or " Foreman Burst", shown as
// "{name} ({owner})" (the ship's own name, else its type's, else "Ship"; both
// escaped); the empty text when no ship carries one.
std::string boosting_ship_options(const domain::FittingData& data, std::span<const ShipFit> owned);

// {"boosts": boosting_ship_options, "hulls": hull_picker_options} over the owned
// ships; {} when the fitting data can't be loaded. Reads ESI for the ships.
boost::json::object fit_editor_ship_task(int64_t ship_type_id);

}  // namespace vantrel::app
