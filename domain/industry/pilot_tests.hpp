// Which products the industry scan considers, which pilot may build a blueprint
// or do science, who researches best and in which order pilots take
// manufacturing work. The scan and the project context call them on the plain
// records below, which the static-data and ESI loaders fill.
#pragma once
#include "domain/industry/industry_lookups.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace vantrel::domain {

// One type of the static data, as industry keeps it.
struct TypeInfo {
    std::string name;
    std::string group_name;
    std::string category_name;
    int64_t portion = 1;
    double volume = 0;                  // m³
    std::optional<int64_t> meta_group;  // none when the static data leaves it empty
    bool market = false;                // sold on the market
};
using TypeInfoMap = std::unordered_map<int64_t, TypeInfo>;

struct RequiredSkill {
    int64_t skill_id = 0;
    int32_t level = 0;
};

struct BlueprintInfo {
    int64_t product_type_id = 0;
    std::vector<RequiredSkill> skills;   // to run the manufacturing job
};

struct IndustryPilot {
    std::string name;
    std::optional<SkillMap> skills;   // none when they could not be read
};

// A plain Tech I or faction product on the market that is neither a capital
// ship, a freighter nor a structure the scan leaves out.
bool is_plain_product(const TypeInfoMap& types, const BlueprintInfo& blueprint);

// Industry 1 or more and every required level met.
bool can_build_blueprint(const SkillIndex& index, const BlueprintInfo& blueprint, const IndustryPilot& pilot);

// Science or Research at 1 or more.
bool can_do_science(const IndustryPilot& pilot, const SkillIndex& index);

// The position of the pilot with the best (Metallurgy, Research, Laboratory
// Operation), a later pilot winning a tie; nothing for no pilots.
std::optional<size_t> best_researcher(std::span<const IndustryPilot> pilots, const SkillIndex& index);

// Most manufacturing slots first, then the highest Industry plus Advanced
// Industry; equal pilots keep their order.
void sort_pilots_by_mfg_slots(std::vector<IndustryPilot>& pilots, const SkillIndex& index);

}  // namespace vantrel::domain
