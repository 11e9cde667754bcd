// Small readers pages and calculators share: gank counts per solar system for
// route heat, the saved bookmarks, and two maps built from skill data (skill ids
// by name, trained levels by skill id). Route and bookmark screens, the
// reprocessing calculator and the trade pages call them; none fails.
#pragma once
#include "core/db/sqlite.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::app {

// System id -> (kills stored in that system, 0). Empty when the database can't be read.
std::unordered_map<int64_t, std::pair<int32_t, int32_t>> gank_counts_by_system();

// The elements of the `bookmarks` setting; empty unless it holds a JSON array.
std::vector<boost::json::value> bookmarks_load(const std::filesystem::path& db_file);

// Name -> id from the caller's statement, whose rows are (name text, id integer);
// a later row with the same name wins and rows that don't read are skipped.
std::unordered_map<std::string, int64_t> skill_ids_by_name(core::Stmt& statement);

// Skill id -> trained level from the elements of ESI's `skills` array; a missing
// or unreadable figure counts as 0 and a later element of the same skill wins.
std::unordered_map<int64_t, int32_t> skill_levels_by_id(std::span<const boost::json::value> skills);

}  // namespace vantrel::app
