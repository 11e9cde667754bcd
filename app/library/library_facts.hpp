// CCP's facts for one rebuild of the reference library, read from the static
// data's universe.db: load_library_facts runs the ten statements below over a
// read-only connection that never creates the file, and gives LibraryFacts
// with empty price maps (the price step fills them) or the database's error.
#pragma once
#include "base/result.hpp"
#include "domain/library/facts.hpp"

#include <array>
#include <string_view>

namespace vantrel::app {

// In the order they run: reprocessing yields, ores, named types with their
// NPC records, dungeons, missions, regions, wormhole types, wormhole systems,
// schematic inputs, schematics.
inline constexpr std::array<std::string_view, 10> kLibraryFactStatements = {
    "SELECT type_id, material_id, qty FROM reprocess",
    "SELECT id, name, group_name, volume, portion FROM type_info\n"
    "         WHERE (category_id = 25 OR group_name = 'Harvestable Cloud') AND market = 1\n"
    "         AND name NOT LIKE 'Compressed%' AND name NOT LIKE 'Batch%'",
    "SELECT t.id, t.name, t.group_name, t.category_name, n.deals, n.takes, n.ewar\n"
    "         FROM lib_types t LEFT JOIN lib_npcs n ON n.id = t.id",
    "SELECT id, name, faction_id, description, ship_groups FROM lib_dungeons",
    "SELECT name, dungeon_id FROM lib_missions ORDER BY rowid",
    "SELECT name FROM regions ORDER BY name",
    "SELECT code, target_class, lifetime_min, total_mass, jump_mass, regen FROM wh_types",
    "SELECT id, name, COALESCE(wh_class, 0),\n"
    "         EXISTS (SELECT 1 FROM planets p WHERE p.system_id = s.id AND p.type_id = 30889)\n"
    "         FROM systems s WHERE wh_class IS NOT NULL",
    "SELECT i.schematic_id, t.name, i.qty FROM pi_inputs i JOIN type_info t ON t.id = i.type_id\n"
    "         ORDER BY i.rowid",
    "SELECT s.id, s.name, s.cycle, s.output_qty, t.group_name\n"
    "         FROM pi_schematics s JOIN type_info t ON t.id = s.output_id",
};

// Column types are strict: text must be text and an integer an integer (a
// real there is an error); only volume and the wormhole figures take either
// kind of number. A NULL is an error except in the NPC record columns (a type
// without one) and the wormhole type's class and figures (0). Any failure (no
// file, not a database, a missing table or column, a wrong type) ends the read
// with that error and nothing of what was read.
Result<domain::library::LibraryFacts> load_library_facts();

}  // namespace vantrel::app
