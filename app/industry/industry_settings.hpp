// The player's industry choices in four settings: "industry" (build station,
// materials hub, structure, courier and own-hauler costs, market share, the
// project rules), "industry_make" (the Make tab's filters), "industry_slots"
// (blueprint price cap, pilots left out) and "industry_hidden_kinds"; their
// readers, which never fail, and the form actions that save them. The industry
// pages and scans, the assets tab's haul advice and the loyalty-point and
// hauling scans read them; the industry routes save them.
#pragma once
#include "app/pagekit/forms.hpp"
#include "base/result.hpp"
#include "domain/industry/industry_project.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <expected>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

// What one courier contract costs and carries.
struct CourierRate {
    double per_jump = 1'100'000;           // ISK per jump of one contract
    double load_m3 = 18'000;               // cubic metres one contract carries; at least 1
    double collateral_cap = 1'500'000'000;  // ISK of collateral one contract may carry; at least 1
    bool operator==(const CourierRate&) const = default;
};

inline constexpr int64_t kDefaultBuyHub = 60008494;   // the Amarr trade hub station

struct IndustrySettings {
    CourierRate courier;
    double share = 0.1;   // of the daily volume, 0.001 to 1
    std::string facility = "npc";
    std::string me_rig = "none";
    std::string te_rig = "none";
    int64_t home = 0;   // 0: Automatic
    int64_t buy_hub = kDefaultBuyHub;
    double own_per_m3 = 0;
    double structure_tax = 0;   // a fraction, 0 to 0.5
    bool operator==(const IndustrySettings&) const = default;
};

// From the setting's JSON: a figure that is missing, no number or negative
// takes its default; `share_pct` is given as a fraction.
IndustrySettings industry_settings_from_json(const boost::json::value& setting);

// The stored setting of the user database; the defaults when it is missing or
// can't be read. Never fails.
IndustrySettings load_industry_settings();

// The planner's own rule, so a saved setting reaches it unchanged.
using domain::MakeRule;
struct ProjectSettings {
    double job_hours = 24;
    int32_t me_unowned = 10;
    MakeRule make_rule = MakeRule::Owned;
    bool operator==(const ProjectSettings&) const = default;
};
ProjectSettings project_settings_from_json(const boost::json::value& setting);
ProjectSettings read_project_settings();

struct MakeFilters {
    double min_margin = 0.08;   // a fraction
    double min_daily = 10;
    uint32_t shown = 25;
    bool operator==(const MakeFilters&) const = default;
};
MakeFilters make_filters_from_json(const boost::json::value& setting);
MakeFilters load_make_filters();

struct SlotSettings {
    double bp_max = 50'000'000;
    std::vector<std::string> skip;
    bool operator==(const SlotSettings&) const = default;
};
SlotSettings slot_settings_from_json(const boost::json::value& setting);
SlotSettings load_slot_settings();

// The text elements of an array; nothing for any other value.
std::set<std::string, std::less<>> hidden_kinds_from_value(const boost::json::value& setting);
std::set<std::string, std::less<>> load_hidden_kinds();
// Every `all` value that no `show` names, in form order, compared as posted.
std::vector<std::string> hidden_kinds_from_form(const FormPairs& fields);

inline constexpr std::string_view kIndustrySavedText = "Saved. Rescanning with the new settings.";
inline constexpr std::string_view kMakeBarSavedText = "Bar updated.";

// The posted settings over the stored ones, then a scan; the note for the page,
// or the failure's text when nothing was stored and no scan started.
std::expected<std::string, std::string> save_industry_settings(const FormPairs& fields);
// The Make tab's bar: "industry_make" anew, then the cap and the pilots of "industry_slots".
std::expected<std::string, std::string> save_make_bar(const FormPairs& fields);
Status save_hidden_kinds(const FormPairs& fields);

}  // namespace vantrel::app
