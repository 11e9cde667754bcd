/*
 * Decides which products are plain enough to consider, checks pilots' skills against a blueprint
 * or science work, and ranks pilots by skill. Skills known by name are read through skill_level
 * with the caller's SkillIndex, while a blueprint's own requirements are looked up by id in the
 * pilot's skill map. Both rankings rest on the order of comparison, which settles what happens to
 * equal pilots.
 */
#include "domain/industry/pilot_tests.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <tuple>

namespace vantrel::domain {

namespace {

// Searched for inside the ship's group name, so "Freighter" also catches "Jump Freighter".
constexpr std::array<std::string_view, 8> kLeftOutShipGroups = {
    "Carrier",   "Dreadnought", "Titan",           "Supercarrier", "Force Auxiliary",
    "Freighter", "Capital Industrial Ship", "Industrial Command Ship"};

// Compared with the whole category name, unlike the ship groups above.
constexpr std::array<std::string_view, 7> kLeftOutCategories = {
    "Starbase", "Structure", "Celestial", "Planetary Industry", "Planetary Commodities", "Sovereignty Structures",
    "Infrastructure Upgrades"};

}  // namespace

bool is_plain_product(const TypeInfoMap& types, const BlueprintInfo& blueprint) {
    auto it = types.find(blueprint.product_type_id);
    if (it == types.end()) return false;
    const TypeInfo& t = it->second;
    // A missing meta group passes; a stated one must be 1.
    if (!t.market || (t.meta_group && *t.meta_group != 1)) return false;
    if (t.category_name == "Ship")
        return std::none_of(kLeftOutShipGroups.begin(), kLeftOutShipGroups.end(),
                            [&](std::string_view g) { return t.group_name.find(g) != std::string::npos; });
    return std::find(kLeftOutCategories.begin(), kLeftOutCategories.end(), t.category_name) ==
           kLeftOutCategories.end();
}

bool can_build_blueprint(const SkillIndex& index, const BlueprintInfo& blueprint, const IndustryPilot& pilot) {
    // An index without Industry means nobody can build. Testing pilot.skills here also lets the
    // lambda below dereference it.
    if (!index.contains("Industry") || !pilot.skills || pilot.skills->empty()) return false;
    if (skill_level(pilot.skills, index, "Industry") < 1) return false;
    return std::all_of(blueprint.skills.begin(), blueprint.skills.end(), [&](const RequiredSkill& r) {
        auto it = pilot.skills->find(r.skill_id);
        // A skill the pilot lacks counts as level 0, so it meets a required 0 but not a required
        // 1.
        return it == pilot.skills->end() ? r.level < 1 : it->second >= r.level;
    });
}

bool can_do_science(const IndustryPilot& pilot, const SkillIndex& index) {
    return skill_level(pilot.skills, index, "Science") >= 1 || skill_level(pilot.skills, index, "Research") >= 1;
}

std::optional<size_t> best_researcher(std::span<const IndustryPilot> pilots, const SkillIndex& index) {
    if (pilots.empty()) return std::nullopt;
    // Tuples compare from the left, so (5, 0, 0) beats (4, 5, 5): the later skills matter only
    // when the earlier ones are equal.
    auto key = [&](const IndustryPilot& p) {
        return std::tuple{skill_level(p.skills, index, "Metallurgy"), skill_level(p.skills, index, "Research"),
                          skill_level(p.skills, index, "Laboratory Operation")};
    };
    size_t best = 0;
    auto best_key = key(pilots[0]);
    for (size_t i = 1; i < pilots.size(); ++i) {
        const auto k = key(pilots[i]);
        // The negated < also accepts an equal key, which is how a later pilot wins a tie.
        if (!(k < best_key)) {
            best = i;
            best_key = k;
        }
    }
    return best;
}

void sort_pilots_by_mfg_slots(std::vector<IndustryPilot>& pilots, const SkillIndex& index) {
    // Keys are worked out once per pilot, so comparing needs no skill lookups and the full records
    // move only after the order is known.
    struct Keyed {
        int32_t slots;
        int64_t industry;   // a plain sum of the stored levels, which need not lie in 0..5
        size_t at;
    };
    std::vector<Keyed> keys;
    keys.reserve(pilots.size());
    for (size_t i = 0; i < pilots.size(); ++i) {
        const auto& s = pilots[i].skills;
        // The Industry level is widened before the addition, so the sum is made in 64 bits.
        keys.push_back({job_slots_from_skills(skill_level(s, index, "Mass Production"),
                                              skill_level(s, index, "Advanced Mass Production")),
                        int64_t{skill_level(s, index, "Industry")} + skill_level(s, index, "Advanced Industry"), i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
        return a.slots != b.slots ? a.slots > b.slots : a.industry > b.industry;
    });
    std::vector<IndustryPilot> sorted;
    sorted.reserve(pilots.size());
    // Each position appears once in keys, so no pilot is moved from twice.
    for (const Keyed& k : keys) sorted.push_back(std::move(pilots[k.at]));
    pilots = std::move(sorted);
}

}  // namespace vantrel::domain
