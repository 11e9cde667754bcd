#include "domain/fitting/missing_skills.hpp"

namespace vantrel::domain {

std::vector<SkillNeed> missing_skills(const std::map<int64_t, int32_t>& skills, std::span<const SkillNeed> requirements) {
    std::vector<SkillNeed> out;
    for (const SkillNeed& need : requirements) {
        auto trained = skills.find(need.first);
        if (need.second > (trained == skills.end() ? 0 : trained->second)) out.push_back(need);
    }
    return out;
}

}  // namespace vantrel::domain
