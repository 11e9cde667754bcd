// The ships a pilot has assembled in its hangars, found in its ESI asset list,
// each with its own name, the place it sits in and its fit as fit text. The
// owned-ships list reads every pilot through asset_ship_fits_task, one thread
// each.
#pragma once
#include "core/esi/request_tracker.hpp"
#include "core/storage/characters_file.hpp"
#include "domain/fitting/fitting_data.hpp"
#include "domain/fitting/kill_fits.hpp"
#include "domain/trade/assets.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel::app {

// ESI names at most this many of a pilot's items in one request.
inline constexpr size_t kShipNamesPerRequest = 1000;

struct AssetShip {
    std::vector<domain::KillItem> items;   // by flag (bytes), type id, quantity
    int64_t item_id = 0;
    int64_t type_id = 0;
    int64_t root_location_id = 0;          // the outermost place: station, structure or system
    bool operator==(const AssetShip&) const = default;
};

struct ShipFit {
    std::string pilot;      // the owning character's name
    std::string name;       // the name the player gave the ship; empty when none
    std::string location;   // the name of the outermost place
    std::string eft;        // the fit as fit text
    int64_t character_id = 0;
    int64_t item_id = 0;
    int64_t type_id = 0;
    bool fitted = false;    // something sits in one of its slots
    bool operator==(const ShipFit&) const = default;
};

// Every assembled ship (a singleton of the ship category) with what sits
// directly in its slots and bays, a charge loaded in a slot filed as "Cargo";
// by hull type, then item id.
std::vector<AssetShip> find_asset_ships(std::span<const domain::AssetItem> assets, const domain::FittingData& data);

// The pilot's assembled ships from ESI; nothing when its client can't be made
// or its asset list can't be read. A names request that fails only leaves its
// ships nameless. Blocks on ESI.
std::optional<std::vector<ShipFit>> load_asset_ship_fits(const domain::FittingData& data, const core::Character& pilot);

// One pilot's thread: load_asset_ship_fits under the asking page's tracker, so
// what it reads counts for that page; nothing when it throws (logged).
std::optional<std::vector<ShipFit>> asset_ship_fits_task(core::TrackContext context, const domain::FittingData& data,
                                                         const core::Character& pilot);

}  // namespace vantrel::app
