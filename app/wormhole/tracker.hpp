// The location tracker: one run of the `tracker` job (every 5 seconds, from the
// job dispatcher's tracker step) asks ESI for each trackable pilot whether it is
// online, where it is and in what ship, keeps the answers in the LiveState, and
// when a pilot changed system records the jump in `jumps` and, through a hole,
// creates or refreshes the link in `wh_links` with the signature it left by.
#pragma once
#include "core/storage/characters_file.hpp"

#include <span>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kLiveLogTarget = "vantrel::live";

inline constexpr std::string_view kLocationScope = "esi-location.read_location.v1";
inline constexpr std::string_view kOnlineScope = "esi-location.read_online.v1";
inline constexpr std::string_view kShipScope = "esi-location.read_ship_type.v1";

inline constexpr std::string_view kLoginUnusableText = "Couldn't use this login.";

// Seconds between polls, counted from the last one of each kind.
inline constexpr double kOnlinePollInterval = 60;
inline constexpr double kDockedShipPollInterval = 15;   // while in the same station and system
inline constexpr double kSpaceShipPollInterval = 60;    // while in space in the same system

// The pilots the tracker may poll, in the given order: logged in (no new login
// needed) with both the location and the online scope.
std::vector<const core::Character*> trackable_pilots(std::span<const core::Character* const> characters);

// One run. A run that finds the previous one still going returns at once. A
// pilot whose client can't be built or whose online or location request fails
// keeps the error text and is left alone 10, 20, 40 ... 300 seconds. `/ship` is
// asked only for a pilot whose location this run read, that granted the ship
// scope, and whose system or docking changed or whose last ship request is 15 s
// (docked) or 60 s (in space) old; a failed ship request keeps the last ship.
// Without the universe map the run polls but records no jumps.
void live_location_record();

}  // namespace vantrel::app
