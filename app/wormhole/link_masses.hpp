// The mass each alive hole of the chain has taken from the player's pilots,
// computed afresh on every draw of the Map page: the ship types of the jumps
// recorded through each link since it was first seen, their hull masses through
// the static store (each distinct type asked once), and the hole type's limits.
// The Map page hands the records to the system panel.
#pragma once
#include "domain/wormhole/link_mass.hpp"
#include "domain/wormhole/links.hpp"
#include "domain/wormhole/universe_map.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace vantrel::app {

using domain::wormhole::HullMassTable;
using domain::wormhole::LinkMass;
using domain::wormhole::LinkMasses;

// The ship types of one link's jumps, in the order the rows come.
struct LinkJumpTypes {
    int64_t a = 0;
    int64_t b = 0;
    std::vector<int64_t> ship_type_ids;
    bool operator==(const LinkJumpTypes&) const = default;
};

struct CollectedJumpTypes {
    std::vector<LinkJumpTypes> links;   // in the order of the links given
    std::vector<int64_t> all_ids;       // every link's ids, in that order, repeats kept
};

// The ship type ids (above 0) of the "wormhole" and "unconfirmed" jumps between
// the link's two systems, either way, at or after its `first_seen`. Empty when
// the database can't be read.
std::vector<int64_t> link_jump_ship_types(const std::filesystem::path& db_path, const domain::wormhole::Link& link);

// link_jump_ship_types of every link, from one walk over the jumps.
CollectedJumpTypes collect_link_jump_types(const std::filesystem::path& db_path,
                                           std::span<const domain::wormhole::Link> links);

// The hull mass of each distinct id from "/universe/types/{id}" through the
// static store: 0 for a type without a numeric "mass" or whose document can't
// be had. Empty when no public ESI client can be built.
HullMassTable hull_mass_table(std::vector<int64_t> ids);

// The record of every link under its pair as stored. `map` (none while no
// universe map is loaded) gives each link's type limits by its exact code.
LinkMasses link_mass_records(const std::filesystem::path& db_path, std::span<const domain::wormhole::Link> links,
                             const domain::wormhole::UniverseMap* map);

}  // namespace vantrel::app
