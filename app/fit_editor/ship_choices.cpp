/*
 * Builds the option markup the fit editor offers from the player's own ships. The task loads the
 * fitting data, reads the owned ships once and hands that same list to both option builders, so
 * the two texts describe the same hangars.
 */
#include "app/fit_editor/ship_choices.hpp"

#include "app/fit_editor/hull_picker.hpp"
#include "app/fit_editor/scene_evaluation.hpp"
#include "app/fittings/fitting_data_loader.hpp"
#include "app/fittings/owned_ships.hpp"
#include "app/pagekit/format.hpp"

#include <fmt/format.h>

#include <string_view>

namespace vantrel::app {

std::string boosting_ship_options(const domain::FittingData& data, std::span<const ShipFit> owned) {
    std::string options;
    for (const ShipFit& ship : owned) {
        // A case-sensitive match on the fit text. The leading space means a text that merely
        // begins with these words does not count.
        if (!ship.eft.contains(" Command Burst") && !ship.eft.contains(" Foreman Burst")) continue;
        std::string_view name = ship.name;
        if (name.empty()) {
            auto type = data.type_names.find(ship.type_id);
            name = type != data.type_names.end() ? std::string_view(type->second) : "Ship";
        }
        options += fmt::format("<option value=\"{}{}\">{} ({})</option>", kOwnedBoostPrefix, ship.item_id,
                               html_escape(name), html_escape(ship.pilot));
    }
    if (options.empty()) return options;
    return fmt::format("<optgroup label=\"Your ships\">{}</optgroup>", options);
}

boost::json::object fit_editor_ship_task(int64_t ship_type_id) {
    auto data = load_fitting_data();
    // Checked before the ships are read, so a failed load returns an object with neither key.
    if (!data) return {};
    const std::vector<ShipFit> owned = owned_ship_fits(**data);
    boost::json::object out;
    out["boosts"] = boosting_ship_options(**data, owned);
    out["hulls"] = hull_picker_options(**data, ship_type_id, owned);
    return out;
}

}  // namespace vantrel::app
