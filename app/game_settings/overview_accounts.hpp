// The game accounts whose overview the program can set: every account settings
// file ("core_user_{id}.dat") of the profile folder in use whose overview holds
// tabs and presets, with the pilots last logged in with it and its label; the
// file's overview section; the static-data item groups the presets are made of;
// and the record of the groups the program last wrote into each account
// (`overview_applied`), from which the groups a player took out are known.
// The overview install, restore and page read these afresh on every call.
#pragma once
#include "domain/game_settings/overview_settings.hpp"
#include "domain/game_settings/settings_value.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

namespace fs = std::filesystem;
using domain::game_settings::GroupRecord;
using domain::game_settings::PresetSkipMap;
using domain::game_settings::SettingsValue;

inline constexpr std::string_view kOverviewAppliedKey = "overview_applied";
inline constexpr std::string_view kOverviewKey = "overview";
inline constexpr std::string_view kOverviewLogTarget = "vantrel::overview";

struct OverviewAccount {
    fs::path path;                     // its core_user_ file
    int64_t user_id = 0;
    std::vector<std::string> pilots;   // written within a minute of the file; may be empty
    std::string label;
};

// The pilots joined with ", "; without any, "Account {id} (pilots not known yet)".
std::string account_label(std::span<const std::string> pilots, int64_t user_id);

// An account with the overview section its file held when it was listed.
struct ListedOverviewAccount {
    OverviewAccount account;
    SettingsValue section;
};

// Each account file of the folder in use that reads as settings and whose
// overview holds `tabsettings_new` and `overviewProfilePresets`, by user id.
// Every file is read once.
std::vector<ListedOverviewAccount> list_overview_accounts_with_sections();
std::vector<OverviewAccount> list_overview_accounts();

// The file's `overview` section; none when the file can't be read, doesn't read
// as settings or has no such key.
std::optional<SettingsValue> read_overview_section(const fs::path& file);

// Every readable row of universe.db's inv_groups; empty when the file or the
// table isn't there yet (the static data is still loading). Never creates the file.
std::vector<GroupRecord> load_inv_groups();

// Per program preset, the groups the program last wrote into the account's
// file that the section's preset no longer holds: the player took them out.
PresetSkipMap overview_user_removals(int64_t user_id, const SettingsValue& section);

// Records the groups each program preset of the newly written section holds
// for the account, with the player's removals the write kept out (so they
// stay removals at the next update); presets the section lacks keep their
// earlier record. A failure is logged: it can't undo the write.
void record_overview_applied(int64_t user_id, const SettingsValue& section, const PresetSkipMap& kept_out = {});

// The auto-update switch: on unless the `overview` setting's `auto` is false.
bool overview_auto_on();

}  // namespace vantrel::app
