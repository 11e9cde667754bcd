/*
 * Turns posted form values into record edits and stored settings, and a form function's result
 * into the outcome shown on the page. run_form_action wraps form_action_outcome in a closure and
 * leaves running it to save_then_redirect.
 */
#include "app/records/form_actions.hpp"

#include "app/records/settings_records.hpp"
#include "app/records/settings_values.hpp"
#include "core/storage/config.hpp"

namespace vantrel::app {

Status plex_vault_task(const FormPairs& pairs) { return settings_set(kPlexVaultKey, plex_vault_from_form(pairs)); }

Status remove_staple_task(int64_t type_id) { return edit_staples(type_id, std::nullopt, core::unix_now_f64()); }

Result<std::string> set_fly_as_task(int64_t pilot_id) {
    // A failed store returns here, so the confirmation text is given only after the choice was
    // saved.
    TRY_VOID(settings_set(kFlyAsKey, pilot_id));
    return std::string(pilot_id != 0 ? kFlyAsPickedText : kFlyAsFlyingText);
}

ActionOutcome form_action_outcome(const FormPairs& pairs, const FormFunction& form) {
    auto text = form(pairs);
    if (!text) return ActionOutcome::failure(std::move(text.error().text));
    return ActionOutcome::success(std::move(*text));
}

Reply run_form_action(FormPairs pairs, std::string page_path, FormFunction form) {
    // The closure owns the pairs and the function, so it doesn't depend on this call's parameters.
    return save_then_redirect(std::move(page_path), [pairs = std::move(pairs), form = std::move(form)] {
        return form_action_outcome(pairs, form);
    });
}

}  // namespace vantrel::app
