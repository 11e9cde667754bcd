/*
 * Answers stock, skill and category questions from maps the caller has already loaded. Both skill
 * functions go from name to type id to level, and a gap at either step counts as level 0 instead
 * of failing.
 */
#include "domain/industry/industry_lookups.hpp"

#include <algorithm>

namespace vantrel::domain {

namespace {

// Division in C++ truncates towards zero, so a negative holding needs the extra step down: −3 over
// 2 gives −2, not −1.
int64_t floor_div(int64_t held, int64_t quantity) {   // quantity > 0
    const int64_t q = held / quantity;
    return (held % quantity != 0 && held < 0) ? q - 1 : q;
}

}  // namespace

int64_t runs_from_stock(std::span<const MaterialLine> materials, const StockMap& stock) {
    std::optional<int64_t> fewest;
    for (const MaterialLine& m : materials) {
        if (m.quantity <= 0) continue;
        auto it = stock.find(m.type_id);
        // A material missing from the stock counts as 0 held, which limits the answer to 0 runs or
        // fewer.
        const int64_t runs = floor_div(it == stock.end() ? 0 : it->second, m.quantity);
        fewest = fewest ? std::min(*fewest, runs) : runs;
    }
    return fewest.value_or(0);
}

int32_t skill_level(const std::optional<SkillMap>& skills, const SkillIndex& index, std::string_view name) {
    if (!skills) return 0;
    auto id = index.find(name);
    if (id == index.end()) return 0;
    auto level = skills->find(id->second);
    return level == skills->end() ? 0 : level->second;
}

std::string_view item_kind_label(std::string_view category_name, std::string_view group_name) {
    const std::string_view c = category_name;
    if (c == "Ship") return kKindShips;
    if (c == "Drone" || c == "Fighter") return kKindDrones;
    // The trailing space in the prefix matters: a group that merely starts with the letters "Rig"
    // stays a module.
    if (c == "Module") return group_name.starts_with("Rig ") ? kKindRigs : kKindModules;
    if (c == "Charge") return kKindCharges;
    if (c == "Implant") return kKindImplants;
    if (c == "Subsystem") return kKindSubsystems;
    if (c == "Structure" || c == "Starbase" || c == "Orbitals" || c == "Structure Module" ||
        c == "Sovereignty Structures" || c == "Infrastructure Upgrades")
        return kKindStructures;
    if (c == "Deployable") return kKindDeployables;
    return kKindOther;
}

// Levels of 5 in both skills give 0.15 + 0.25 = 0.40 for material efficiency and 0.15 + 0.15 =
// 0.30 for time efficiency.
double research_speed_bonus(ResearchKind kind, const std::optional<SkillMap>& skills, const SkillIndex& index) {
    const double lab = 0.03 * skill_level(skills, index, "Advanced Laboratory Operation");
    if (kind == ResearchKind::MaterialEfficiency) return lab + 0.05 * skill_level(skills, index, "Metallurgy");
    return lab + 0.03 * skill_level(skills, index, "Research");
}

}  // namespace vantrel::domain
