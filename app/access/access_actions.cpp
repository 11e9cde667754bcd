/*
 * Works on the backups folder and the characters file, and reports every attempt as an
 * ActionOutcome carrying a finished sentence. pilot_action loads the store, changes it in memory,
 * saves it and only then starts follow-up work, so an early return leaves the file as it was.
 * backups_action turns a posted file name into a path only through a fresh folder listing. The
 * follow-up work of other features sits in slots behind one mutex, filled by the two setters at
 * the end. Errors thrown by that work are logged and don't change the outcome, because the save
 * has already succeeded.
 */
#include "app/access/access_actions.hpp"

#include "app/pagekit/page_cache.hpp"
#include "app/pagekit/page_clock.hpp"
#include "base/utf8.hpp"
#include "core/db/backup.hpp"
#include "core/db/db.hpp"
#include "core/esi/esi_store.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "core/storage/logger.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <utility>

namespace vantrel::app {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLogTarget = "vantrel::access";
// One slot for each PilotRemovalStep, whose value is the index: ProblemReports is 0, Mail 1,
// PlanetaryIndustry 2. A new step needs this number raised too, or its index falls outside the
// array.
constexpr size_t kRemovalSlots = 3;

// Guards both removal_slots and trader_change_slot. It isn't recursive, so it is held just long
// enough to copy or swap a slot, not while the work in it runs.
std::mutex removal_mutex;
std::array<PilotRemovalWork, kRemovalSlots> removal_slots;
TraderChangeWork trader_change_slot;

// Hands back a copy so the work runs with the mutex free. Work that called set_pilot_removal_step
// under the lock would be locking a mutex its own thread already holds.
PilotRemovalWork removal_slot(PilotRemovalStep step) {
    std::lock_guard lock(removal_mutex);
    return removal_slots[static_cast<size_t>(step)];
}

// The pilot is already gone from the file, so a clean-up step that fails only
// leaves stale data behind: it is logged and the next step still runs.
void run_removal_step(std::string_view what, const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& e) {
        core::log_error(kLogTarget, "{} after removing a pilot failed: {}", what, e.what());
    } catch (...) {
        core::log_error(kLogTarget, "{} after removing a pilot failed", what);
    }
}

void run_feature_step(PilotRemovalStep step, std::string_view what, int64_t id, std::string_view name) {
    PilotRemovalWork work = removal_slot(step);
    // An unfilled slot is skipped quietly. Calling an empty std::function throws, which would log
    // a failure where there is simply nothing to do.
    if (work) run_removal_step(what, [&] { work(id, name); });
}

// Runs after the save, when the file no longer holds the pilot. That is why the steps get the name
// along with the id: they couldn't look it up there.
void clean_up_after_removal(int64_t id, std::string_view name) {
    run_feature_step(PilotRemovalStep::ProblemReports, "noting the removal", id, name);
    run_removal_step("purging the stored replies", [&] { core::purge_pilot_replies(id); });
    run_feature_step(PilotRemovalStep::Mail, "forgetting the mail state", id, name);
    run_feature_step(PilotRemovalStep::PlanetaryIndustry, "forgetting the planetary-industry state", id, name);
    // Stored screens may still show the pilot.
    run_removal_step("forgetting the page snapshots", [] { forget_all_snapshots(); });
}

// The role is saved whatever the step does.
void after_trader_change() {
    // The inner scope ends the lock before the work is called, so the work may itself replace the
    // slot.
    TraderChangeWork work;
    {
        std::lock_guard lock(removal_mutex);
        work = trader_change_slot;
    }
    if (!work) return;
    try {
        work();
    } catch (const std::exception& e) {
        core::log_error(kLogTarget, "following the trader change failed: {}", e.what());
    } catch (...) {
        core::log_error(kLogTarget, "following the trader change failed");
    }
}

