// The whole SDE import: turns the opened SDE zip into an SdeData, every row of a
// fresh universe.db — the star map with wormhole classes and sorted gates,
// wormhole types, market types, mission agents, planets, the reference library
// and, through import_sde_items_and_dogma, the item tables with the type
// attributes and effects. Called by the static-data update; opens no database.
#pragma once
#include "base/result.hpp"
#include "core/sde/sde_data.hpp"
#include "core/sde/sde_lines.hpp"
#include "core/sde/sde_zip.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

namespace vantrel::core {

// Fails when a member is missing or unreadable or one of its lines does not
// parse; the error names the member ("<member>: <message>").
Result<SdeData> import_sde_types_and_map(ZipArchive& zip);

// The library's profile of one NPC type: damage per second it deals and
// effective hit points it has against EM, thermal, kinetic and explosive, and
// its electronic warfare. `kept` holds the dogma lines of every type the import
// kept (its missiles among them); `effect_names` maps effect ids to names.
LibNpcRow npc_profile(int64_t type_id, const DogmaLine& line, const std::map<int64_t, DogmaLine>& kept,
                      const std::unordered_map<int64_t, std::string>& effect_names);

}  // namespace vantrel::core
