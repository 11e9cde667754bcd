// Fits in ESI's form (a hull, a name and items with their slot flags) turned
// into the game's plain fit text for the fit editor. The character page's
// fittings tab calls it for each saved fitting.
#pragma once
#include <boost/json/value.hpp>

#include <optional>
#include <string>

namespace vantrel::app {

// The fit text ("[{hull}, {fit name}]" and its racks); nothing when the fitting
// data can't be loaded, "ship_type_id" is not an integer or the hull is unknown.
std::optional<std::string> fit_from_esi_items(const boost::json::value& fitting);

}  // namespace vantrel::app