// Counts UTF-8 characters by skipping continuation bytes, which have the top bits 10. For "é",
// bytes C3 A9, C3 & C0 is C0 and counts, A9 & C0 is 80 and doesn't, so the result is 1 and not 2.
size_t code_points(std::string_view text) {
    return static_cast<size_t>(std::ranges::count_if(text, [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

bool is_backup_name(const std::string& name) { return name.size() >= 3 && name.ends_with(".db") && is_valid_utf8(name); }

// Uses the error_code forms, so a missing or unreadable folder gives an empty list instead of an
// exception. If an increment fails part way, the names read so far are still returned, sorted.
std::vector<std::string> backup_files_in(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (is_backup_name(name)) names.push_back(std::move(name));
    }
    std::ranges::stable_sort(names);
    return names;
}

ActionOutcome store_failure(const core::StoreError& e) { return ActionOutcome::failure(e.text()); }

}  // namespace

// The empty string is a valid value with the label "None", so callers must test the optional and
// not whether the role is empty.
std::optional<std::string_view> find_role_label(std::string_view role) {
    for (const PilotRole& r : pilot_roles)
        if (r.value == role) return r.label;
    return std::nullopt;
}

std::string pilot_removed_text(std::string_view name) { return fmt::format("{} removed from Vantrel.", name); }
std::string main_set_text(std::string_view name) { return fmt::format("{} is now your main.", name); }
std::string role_set_text(std::string_view name, std::string_view label) {
    return fmt::format("{}: role {}.", name, label);
}
std::string account_set_text(std::string_view name, std::string_view label) {
    return fmt::format("{} is on account {}.", name, label);
}
std::string account_cleared_text(std::string_view name) {
    return fmt::format("{}: no account label. Play buttons need one.", name);
}

std::vector<std::string> list_backup_files() {
    auto folder = core::backups_dir();
    if (!folder) return {};
    return backup_files_in(*folder);
}

ActionOutcome backups_action(std::string_view action, std::string_view file, std::string_view password,
                             std::string_view again) {
    auto folder = core::backups_dir();
    if (!folder) return ActionOutcome::failure(folder.error().text);
    if (action == "save") {
        if (password != again) return ActionOutcome::failure(std::string(kPasswordsDifferText));
        // The page clock gives fractional seconds; the file name is built from whole ones.
        const std::string name = core::backup_file_name(static_cast<int64_t>(std::floor(page_now())));
        if (auto saved = core::save_backup(core::db_path(), *folder / name, password); !saved)
            return ActionOutcome::failure(saved.error().text);
        return ActionOutcome::success(core::backup_saved_text(name, *folder));
    }
    if (action == "restore") {
        // Only a name the folder listing gave becomes a path.
        const std::vector<std::string> names = backup_files_in(*folder);
        auto listed = std::ranges::find(names, file);
        if (listed == names.end()) return ActionOutcome::failure(std::string(kBackupNotListedText));
        if (auto staged = core::stage_restore(*folder / *listed, core::config()->data_dir, password); !staged)
            return ActionOutcome::failure(staged.error().text);
        return ActionOutcome::success(core::restore_staged_text(*listed));
    }
    return ActionOutcome::failure(std::string(kUnknownActionText));
}

ActionOutcome pilot_action(int64_t character_id, std::string_view action, std::string_view role,
                           std::string_view account) {
    auto store = core::load_characters();
    if (!store) return store_failure(store.error());
    auto pilot = core::get_character(*store, character_id);
    if (!pilot) return ActionOutcome::failure(std::string(kPilotGoneText));
    // Taken as a separate copy because the messages and the clean-up need the name after the pilot
    // has left the store.
    const std::string name = pilot->name;

    std::string message;
    if (action == "remove") {
        core::remove_character(*store, character_id);
        // Removing the main pilot passes the mark to the first one listed. With no pilots left
        // there is nobody to mark, and front() on an empty list would be undefined.
        if (pilot->main && !store->characters.empty())
            core::set_main_character(*store, core::list_characters(*store).front().character_id);
        message = pilot_removed_text(name);
    } else if (action == "main") {
        core::set_main_character(*store, character_id);
        message = main_set_text(name);
    } else if (action == "role") {
        auto label = find_role_label(role);
        if (!label) return ActionOutcome::failure(std::string(kUnknownRoleText));
        // At most one pilot trades. If A is the trader and B is given the role, A goes to "" first
        // and then B to "trader", both in the same save.
        if (role == "trader") {
            for (const auto& [id, other] : store->characters) {
                if (id == character_id || other.role != "trader") continue;
                if (auto cleared = core::set_account_and_role(*store, id, std::nullopt, ""); !cleared)
                    return store_failure(cleared.error());
            }
        }
        if (auto set = core::set_account_and_role(*store, character_id, std::nullopt, std::string(role)); !set)
            return store_failure(set.error());
        message = role_set_text(name, *label);
    } else if (action == "account") {
        // The limit applies to characters after trimming, so 40 accented letters pass although
        // they take 80 bytes. A label of spaces trims to nothing, which clears the account and
        // picks the "no account label" message.
        const std::string_view label = trim_white_space(account);
        if (code_points(label) > kAccountLabelLimit)
            return ActionOutcome::failure(std::string(kAccountLabelTooLongText));
        if (auto set = core::set_account_and_role(*store, character_id, std::string(label), std::nullopt); !set)
            return store_failure(set.error());
        message = label.empty() ? account_cleared_text(name) : account_set_text(name, label);
    } else {
        return ActionOutcome::failure(std::string(kUnknownActionText));
    }

    // All four actions meet here. A failed save returns before any follow-up, so no stored data is
    // purged for a pilot who is still in the file.
    if (auto saved = core::save_characters(*store); !saved) return store_failure(saved.error());
    if (action == "remove") clean_up_after_removal(character_id, name);
    if (action == "role" || action == "main") after_trader_change();
    return ActionOutcome::success(std::move(message));
}

// The old function is moved out to the caller, who can put it back later. It is also destroyed
// there, after the lock is released.
PilotRemovalWork set_pilot_removal_step(PilotRemovalStep step, PilotRemovalWork work) {
    std::lock_guard lock(removal_mutex);
    return std::exchange(removal_slots[static_cast<size_t>(step)], std::move(work));
}

TraderChangeWork set_trader_change_step(TraderChangeWork work) {
    std::lock_guard lock(removal_mutex);
    return std::exchange(trader_change_slot, std::move(work));
}

}  // namespace vantrel::app
