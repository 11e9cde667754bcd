// The player's industry settings (the setting "industry"): for now the courier
// rate that hauling figures pay and the share of a market's daily volume that
// the loyalty-point and hauling scans count on. The assets tab's haul advice
// and the scans call it.
#pragma once
#include <boost/json/value.hpp>

namespace vantrel::app {

// What one courier contract costs and carries.
struct CourierRate {
    double per_jump = 1'100'000;           // ISK per jump of one contract
    double load_m3 = 18'000;               // cubic metres one contract carries; at least 1
    double collateral_cap = 1'500'000'000;  // ISK of collateral one contract may carry; at least 1
    bool operator==(const CourierRate&) const = default;
};

struct IndustrySettings {
    CourierRate courier;
    double share = 0.1;   // of the daily volume, 0.001 to 1
    bool operator==(const IndustrySettings&) const = default;
};

// From the setting's JSON: a figure that is missing, no number or negative
// takes its default; `share_pct` is given as a fraction.
IndustrySettings industry_settings_from_json(const boost::json::value& setting);

// The stored setting of the user database; the defaults when it is missing or
// can't be read. Never fails.
IndustrySettings load_industry_settings();

}  // namespace vantrel::app
