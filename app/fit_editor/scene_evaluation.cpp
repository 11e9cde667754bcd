/*
 * Evaluates a fit together with the fleet boosts its scene names. evaluate_fit_in_scene first
 * turns the boosts choice into buff values through boosting_ship_fit, then passes them to the
 * evaluation. An owned ship is looked up, imported and given its own pilot's skills; an error on
 * that path fails the whole evaluation.
 */
#include "app/fit_editor/scene_evaluation.hpp"

#include "app/fit_editor/pilot_skills.hpp"
#include "app/fittings/owned_ships.hpp"
#include "base/ascii.hpp"
#include "core/storage/character_store.hpp"
#include "domain/fitting/fit_import.hpp"
#include "domain/fitting/fleet_boosts.hpp"

#include <fmt/format.h>

#include <string>

namespace vantrel::app {

namespace {

// The skills choice of the signed-in character named `owner`, first in the
// characters' list order; the preset pilot when none is (or the file can't be read).
std::string pilot_choice_named(std::string_view owner) {
    if (auto store = core::load_characters())
        for (const core::Character& c : core::list_characters(*store))
            if (c.name == owner) return fmt::format("{}", c.character_id);
    return std::string(kAllSkillsPilot);
}

Result<std::vector<domain::BuffValue>> owned_ship_buffs(const FittingDataHandle& data, int64_t item_id) {
    for (const ShipFit& ship : owned_ship_fits(*data)) {
        if (ship.item_id != item_id) continue;
        domain::ImportedFit imported = TRY(domain::import_fit_text(*data, ship.eft));
        // The boosts depend on the skills of the pilot who owns the ship, not on those of the fit
        // being edited.
        imported.fit.skills = TRY(cached_pilot_skills(pilot_choice_named(ship.pilot))).skills;
        return domain::boosting_fit_buffs(data, imported.fit);
    }
    return fail(std::string(kBoostingShipGoneText));
}

}  // namespace

Result<std::vector<domain::BuffValue>> boosting_ship_fit(const FittingDataHandle& data, std::string_view boosts) {
    // An id that doesn't parse becomes 0 and is looked up like any other.
    if (boosts.starts_with(kOwnedBoostPrefix))
        return owned_ship_buffs(data, parse_decimal_i64(boosts.substr(kOwnedBoostPrefix.size())).value_or(0));
    // A choice that names no standard fit means no boosts, not an error.
    if (auto fit = domain::standard_boosting_fit(*data, boosts)) return domain::boosting_fit_buffs(data, *fit);
    return std::vector<domain::BuffValue>{};
}

Result<domain::FitEvaluation> evaluate_fit_in_scene(const FittingDataHandle& data, const domain::Doc& doc,
                                                    const std::map<int64_t, int32_t>& skills) {
    const std::vector<domain::BuffValue> boosts = TRY(boosting_ship_fit(data, doc.scene.boosts));
    return domain::evaluate_fit_with_boosts(data, doc, skills, boosts);
}

}  // namespace vantrel::app
