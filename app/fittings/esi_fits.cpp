#include "app/fittings/esi_fits.hpp"

namespace vantrel::app {

// The fitting data (slots, charges, the hull's racks) comes with the fit
// engine; until it is there no fit can be loaded, so no fit text is made.
std::optional<std::string> fit_from_esi_items(const boost::json::value&) { return std::nullopt; }

}  // namespace vantrel::app
