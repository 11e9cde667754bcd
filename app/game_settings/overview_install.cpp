/*
 * Changes the overview settings of game accounts and puts earlier files back. Apply and update
 * build a list of settings per account and send it through an OverviewRun, which refuses while
 * clients run, has write_overview_section patch, back up and write the file, then records the
 * written groups and collects the labels and failures that overview_run_summary turns into the
 * user's message. One account's failure doesn't stop the others. Restore works on a single file
 * and writes the backup's whole bytes instead of a patch. The lock comes first in each, since what
 * is written rests on what was read under it.
 */
#include "app/game_settings/overview_install.hpp"

#include "app/game_settings/client_count.hpp"
#include "app/game_settings/settings_backups.hpp"
#include "app/game_settings/settings_clock.hpp"
#include "app/game_settings/settings_files.hpp"
#include "base/text_pieces.hpp"
#include "core/storage/file_io.hpp"
#include "core/storage/seal.hpp"
#include "domain/game_settings/settings_lookups.hpp"
#include "domain/game_settings/settings_patch.hpp"
#include "domain/game_settings/settings_reader.hpp"
#include "platform/toast.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace vantrel::app {

namespace gs = domain::game_settings;

namespace {

std::string account_file_name(int64_t user_id) { return settings_file_name(kUserSettingsPrefix, user_id); }

// The span owns nothing: the string passed in must outlive it.
std::span<const uint8_t> as_bytes(const std::string& bytes) { return gs::settings_bytes(bytes); }

// Chooses between one edit per setting and one for the whole section. With changes to A and B and
// a section holding both, the edits go to overview/A and overview/B; if B is absent, a single edit
// replaces overview with new_section, which must therefore already be `section` with the changes
// in it. No changes give no edits. Values are cloned because the caller still has to return
// new_section and the changes are only lent.
std::vector<gs::SettingsEdit> overview_edits(const SettingsValue& section, std::span<const OverviewUpdate> changes,
                                             const SettingsValue& new_section) {
    const bool all_there = std::ranges::all_of(
        changes, [&](const OverviewUpdate& u) { return gs::settings_dict_get(section, u.key) != nullptr; });
    std::vector<gs::SettingsEdit> edits;
    // The patcher replaces only settings that are there: a new one comes in a new section.
    if (!all_there) {
        edits.push_back({{std::string(kOverviewKey)}, gs::clone_value(new_section)});
        return edits;
    }
    for (const OverviewUpdate& u : changes) edits.push_back({{std::string(kOverviewKey), u.key}, gs::clone_value(u.value)});
    return edits;
}

int64_t settings_stamp() { return static_cast<int64_t>(now_filetime()); }

// One apply or update run over the accounts: the client count taken once, one
// run folder and stamp for every account it writes, and each account's outcome.
class OverviewRun {
public:
    // Keeps a reference to the lock, so the lock must outlive the run.
    explicit OverviewRun(const SettingsChangeLock& held) : held_(held) {}

    // False, with the account's failure, while clients run.
    bool clients_closed(const OverviewAccount& account) {
        if (clients_ == 0) return true;
        fail(account, open_clients_text(clients_));
        return false;
    }
    // Writes the updates and records what the file now holds; false, with the
    // account's failure, when the write fails.
    bool write(const ListedOverviewAccount& listed, std::span<const OverviewUpdate> updates,
               const PresetSkipMap& kept_out = {}) {
        auto written = write_overview_section(held_, listed.account, listed.section, updates, run_dir_);
        if (!written) {
            fail(listed.account, written.error().text);
            return false;
        }
        // Only after a successful write: groups recorded but never written would look like the
        // player's removals at the next check.
        record_overview_applied(listed.account.user_id, *written, kept_out);
        changed.push_back(listed.account.label);
        return true;
    }
    int64_t stamp() const { return stamp_; }

    std::vector<std::string> changed, failed;

private:
    // Inside the class this name hides the free fail() with which write_overview_section returns
    // its errors.
    void fail(const OverviewAccount& account, std::string_view why) {
        failed.push_back(fmt::format("{}: {}", account.label, why));
    }

    const SettingsChangeLock& held_;
    const size_t clients_ = count_game_clients();
    // Only a path: the first backup creates the folder, so a run that writes nothing leaves none
    // behind. Accounts can share it because each file name carries its user id.
    const fs::path run_dir_ = settings_backup_run_dir("");
    const int64_t stamp_ = settings_stamp();
};

}  // namespace

Result<SettingsValue> write_overview_section(const SettingsChangeLock& held, const OverviewAccount& account,
                                             const SettingsValue& section, std::span<const OverviewUpdate> changes,
                                             const fs::path& run_dir) {
    // Read again although `section` came from an earlier read: both must show the same state of
    // the file.
    auto bytes = core::read_whole_file(account.path);
    if (!bytes) return fail(fmt::format("can't read it ({})", bytes.error().text));
    SettingsValue new_section = gs::section_with_updates(section, changes);
    // Patching comes before the backup, so edits that don't fit leave no backup behind; the backup
    // comes before the write, so its failure leaves the account's file as it was.
    const auto patched = TRY(gs::patch_settings(as_bytes(*bytes), overview_edits(section, changes, new_section)));

    TRY_VOID(write_settings_backup(run_dir, account_file_name(account.user_id), *bytes));
    TRY_VOID(write_settings_file_checked(held, account.path, patched));
    // The patch read its result back as the file's tree with these settings in
    // place, so the new section needs no second decoding.
    return new_section;
}

