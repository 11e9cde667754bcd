// The bodies of the planetary-industry forms: each takes the posted pairs, changes
// its own keys of the "pi" setting and answers the note or the error text; and
// resolve_pi_system, which turns a typed name into the game's spelling. The /pi
// routes run these on the blocking pool.
#pragma once
#include "app/pagekit/forms.hpp"
#include "base/result.hpp"

#include <boost/json/value.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kPickSystemText = "Pick a system.";
inline constexpr std::string_view kLeadHoursText = "Warn between 0.5 and 72 hours ahead.";
inline constexpr std::string_view kColoniesReadingText = "Reading your colonies. Reload in a minute.";
inline constexpr std::string_view kPiSettingsSavedText = "Saved. Rescanning.";
inline constexpr std::string_view kPiTermsSavedText = "Saved per-system terms. Rescanning.";
inline constexpr std::string_view kPiOfficeTaxesSavedText = "Saved office taxes. Rescanning.";
inline constexpr std::string_view kPiPlanNotReadyText = "The plan is still being worked out. Try again in a minute.";

std::string no_system_called_text(std::string_view name);

// What the bodies reach outside the settings: how "pi" is read for an edit
// (a failed read fails the body, and nothing is stored), the view refresh that
// follows a change, and the start of the background colony reading.
struct PiFormHooks {
    std::function<Result<boost::json::value>()> read_for_edit;
    std::function<void()> spawn_pi_view_refresh;
    std::function<Status()> start_pi_colony_refresh;
};

// The hooks the dashboard runs with.
const PiFormHooks& pi_form_hooks();

// The game's spelling of the k-space system with planets whose name equals the
// trimmed text with ASCII case folded; else the error text.
Result<std::string> resolve_pi_system(std::string_view name);

Result<std::string> pi_save_settings(const FormPairs& pairs, const PiFormHooks& hooks = pi_form_hooks());
Result<std::string> pi_change_systems(const FormPairs& pairs, const PiFormHooks& hooks = pi_form_hooks());
Result<std::string> pi_save_terms(const FormPairs& pairs, const PiFormHooks& hooks = pi_form_hooks());
Result<std::string> pi_set_mode(const FormPairs& pairs, const PiFormHooks& hooks = pi_form_hooks());
Result<std::string> pi_set_factory_product(const FormPairs& pairs, const PiFormHooks& hooks = pi_form_hooks());
Result<std::string> pi_save_planet_taxes(const FormPairs& pairs, const PiFormHooks& hooks = pi_form_hooks());
Result<std::string> pi_restart_form(const FormPairs& pairs, const PiFormHooks& hooks = pi_form_hooks());
// Writes the current view's planned colony templates.
Result<std::string> pi_templates_body(const FormPairs& pairs);

}  // namespace vantrel::app
