/*
 * Reads, writes and prunes the stored planetary-industry values. An edit starts from one of the
 * reads that pass a database error on, so the caller can stop before saving; the page loads are
 * the same reads with that error turned into an empty record. Loads and saves take no lock
 * themselves: whoever edits holds the matching mutex across both.
 */
#include "app/planetary/pi_state.hpp"

#include "app/access/access_actions.hpp"
#include "app/records/settings_values.hpp"
#include "base/json_read.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"

#include <boost/json/object.hpp>

#include <string>

namespace vantrel::app {

namespace json = boost::json;

Result<json::value> pi_setting_for_edit(std::string_view key) {
    // A failed read returns here, before the missing-row case below could pass it off as an empty
    // value.
    auto stored = TRY(core::setting_text(core::db_path(), key));
    const bool choices = key == kPiSettingsKey;
    if (!stored) return choices ? json::value(json::object()) : json::value(nullptr);
    // A repeated member makes a colony record unreadable, but isn't by itself a reason to lock the
    // player out of editing their choices.
    auto value = parse_json(*stored, {.reject_duplicate_keys = !choices});
    if (choices) {
        // Valid JSON of another kind, such as an array, fails too.
        if (!value || !value->is_object()) return fail(std::string(kPiSettingsUnreadableText));
        return std::move(*value);
    }
    if (!value) return json::value(nullptr);
    return std::move(*value);
}

Result<RestartState> pi_restart_state_for_edit() {
    const json::value stored = TRY(pi_setting_for_edit(kPiRestartStateKey));
    auto state = pi_restart_state_from_json(stored);
    return state ? std::move(*state) : RestartState{};
}

Result<CheckState> pi_colony_state_for_edit() {
    const json::value stored = TRY(pi_setting_for_edit(kPiColonyStateKey));
    auto state = pi_colony_state_from_json(stored);
    return state ? std::move(*state) : CheckState{};
}

RestartState pi_restart_state_load() { return pi_restart_state_for_edit().value_or(RestartState{}); }

CheckState pi_colony_state_load() { return pi_colony_state_for_edit().value_or(CheckState{}); }

void pi_restart_state_save(const RestartState& state) {
    (void)settings_set(kPiRestartStateKey, write_pi_restart_state(state));
}

void pi_colony_state_save(const CheckState& state) {
    (void)settings_set(kPiColonyStateKey, colony_state_to_json(state));
}

std::mutex& pi_restart_lock() {
    static std::mutex* lock = new std::mutex;   // jobs may still run while statics go
    return *lock;
}

std::mutex& pi_colony_check_lock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

// Each record is loaded, pruned and saved by itself, so a failed read of one doesn't keep the
// pilot's colonies in the other.
void pi_forget_pilot_colonies(int64_t character_id) {
    std::scoped_lock check(pi_colony_check_lock());
    {
        // Held from load to save, so no other edit made under this lock can slip in between and be
        // overwritten.
        std::scoped_lock restart(pi_restart_lock());
        if (auto state = pi_restart_state_for_edit()) {
            std::erase_if(state->colonies, [&](const Colony& c) { return c.character_id == character_id; });
            pi_restart_state_save(*state);
        }
    }
    // The colony state is never written under the restart lock.
    if (auto state = pi_colony_state_for_edit()) {
        std::erase_if(state->colonies, [&](const Actual& a) { return a.character_id == character_id; });
        pi_colony_state_save(*state);
    }
}

void install_pi_state_removal() {
    (void)set_pilot_removal_step(PilotRemovalStep::PlanetaryIndustry,
                                 [](int64_t character_id, std::string_view) { pi_forget_pilot_colonies(character_id); });
}

}  // namespace vantrel::app