// With changed {A, B} and failures {"C: why"} the text is "{summary} for A; B. It shows at the
// next login. Not changed: C: why." and ok is false. The group count stays 0 here; the update
// fills it in afterwards.
OverviewRunResult overview_run_summary(std::string_view summary, std::span<const std::string> changed,
                                       std::span<const std::string> failures) {
    if (changed.empty() && failures.empty()) return {std::string(kNoAccountsText), true, 0};
    std::string message;
    if (!changed.empty())
        message = fmt::format("{} for {}. It shows at the next login.", summary, join_texts(changed, "; "));
    if (!failures.empty()) {
        if (!message.empty()) message += ' ';
        message += fmt::format("Not changed: {}.", join_texts(failures, "; "));
    }
    return {std::move(message), failures.empty(), 0};
}

OverviewRunResult apply_overview() {
    const auto held = game_settings_change_lock();
    const std::vector<GroupRecord> groups = load_inv_groups();
    if (groups.empty()) return {std::string(kApplyStillLoadingText), false, 0};
    OverviewRun run(held);
    for (const ListedOverviewAccount& listed : list_overview_accounts_with_sections()) {
        if (!run.clients_closed(listed.account)) continue;
        // The result can be dropped, as a failed write has already put the account into
        // run.failed. Unlike the update, this neither reads the player's removals nor passes any
        // on to the record.
        run.write(listed, gs::build_overview_settings(listed.section, groups, run.stamp()));
    }
    return overview_run_summary(kOverviewOnSummary, run.changed, run.failed);
}

OverviewRunResult add_new_overview_groups() {
    const auto held = game_settings_change_lock();
    const std::vector<GroupRecord> groups = load_inv_groups();
    if (groups.empty()) return {std::string(kUpdateStillLoadingText), false, 0};
    OverviewRun run(held);
    size_t total = 0;
    for (const ListedOverviewAccount& listed : list_overview_accounts_with_sections()) {
        const auto removals = overview_user_removals(listed.account.user_id, listed.section);
        const gs::PresetCheck check = gs::check_overview_presets(listed.section, groups, removals);
        // A player's own setup is never touched, and a current one needs nothing.
        if (!check.installed || check.missing.empty()) continue;
        // Asked after the check, so an account that needs nothing isn't reported as held up by a
        // running client.
        if (!run.clients_closed(listed.account)) continue;
        const auto updates = gs::add_groups_to_presets(listed.section, check, run.stamp());
        // Counted per account and only once written: with 3 groups missing in one account and 2 in
        // another whose write fails, the total is 3.
        if (!updates.empty() && run.write(listed, updates, removals)) total += gs::missing_group_count(check);
    }
    // This is also the answer when there is no account or each has its own setup;
    // overview_run_summary would take the two empty lists to mean that no account was found.
    if (run.changed.empty() && run.failed.empty()) return {std::string(kUpToDateText), true, 0};
    OverviewRunResult result = overview_run_summary(fmt::format("{} new groups added", total), run.changed, run.failed);
    result.groups_added = total;
    return result;
}

ActionOutcome restore_overview_backup(int64_t user_id) {
    const auto held = game_settings_change_lock();
    const std::vector<OverviewAccount> accounts = list_overview_accounts();
    const auto account = std::ranges::find(accounts, user_id, &OverviewAccount::user_id);
    if (account == accounts.end()) return ActionOutcome::failure(std::string(kUnknownAccountText));
    if (const size_t clients = count_game_clients(); clients > 0)
        return ActionOutcome::failure(fmt::format("Not now: {}.", open_clients_text(clients)));
    const std::string file_name = account_file_name(user_id);
    // Looked up before the safety copy below is made: that copy has the same file name in a newer
    // run folder and would be found instead.
    const auto backup = latest_settings_backup(file_name);
    if (!backup) return ActionOutcome::failure(std::string(kNoAccountBackupText));
    const auto saved = core::read_sealed_file(*backup);
    if (!saved) return ActionOutcome::failure(std::string(kCantReadBackupText));
    // A backup that opens but doesn't parse is turned down before anything is written.
    if (!gs::parse_client_settings_blob(as_bytes(*saved))) return ActionOutcome::failure(std::string(kBackupNotSettingsText));

    const auto current = core::read_whole_file(account->path);
    if (!current || !write_settings_backup(settings_backup_run_dir(kRestoreRunSuffix), file_name, *current))
        return ActionOutcome::failure(std::string(kCantBackUpCurrentText));

    if (Status restored = write_settings_file_checked(held, account->path, as_bytes(*saved)); !restored)
        return ActionOutcome::failure(fmt::format("Restore failed: {}", restored.error().text));
    // A failed rename leaves this backup the latest: the next restore puts the same file back.
    (void)mark_backup_restored(*backup);
    return ActionOutcome::success(fmt::format("{}: previous overview is back.", account->label));
}

void overview_auto_apply(const ToastFunction& toast) {
    if (!overview_auto_on()) return;
    const OverviewRunResult run = add_new_overview_groups();
    // Failures alone stay silent, such as accounts waiting for a client to close; once groups were
    // added, the message names the unchanged accounts too.
    if (run.groups_added > 0) toast(kOverviewUpdatedTitle, run.message, platform::kToastSilentSound);
}

}  // namespace vantrel::app
