// The fit editor page ("/fittings"): the editor's block with its toolbar, the
// paste and save drawers, the fits to open, the part browser, the fit and the
// side panel of numbers, improvements and faction sets, each with the choice
// lists that don't depend on the fit, and the browser script at its end, which
// fills the rest from the edit answers. The "fittings" screen renders it.
#pragma once
#include "app/pagekit/forms.hpp"
#include "domain/fitting/fitting_data.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kFitEditorScriptAsset = "fit_editor.js";

// The editor block over the shared fitting data, or <p class="bad"> with the
// reason it can't be loaded (the script then finds no "fe" and stays idle).
std::string render_fit_editor_page(const QueryMap& query);
// The same over fitting data in hand.
std::string render_fit_editor_page(const domain::FittingData& data, const QueryMap& query);

// The label a system effect (group 920) is listed under in "Space", or the
// empty text when it isn't listed: "Class 5 Pulsar Effects" -> "C5 Pulsar",
// "Metaliminal " taken out of storms, " System Effects" out of the
// "Triglavian Invasion" names.
std::string system_effect_label(std::string_view name);
// (type id, label) of every listed system effect, by label in byte order.
std::vector<std::pair<int64_t, std::string>> system_effect_options(const domain::FittingData& data);

}  // namespace vantrel::app
