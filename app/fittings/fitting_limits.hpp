// The `fitting_last` setting: the fit editor's last fit and pilot and the
// upgrade planner's limits, kept from one run of the program to the next. The
// fit editor, the upgrade planner and the fitting lab read and write the
// limits through these; the fit form's save runs save_fitting_last, every
// edit of the editor remember_fitting_last.
#pragma once
#include "base/result.hpp"

#include <boost/json/value.hpp>

#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kFittingLastKey = "fitting_last";
inline constexpr std::string_view kAutoActivity = "auto";   // the activity is guessed from the fit
inline constexpr double kDefaultMaxEach = 100'000'000;
inline constexpr double kDefaultBudget = 1'000'000'000;

struct FittingLimits {
    std::string activity;
    double max_each = kDefaultMaxEach;   // ISK
    double budget = kDefaultBudget;      // ISK
    bool operator==(const FittingLimits&) const = default;
};

// The stored limits; a member that is missing or of another kind, or a setting
// that is absent or unreadable, gives "auto", 100000000 and 1000000000.
FittingLimits fitting_limits_load();

// Changes only what reads: an activity that is exactly "auto", "pve", "pvp" or
// "mining", and limits that are finite decimal numbers (stored as 0 when below
// it); every other member of the setting stays. The settings store's error
// when the write fails.
Status fitting_limits_save(std::string_view activity, std::string_view max_each, std::string_view budget);

// Replaces the setting with exactly {eft, pilot, activity, max_each, budget}
// (the editor's document goes: it is rebuilt from the text). An empty
// activity and limits that don't read as decimal numbers keep the stored
// ones; limits below 0 become 0, an infinite one is written as null.
Status save_fitting_last(std::string_view eft, std::string_view pilot, std::string_view activity,
                         std::string_view max_each, std::string_view budget);

// The fit editor's part of the setting: sets `doc`, `eft` and `pilot` and keeps
// every other member (a stored value that is not an object starts empty). A
// read that fails stores nothing, so the limits are never written over.
Status remember_fitting_last(const boost::json::value& doc, std::string_view eft, std::string_view pilot);

}  // namespace vantrel::app
