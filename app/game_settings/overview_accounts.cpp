/*
 * Finds the account settings files that hold an overview, and keeps a record of the groups written
 * to each account's presets. Reading is forgiving: a file that can't be read, decoded or dated is
 * left out of the list, and the others still appear. record_overview_applied stores what was
 * written, and overview_user_removals later sets that record against the file to find the groups
 * the player took out.
 */
#include "app/game_settings/overview_accounts.hpp"

#include "app/game_settings/settings_files.hpp"
#include "app/records/settings_values.hpp"
#include "app/sync/overview_applied.hpp"
#include "base/json_util.hpp"
#include "base/text_pieces.hpp"
#include "core/db/sqlite.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/file_io.hpp"
#include "core/storage/logger.hpp"
#include "domain/game_settings/settings_lookups.hpp"
#include "domain/game_settings/settings_reader.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <algorithm>

namespace vantrel::app {

namespace json = boost::json;
namespace gs = domain::game_settings;

namespace {

std::optional<SettingsValue> section_of(const fs::path& file) {
    auto bytes = core::read_whole_file(file);
    if (!bytes) return std::nullopt;
    auto top = gs::parse_client_settings_blob(gs::settings_bytes(*bytes));
    if (!top) return std::nullopt;
    const SettingsValue* section = gs::settings_dict_get(*top, kOverviewKey);
    if (!section) return std::nullopt;
    // The section lives inside top, which ends with this function, so the caller gets a copy of
    // its own.
    return gs::clone_value(*section);
}

// A store that can't be loaded counts as having no characters, so the accounts are still listed.
std::vector<core::Character> program_characters() {
    auto store = core::load_characters();
    if (!store) return {};
    return core::list_characters(*store);
}

}  // namespace

// With no pilots, id 123 gives "Account 123 (pilots not known yet)"; otherwise the names are
// joined by commas and the id isn't shown.
std::string account_label(std::span<const std::string> pilots, int64_t user_id) {
    if (pilots.empty()) return fmt::format("Account {} (pilots not known yet)", user_id);
    return join_texts(pilots, ", ");
}

std::vector<ListedOverviewAccount> list_overview_accounts_with_sections() {
    std::vector<ListedOverviewAccount> out;
    const auto folder = settings_folder_in_use();
    if (!folder) return out;
    const std::vector<core::Character> characters = program_characters();
    for (const fs::path& entry : folder_entries(*folder)) {
        const auto id = settings_file_id(entry, kUserSettingsPrefix);
        if (!id) continue;
        const auto time = settings_file_time(entry);
        if (!time) continue;
        auto section = section_of(entry);
        // Both entries must be present: a section lacking its tabs or its presets isn't listed as
        // an overview account.
        if (!section || !gs::settings_dict_get(*section, "tabsettings_new") ||
            !gs::settings_dict_get(*section, "overviewProfilePresets"))
            continue;
        OverviewAccount account{entry, *id, account_file_pilots(*folder, *time, characters), {}};
        // The label is made from the pilots just stored in the account, so it can only be set
        // after them.
        account.label = account_label(account.pilots, account.user_id);
        out.push_back({std::move(account), std::move(*section)});
    }
    // Sorting by id makes the order independent of how the folder lists its files.
    std::ranges::stable_sort(out, {}, [](const ListedOverviewAccount& a) { return a.account.user_id; });
    return out;
}

std::vector<OverviewAccount> list_overview_accounts() {
    std::vector<OverviewAccount> out;
    // The accounts are moved out of a temporary list, and the sections are dropped with it.
    for (ListedOverviewAccount& listed : list_overview_accounts_with_sections()) out.push_back(std::move(listed.account));
    return out;
}

std::optional<SettingsValue> read_overview_section(const fs::path& file) { return section_of(file); }

std::vector<GroupRecord> load_inv_groups() {
    std::vector<GroupRecord> groups;
    const fs::path path = core::universe_db_path();
    std::error_code ec;
    // A missing database, a failed open and a failed query all give an empty list, so a caller
    // can't tell them apart from a table without groups.
    if (!fs::is_regular_file(path, ec)) return groups;
    auto db = core::DbConn::open(path, SQLITE_OPEN_READONLY);
    if (!db) return groups;
    auto st = db->prepare("SELECT id, name, category_id FROM inv_groups");
    if (!st) return groups;
    core::for_each_row(*st, [&](core::Stmt& row) {
        auto id = row.int_at(0);
        auto name = row.text_at(1);
        auto category = row.int_at(2);
        // A row lacking any of the three values is skipped.
        if (id && name && category) groups.push_back({std::move(*name), *id, *category});
    });
    return groups;
}

PresetSkipMap overview_user_removals(int64_t user_id, const SettingsValue& section) {
    const json::value applied = settings_get(kOverviewAppliedKey);
    const json::value* account = json_member(applied, fmt::format("{}", user_id));
    // An account with no record yet has no known removals.
    if (!account) return {};
    return overview_applied_map_build(kOverviewPresetNames, *account, [&](std::string_view name) {
        // A preset the section doesn't have counts as holding no groups.
        return gs::overview_presets_from_settings(section, name).value_or(std::set<int64_t>{});
    });
}

void record_overview_applied(int64_t user_id, const SettingsValue& section, const PresetSkipMap& kept_out) {
    const std::string key = fmt::format("{}", user_id);
    const Status stored = edit_setting(kOverviewAppliedKey, "overview record", [&](const auto& before) {
        json::object all;
        // Starting from the stored object keeps the other accounts' records; a stored value of
        // another type is replaced by a fresh object.
        if (before && before->is_object()) all = before->get_object();
        json::object account;
        if (const json::value* was = all.if_contains(key); was && was->is_object()) account = was->get_object();
        for (std::string_view name : kOverviewPresetNames) {
            auto groups = gs::overview_presets_from_settings(section, name);
            // A preset missing from the section keeps the groups recorded for it earlier, because
            // account began as a copy of the old record.
            if (!groups) continue;
            // Recording only what the file holds would forget a removal at the
            // first update that writes the account, and the one after it would
            // put the group back.
            if (const auto removed = kept_out.find(std::string(name)); removed != kept_out.end())
                groups->insert(removed->second.begin(), removed->second.end());
            json::array ids;
            // The set holds each id once: a file with 10 and 20 and a kept-out 30 is recorded as
            // 10, 20, 30.
            for (int64_t id : *groups) ids.emplace_back(id);
            account[name] = std::move(ids);
        }
        all[key] = std::move(account);
        return Result<json::value>(json::value(std::move(all)));
    });
    // Without the record, the next update takes the groups the player removes
    // from now on for groups CCP added, and puts them back.
    if (!stored)
        core::log_warn(kOverviewLogTarget, "couldn't record the overview written for account {}: {}", user_id,
                       stored.error().text);
}

bool overview_auto_on() {
    const json::value stored = settings_get(kOverviewKey);
    const json::value* on = json_member(stored, "auto");
    // On unless "auto" is stored as exactly false; a missing setting or a value that isn't a
    // boolean also means on.
    return !(on && on->is_bool() && !on->get_bool());
}

}  // namespace vantrel::app
