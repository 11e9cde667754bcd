// How the Mining screen tells the player how each ore is valued, and the folding
// panel "How you sell your ore" whose form stores the `mining_value` setting.
// The Mining screen places the panel and basis cells; POST /mining/value saves.
#pragma once
#include "app/pagekit/forms.hpp"
#include "base/result.hpp"
#include "core/storage/characters_file.hpp"
#include "domain/mining/ore_value.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kOreValuesUpdatedText = "Ore values updated.";
inline constexpr std::string_view kTaxNotNumberText = "The tax must be a number.";
inline constexpr std::string_view kTaxRangeText = "The tax must be between 0 and 100%.";

// The text of an ore's basis cell.
std::string render_ore_value_basis(const domain::OreBasis& basis);

// The panel with its form, from the stored setting and the pilots. Never fails.
std::string render_ore_value_page();

// "Best pilot for each ore", then one option per pilot (names escaped).
std::string render_pilot_options(std::span<const core::Character> characters, int64_t current);

// The trimmed first value of `field` when it is one of `allowed` exactly, else
// "Pick a {field} from the list.".
Result<std::string> validate_form_choice(const FormPairs& pairs, std::string_view field,
                                         std::span<const std::string_view> allowed);

// Checks the posted form and stores it whole: the note, or the first refusal
// (and then nothing is stored).
Result<std::string> save_ore_value_settings(const FormPairs& pairs);

}  // namespace vantrel::app
