/*
 * Folds single elements of ESI replies into containers the caller owns, and picks one pilot out of
 * a list. The collectors keep no state between calls, so the caller loops over the reply and its
 * maps and sets carry the result.
 */
#include "app/character/character_lookups.hpp"

#include "base/json_util.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::app {
namespace {

// Whole points held to 32 bits. The clamp comes first: converting a double out
// of int32's range is undefined.
int32_t whole_standing(const boost::json::value* standing) {
    if (!standing) return 0;
    std::optional<double> v = json_opt_f64(*standing);
    if (!v || std::isnan(*v)) return 0;
    // Only a JSON double can hold a fraction; std::round takes 2.5 to 3 and -2.5 to -3.
    double points = standing->is_double() ? std::round(*v) : *v;
    points = std::clamp(points, static_cast<double>(std::numeric_limits<int32_t>::min()),
                        static_cast<double>(std::numeric_limits<int32_t>::max()));
    return static_cast<int32_t>(points);
}

}  // namespace

void collect_trained_skills(SkillMap& skills, const boost::json::value& element) {
    auto id = json_member_i64(element, "skill_id");
    if (!id) return;
    auto level = json_member_i64(element, "trained_skill_level");
    if (!level) return;
    // ESI's levels are 0 to 5: keeping the low 32 bits changes nothing real.
    skills.insert_or_assign(*id, static_cast<int32_t>(*level));
}

void collect_contact_standings(const std::unordered_set<int64_t>& watched, std::unordered_map<int64_t, int32_t>& standings,
                               std::unordered_set<int64_t>& others, const boost::json::value& element) {
    auto id = json_member_i64(element, "contact_id");
    if (!id || *id <= 0) return;
    if (!watched.empty() && watched.contains(*id)) {
        // A watched contact whose standing is missing or unreadable is stored as 0, so it still
        // gets an entry.
        standings.insert_or_assign(*id, whole_standing(json_member(element, "standing")));
        return;
    }
    others.insert(*id);
}

std::optional<core::Character> find_character_by_id(std::vector<core::Character> characters, int64_t character_id) {
    // The list is a by-value parameter, so the match can be moved out instead of copied.
    for (auto& c : characters)
        if (c.character_id == character_id) return std::move(c);
    return std::nullopt;
}

}  // namespace vantrel::app
