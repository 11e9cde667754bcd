// The small builders that every page's repeated markup and the shell share: the
// name lookup with its decimal fallback, the shell's pilot tabs and fleet groups,
// the scan-age note, projections of the character list, the clean-up of typed
// amounts and the options of a fixed select. Each takes its items in order and
// gives one piece per item, in order.
// Feature pages, the shell (app/page_frame) and the form readers call these.
// (The per-item threads pages start live in app/workers.hpp: scoped_each, scoped_pool.)
#pragma once
#include "core/storage/characters_file.hpp"
#include "domain/finance/list_rules.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::app {

// Names by id (types, characters, corporations, systems), built by the page before
// its fragments run. A missing id is never an error.
using NameTable = std::unordered_map<int64_t, std::string>;

// The stored name, copied; the id's decimal digits when the table has none.
std::string name_or_id(const NameTable& names, int64_t id);
std::string type_name_or_digits(const NameTable& types, int64_t type_id);
// The stored name, or "?".
std::string name_or_question_mark(const NameTable& names, int64_t id);

// One name per pair's type id (the second member is not read).
template <class Any>
std::vector<std::string> type_names_list(const NameTable& types, const std::vector<std::pair<int64_t, Any>>& items) {
    std::vector<std::string> out;
    out.reserve(items.size());
    for (const auto& item : items) out.push_back(name_or_id(types, item.first));
    return out;
}
// Names through html_escape, ready for markup.
std::vector<std::string> escaped_names_list(const NameTable& types, const std::vector<int64_t>& type_ids);
std::vector<std::string> pilot_names_list(const NameTable& pilots, const std::vector<int64_t>& character_ids);
std::vector<std::string> settings_names_list(const NameTable& names, const std::vector<int64_t>& ids);

// ---- the shell's values ----

// One pilot tab of the character pages, as the template reads it.
struct ShellTab {
    std::string id;
    std::string label;
    bool on = false;
};
struct TabDef {
    std::string_view key;
    std::string_view label;
};
// `on` exactly for the tab whose key is `current`; no current tab means "overview".
std::vector<ShellTab> shell_tab_values(const std::vector<TabDef>& tabs, std::optional<std::string_view> current);
// {"id", "label", "on"} objects.
boost::json::array shell_tabs_json(const std::vector<ShellTab>& tabs);

// One pilot of the fleet strip.
struct FleetPilot {
    int64_t id = 0;
    std::string name;
    bool main = false;
    std::string role;
    std::string login;   // "needs login" when the pilot must log in again, else empty
};
inline constexpr std::string_view kNeedsLoginText = "needs login";
inline constexpr std::string_view kUnassignedAccount = domain::kUnassigned;

struct FleetGroup {
    std::string account;
    boost::json::array pilots;   // the pilot records as template values
};
boost::json::object fleet_pilot_json(const FleetPilot& pilot);
// (account, pilots) in order -> one FleetGroup each.
std::vector<FleetGroup> shell_fleet_groups(const std::vector<std::pair<std::string, std::vector<FleetPilot>>>& groups);
// {"account", "pilots"} objects.
boost::json::array fleet_groups_json(const std::vector<FleetGroup>& groups);

// The script that suggests market item names while the player types into the
// input named `input_name`: one request to /market/types per pause of 300 ms,
// the one before it aborted, nothing asked under 2 characters, and only the
// newest answer fills the data list `list_id`. Options are made as elements
// with their value set, so a name is never read as markup.
std::string type_suggest_script(std::string_view input_name, std::string_view list_id);

// A scan that may have finished: its label and the Unix time it last finished.
struct ScanSource {
    std::string label;
    std::optional<double> finished_at;
};
// "Flips 2 min ago"; nothing for a source that never finished.
std::optional<std::string> scan_age_note(const ScanSource& source, double now);
// The present notes joined by " · "; empty when none is present.
std::string scan_ages_text(const std::vector<ScanSource>& sources, double now);

// ---- projections of the character list (stored order kept) ----

std::vector<std::string> account_or_unassigned(const std::vector<core::Character>& characters);
std::vector<std::string> account_list(const std::vector<core::Character>& characters);

struct CharacterBrief {
    std::string name;
    std::string account;
    std::vector<std::string> scopes;
    int64_t character_id = 0;
    bool operator==(const CharacterBrief&) const = default;
};
std::vector<CharacterBrief> character_brief_list(const std::vector<core::Character>& characters);

// The text without Unicode white space and without commas: a typed "1,234 567"
// reads as "1234567".
std::string strip_spaces_and_commas(std::string_view text);

// A select's options in pair order, " selected" on the current value. The values
// and labels are the page's own fixed texts, so they go in as they are.
std::string render_choice_options(std::span<const std::pair<std::string_view, std::string_view>> choices,
                                  std::string_view current);

}  // namespace vantrel::app
