// The fit editor's evaluation of a fit in its scene, with the boosting ship the
// scene chooses: one of the five standard command ships, or one of the
// player's own assembled ships (flown with its owner's skills). Every editor
// route that shows figures, the upgrades tab and the console's fit check call
// evaluate_fit_in_scene; the figures themselves are domain/fitting/fit_evaluation's.
#pragma once
#include "app/fittings/fitting_data_loader.hpp"
#include "base/result.hpp"
#include "domain/fitting/fit_doc.hpp"
#include "domain/fitting/fit_evaluation.hpp"
#include "domain/fitting/scene_rules.hpp"

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kOwnedBoostPrefix = "ship:";
inline constexpr std::string_view kBoostingShipGoneText =
    "That boosting ship isn't in your hangars any more. Pick other boosts.";

// The buffs of the scene's boosting ship. "ship:" and an item id (an optional
// sign and digits; anything else reads as 0) is an owned ship, its fit text
// imported and flown by the signed-in character named as its owner (else with
// every skill at V): kBoostingShipGoneText when no owned ship has that id, the
// import's or the skills read's text when they fail. A standard name gives its
// standard ship's buffs, none when the data lacks its hull or burst module;
// any other text none. Reads ESI for an owned ship.
Result<std::vector<domain::BuffValue>> boosting_ship_fit(const FittingDataHandle& data, std::string_view boosts);

// The document evaluated with the pilot's skills in its scene; fails only
// with boosting_ship_fit's texts.
Result<domain::FitEvaluation> evaluate_fit_in_scene(const FittingDataHandle& data, const domain::Doc& doc,
                                                    const std::map<int64_t, int32_t>& skills);

}  // namespace vantrel::app
