// The EVE access forms' work on the user's own data: listing, saving and restoring
// password backups, and the actions on one pilot with the clean-up a removal sets
// off. The access routes run these as blocking work; the access page lists them.
#pragma once
#include "app/pagekit/handler_frame.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

struct PilotRole {
    std::string_view value;
    std::string_view label;
};
inline constexpr std::array<PilotRole, 3> pilot_roles{{{"", "None"}, {"missions", "Missions"}, {"trader", "Trader"}}};

// The label of a role value, or nothing for a value that is no role.
std::optional<std::string_view> find_role_label(std::string_view role);

inline constexpr size_t kAccountLabelLimit = 40;   // characters, after trimming

inline constexpr std::string_view kPasswordsDifferText = "The two passwords aren't the same. Nothing was saved.";
inline constexpr std::string_view kBackupNotListedText = "That backup isn't in the folder any more.";
inline constexpr std::string_view kUnknownActionText = "Unknown action.";
inline constexpr std::string_view kPilotGoneText = "That pilot isn't in Vantrel any more.";
inline constexpr std::string_view kUnknownRoleText = "Unknown role.";
inline constexpr std::string_view kAccountLabelTooLongText = "Keep the account label under 40 characters.";

std::string pilot_removed_text(std::string_view name);                           // "{name} removed from Vantrel."
std::string main_set_text(std::string_view name);                                // "{name} is now your main."
std::string role_set_text(std::string_view name, std::string_view label);       // "{name}: role {label}."
std::string account_set_text(std::string_view name, std::string_view label);    // "{name} is on account {label}."
std::string account_cleared_text(std::string_view name);   // "{name}: no account label. Play buttons need one."

// The backup files of the backups folder (core::backups_dir), sorted by bytes:
// entries named "*.db" (case counts) in valid UTF-8, sub-folders not searched.
// Empty when there is no folder or it can't be read.
std::vector<std::string> list_backup_files();

// "save" (the two passwords must match exactly; the file is named by the page
// clock's UTC time) or "restore" of a file the listing gives, so no posted name
// is ever taken for a path.
ActionOutcome backups_action(std::string_view action, std::string_view file, std::string_view password,
                             std::string_view again);

// "remove", "main", "role" or "account" for one pilot of the characters file,
// saved before anything else happens.
ActionOutcome pilot_action(int64_t character_id, std::string_view action, std::string_view role,
                           std::string_view account);

// After a removal is saved, in this order: the problem-report record, the pilot's
// stored ESI replies, the mail state, the planetary-industry state and every page
// snapshot. The three feature steps are slots their features fill; a step that
// throws is logged and the rest still run.
enum class PilotRemovalStep { ProblemReports, Mail, PlanetaryIndustry };
using PilotRemovalWork = std::function<void(int64_t character_id, std::string_view name)>;
// Fills (or with an empty function clears) a slot; gives back what it held.
PilotRemovalWork set_pilot_removal_step(PilotRemovalStep step, PilotRemovalWork work);

// After a saved "role" or "main" (the main pilot trades when no pilot has the
// trader role): what follows the trader, filled by the market pages. Gives back
// what the slot held.
using TraderChangeWork = std::function<void()>;
TraderChangeWork set_trader_change_step(TraderChangeWork work);

}  // namespace vantrel::app
