// Putting the program's overview setup into every account's settings file and
// keeping it current: apply (the whole setup), update (the groups CCP added
// since, never those the player took out, never over a player's own setup),
// the overview-check job that updates on its own, and restore (an account's
// file as it was before the last change). Each writes only while no game
// client runs, backs the file up first, writes it checked, and holds the
// settings change lock from its first read to its last write. The overview
// routes and the job call these; each answers with the user's message.
#pragma once
#include "app/game_settings/checked_write.hpp"
#include "app/game_settings/overview_accounts.hpp"
#include "app/pagekit/handler_frame.hpp"
#include "domain/game_settings/overview_settings.hpp"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace vantrel::app {

using domain::game_settings::OverviewUpdate;

inline constexpr std::string_view kApplyStillLoadingText =
    "The game data is still loading (it needs this version's group list): try again in a minute.";
inline constexpr std::string_view kUpdateStillLoadingText = "The game data is still loading.";
inline constexpr std::string_view kUpToDateText = "Every overview is up to date.";
inline constexpr std::string_view kNoAccountsText = "No EVE accounts found on this PC.";
inline constexpr std::string_view kOverviewOnSummary = "Vantrel's overview is on";
inline constexpr std::string_view kUnknownAccountText = "Unknown account.";
inline constexpr std::string_view kNoAccountBackupText = "No backup for this account.";
inline constexpr std::string_view kBackupNotSettingsText = "The backup doesn't read as EVE settings.";
inline constexpr std::string_view kOverviewUpdatedTitle = "Overview updated";

struct OverviewRunResult {
    std::string message;
    bool ok = true;            // no account failed
    size_t groups_added = 0;   // update only
};

// Writes the updates into the account's file: the bytes read, patched (one
// edit per setting; a section lacking some of them gets the whole new
// section as one edit), backed up sealed into the run folder (made here),
// then written checked. Gives the new section, which `section` (what the
// updates were built from) with the updates in place is; or the failure text.
Result<SettingsValue> write_overview_section(const SettingsChangeLock& held, const OverviewAccount& account,
                                             const SettingsValue& section, std::span<const OverviewUpdate> changes,
                                             const fs::path& run_dir);

// "{summary} for {changed; ...}. It shows at the next login." and/or
// "Not changed: {failures; ...}."; no account at all: kNoAccountsText.
OverviewRunResult overview_run_summary(std::string_view summary, std::span<const std::string> changed,
                                       std::span<const std::string> failures);

// POST /overview/apply.
OverviewRunResult apply_overview();
// POST /overview/update and the overview-check job.
OverviewRunResult add_new_overview_groups();
// POST /overview/restore: the account's latest backup back in place, the
// current file kept in a "-restore" run first.
ActionOutcome restore_overview_backup(int64_t user_id);

using ToastFunction = std::function<void(std::string_view title, std::string_view body, std::string_view sound)>;
// The overview-check job: while auto update is on, the update, and a silent
// notice when it added groups.
void overview_auto_apply(const ToastFunction& toast);

}  // namespace vantrel::app
