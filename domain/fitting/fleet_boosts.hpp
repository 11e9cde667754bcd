// The boosting ships a fit's scene can name without the player owning one: the
// five standard command ships, each fitted the way the strongest pilot flies
// it, and the buffs any boosting fit (standard or the player's own) gives. The
// fit editor's scene evaluation adds those buffs to the fit's own bursts.
#pragma once
#include "domain/fitting/dogma.hpp"
#include "domain/fitting/scene_rules.hpp"

#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vantrel::domain {

// One choice of the scene's `boosts`; hull, burst module and mindlink are the
// static data's exact type names.
struct StandardBoost {
    std::string_view boosts;
    std::string_view hull;
    std::string_view burst;
    std::string_view implant;
};

std::span<const StandardBoost> standard_boosts();

// The fit of the standard boosting ship that `boosts` names exactly: its hull
// with one running burst module per charge of the data (category 8) that goes
// in it, each loaded with its charge in ascending charge id, the mindlink when
// the data has it, and every skill at V. Nothing for any other text, or when
// the data lacks the hull or the burst module.
std::optional<EngineFit> standard_boosting_fit(const FittingData& data, std::string_view boosts);

// The buffs a boosting fit gives: the burst buffs of its own model.
std::vector<BuffValue> boosting_fit_buffs(const std::shared_ptr<const FittingData>& data, const EngineFit& fit);

}  // namespace vantrel::domain
