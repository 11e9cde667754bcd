// Small per-pilot lookups other features share: the trained skill levels of an
// ESI skills reply, the standings of watched contacts in an ESI contacts reply,
// and a pilot by id among the stored ones. The fit editor and the gank watch
// call them, one reply element at a time; all are pure and never fail.
#pragma once
#include "core/storage/characters_file.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vantrel::app {

using SkillMap = std::unordered_map<int64_t, int32_t>;

// Adds skill_id -> trained level of one element of the reply's "skills" array
// (a later element for the same skill wins); an element without both integers
// adds nothing.
void collect_trained_skills(SkillMap& skills, const boost::json::value& element);

// One contact: a watched id's standing rounded to whole points (halves away
// from zero, held to 32 bits) into `standings`, any other id above 0 into
// `others`; an element without such an id is skipped.
void collect_contact_standings(const std::unordered_set<int64_t>& watched, std::unordered_map<int64_t, int32_t>& standings,
                               std::unordered_set<int64_t>& others, const boost::json::value& element);

// The first pilot with that id; the list is consumed.
std::optional<core::Character> find_character_by_id(std::vector<core::Character> characters, int64_t character_id);

}  // namespace vantrel::app
