#include "domain/fitting/fitting_data.hpp"

#include <algorithm>

namespace vantrel::domain {

bool is_booster_side_effect(int64_t effect_id) {
    return std::find(kBoosterSideEffectIds.begin(), kBoosterSideEffectIds.end(), effect_id) !=
           kBoosterSideEffectIds.end();
}

std::vector<int64_t> booster_side_effect_ids(const FittingData& data, int64_t type_id) {
    std::vector<int64_t> out;
    auto it = data.type_effects.find(type_id);
    if (it == data.type_effects.end()) return out;
    for (int64_t effect : it->second)
        if (is_booster_side_effect(effect)) out.push_back(effect);
    return out;
}

}  // namespace vantrel::domain
