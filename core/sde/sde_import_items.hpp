// The item half of an SDE import: categories, groups, schematics, the type lines'
// item rows, blueprints, dogma attributes and effects, dungeons, warfare buffs,
// reprocessing materials and NPC stations, read from the opened SDE zip into an
// SdeItems. Called by import_sde_types_and_map; opens no database.
#pragma once
#include "base/result.hpp"
#include "core/sde/sde_data.hpp"
#include "core/sde/sde_lines.hpp"
#include "core/sde/sde_zip.hpp"

#include <vector>

namespace vantrel::core {

// Fails only when a member is missing or unreadable, or a line is not JSON; the
// error is read_zip_jsonl's. type_attrs and type_effects are left empty.
Result<SdeItems> import_sde_items_and_dogma(ZipArchive& zip, const std::vector<TypeLine>& types);

}  // namespace vantrel::core
