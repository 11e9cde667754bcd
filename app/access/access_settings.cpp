/*
 * Checks the posted EVE application settings, stores them in .env and the running configuration,
 * and sets off the work that depends on them. All the checks come before the first write, so a
 * refused form changes nothing. use_shared_application goes through eve_access_save with empty
 * texts, and a star map download starts through start_star_map_thread, where a test can put its
 * own starter.
 */
#include "app/access/access_settings.hpp"

#include "app/server/jobs.hpp"
#include "app/starmap/star_map.hpp"
#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "core/sde/sde_lookups.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/config.hpp"

#include <fmt/format.h>

#include <array>
#include <mutex>
#include <utility>

namespace vantrel::app {

namespace {

// Held across the .env write and the configuration change.
std::mutex save_mutex;

// Guards starter_override; while that is empty, the star map's own functions run.
std::mutex starter_mutex;
std::function<Status(bool)> starter_override;

}  // namespace

std::string line_break_text(std::string_view label) { return fmt::format("{} must not contain a line break.", label); }
std::string env_write_failed_text(std::string_view why) { return fmt::format("Couldn't write .env: {}", why); }

ActionOutcome eve_access_save(std::string_view client_id, std::string_view contact, std::string_view callback_url) {
    const std::string_view id = trim_white_space(client_id);
    const std::string_view who = trim_white_space(contact);
    const std::string_view callback = trim_white_space(callback_url);

    const std::array<std::pair<std::string_view, std::string_view>, 3> fields{
        {{kClientIdLabel, id}, {kContactLabel, who}, {kCallbackLabel, callback}}};
    for (const auto& [label, text] : fields)
        if (core::check_env_value(text)) return ActionOutcome::failure(line_break_text(label));

    // Empty or "unset" selects the build's own application, which a build may lack.
    const bool shared = id.empty() || ascii_iequals(id, "unset");
    if (shared && trim_white_space(core::default_client_id()).empty())
        return ActionOutcome::failure(std::string(kClientIdRequiredText));
    if (core::contact_problem(core::env_value_or(who, std::nullopt)))
        return ActionOutcome::failure(std::string(kContactRequiredText));
    const std::string callback_text = callback.empty() ? std::string(core::kDefaultCallbackUrl) : std::string(callback);

    {
        std::lock_guard lock(save_mutex);
        const std::filesystem::path env_file = core::config()->home_dir / ".env";
        // The ID is written as typed, even when it is empty or "unset"; only an empty callback is
        // replaced, by the default one.
        auto written = core::save_env(env_file, {{"EVE_CLIENT_ID", std::string(id)},
                                                 {"EVE_CONTACT", std::string(who)},
                                                 {"EVE_CALLBACK_URL", callback_text}});
        // Returning here skips the configuration change, so after a failed write the program goes
        // on with its old settings.
        if (!written) return ActionOutcome::failure(env_write_failed_text(written.error().text));
        core::set_access_settings(id, who, callback_text);
    }
    // The finance sync that ran before there was a contact failed, and its next
    // run is up to an hour away.
    (void)run_job_soon("finance-sync");

    if (core::sde_version(core::universe_db_path())) return ActionOutcome::success(std::string(kAccessSavedText));
    // The settings are already saved at this point and stay so when the download can't start; the
    // failure note then tells of the download only.
    if (auto started = start_star_map_thread(false); !started) return ActionOutcome::failure(started.error().text);
    return ActionOutcome::success(std::string(kSavedStarMapComingText));
}

ActionOutcome use_shared_application(std::string_view contact) {
    // Checked before the save so that the note says there is no shared application;
    // eve_access_save would answer the empty ID with "Client ID is required."
    if (trim_white_space(core::default_client_id()).empty())
        return ActionOutcome::failure(std::string(kNoSharedApplicationText));
    ActionOutcome saved = eve_access_save("", contact, "");
    if (!saved.ok) return saved;
    return ActionOutcome::success(std::string(kUsingSharedApplicationText));
}

Status start_star_map_thread(bool forced) {
    std::function<Status(bool)> starter;
    {
        std::lock_guard lock(starter_mutex);
        // Copied under the lock and called outside it, so a starter may itself call
        // set_star_map_starter_for_tests without a deadlock.
        starter = starter_override;
    }
    if (starter) return starter(forced);
    return forced ? force_star_map_download() : start_star_map_download();
}

void set_star_map_starter_for_tests(std::function<Status(bool forced)> starter) {
    std::lock_guard lock(starter_mutex);
    starter_override = std::move(starter);
}

}  // namespace vantrel::app
