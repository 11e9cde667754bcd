// The body of the planetary-industry report for one view: every section in its
// fixed order, with the Money section (per-pilot earnings, set-up cost and the
// programme-length table) in the middle. The PI screen places it below the plan check.
#pragma once
#include "app/planetary/pi_report.hpp"
#include "app/planetary/pi_settings.hpp"

#include <string>

namespace vantrel::app {

// The whole report body: the blocks joined with a newline and eight spaces.
std::string render_pi_report(const PiReport& report, const PiSettings& settings);

// The "Money" section; empty when no pilot has a colony or a factory plan.
std::string render_money_section(const PiReport& report);

// The payback cell: "-" without a cost, "never" without a positive net, else
// "under a day" or "{days} days".
std::string pays_back_text(double cost, double net_a_day);

// The "What it hangs on" table: net a month per programme length (rows) and
// head multiplier (columns), the user's own length marked.
std::string programme_table(const PiReport& report);

}  // namespace vantrel::app
