// The player's planetary-industry choices under the settings key "pi", read with
// their defaults and limits, and the factory-planet test of a system. The PI
// screen, the forms, the view refresh and the scan read their settings here.
#pragma once
#include "app/planetary/scan_readers.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

struct PiSettings {
    std::vector<std::string> systems;                      // stored order, trimmed, case kept
    std::map<std::string, SystemTerms> system_terms;       // by lower-cased system name
    std::map<int64_t, double> planet_tax;                  // planet id -> fraction
    std::set<std::string, std::less<>> factory_systems;                // lower-cased names
    std::map<std::string, int64_t> factory_product;        // lower-cased system -> type id
    double per_head = 400;                                 // units per head an hour, 7-day programme
    double per_head_low = 400;
    double per_head_null = 400;
    double tax = 0.1;                                      // default owner's tax, fraction
    double visit_days = 7;                                 // programme length, (0, 14]
    bool operator==(const PiSettings&) const = default;
};

// Names separated by commas, each trimmed of Unicode white space; empty ones dropped.
std::vector<std::string> comma_separated_names(std::string_view text);

// The settings from a stored "pi" value; anything that isn't an object, and
// every member of the wrong kind, reads as absent.
PiSettings pi_settings_from_json(const boost::json::value& stored);

// The stored settings; a missing or unreadable "pi" gives the defaults.
PiSettings pi_settings_load();

// The number stored as "restart_lead_hours" in "pi", as it is; nothing when it
// is missing or not a number. domain::restart_lead_seconds applies its limits.
std::optional<double> stored_restart_lead_hours();

// True when the factory set holds exactly this text; the set is lower-cased,
// so callers pass lower_name(system).
bool is_factory_system(const PiSettings& settings, std::string_view lowered_name);

}  // namespace vantrel::app
