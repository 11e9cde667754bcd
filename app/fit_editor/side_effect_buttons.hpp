// The toggles of a booster's side effects in the racks panel: one button per
// side effect the booster's type can have, labelled with the attribute it
// changes and by how much ("-10% shield capacity"), pressed when the pilot got
// it; a click posts the "side" edit. humanise_attr_name turns an attribute's
// stored name into those words.
#pragma once
#include "domain/fitting/fit_doc.hpp"
#include "domain/fitting/fitting_data.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantrel::app {

// The buttons of `effects` in their order, for the booster at `position` of
// the document's boosters; an effect that gives no button is left out.
std::string booster_side_effect_buttons(const domain::FittingData& data, const domain::Drug& booster, size_t position,
                                        std::span<const int64_t> effects);

// Nothing when the effect is unknown or has no modifier, when the booster's
// type lacks the first modifier's modifying attribute, or when the modified
// attribute has no name.
std::optional<std::string> side_effect_button(const domain::FittingData& data, const domain::Drug& booster,
                                              size_t position, int64_t effect_id);

// "shieldCapacity" as "shield capacity", "aoeCloudSize" as "explosion radius",
// "shieldHP" as "shield hp"; "HP" alone stays "h p".
std::string humanise_attr_name(std::string_view name);

}  // namespace vantrel::app
