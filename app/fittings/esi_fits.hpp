// Fits in ESI's form (a hull, a name and items with their location flags: the
// game's saved fittings, the pilots' assembled ships, lost ships) turned into
// the game's plain fit text for the fit editor. The character page's fittings
// tab, the owned ships and the popular-fit pages call it.
#pragma once
#include "domain/fitting/fitting_data.hpp"
#include "domain/fitting/kill_fits.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantrel::app {

// The fit text: "[{hull}, {fit name}]", then per section that has a line (Low,
// Mid, High, Rigs, Subsystems, Drones, Fighters, Cargo) a blank line and its
// lines, with no line feed at the end. A module takes the cargo charge of its
// charge groups and size that the cargo holds most of (the later of equals);
// the charge stays listed under Cargo. Nothing when the hull has no name.
std::optional<std::string> fit_text_from_items(const domain::FittingData& data, int64_t ship_type_id,
                                               std::string_view name, std::span<const domain::KillItem> items);

// The same from the JSON object ("ship_type_id", "name", "items" of "flag",
// "type_id", "quantity"): nothing when "ship_type_id" is not an integer or
// "items" is not an array; items without a text flag or an integer type are
// left out, and a quantity that is not a whole number reads as 1.
std::optional<std::string> fit_from_esi_items(const domain::FittingData& data, const boost::json::value& fitting);

// With the process's fitting data; nothing when it can't be loaded.
std::optional<std::string> fit_from_esi_items(const boost::json::value& fitting);

}  // namespace vantrel::app
