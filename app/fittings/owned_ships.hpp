// Every signed-in pilot's assembled ships with their fits, read from ESI one
// thread per pilot and kept for ten minutes (a minute when a pilot could not
// be read). The fit editor, the fit finder and the choice of command-burst
// ships read it.
#pragma once
#include "app/fittings/asset_ships.hpp"
#include "domain/fitting/fitting_data.hpp"

#include <vector>

namespace vantrel::app {

inline constexpr double kOwnedShipsSeconds = 600;
inline constexpr double kOwnedShipsRetrySeconds = 60;

// The ships of the pilots that need no new login, pilot after pilot in the
// characters' list order; a pilot that can't be read adds none. A list past
// its time is still served while the asking page allows stale data. Blocks on
// ESI while it reads; the cache's lock is never held meanwhile.
std::vector<ShipFit> owned_ship_fits(const domain::FittingData& data);

// Tests: forgets the kept list.
void reset_owned_ships_for_tests();

}  // namespace vantrel::app
