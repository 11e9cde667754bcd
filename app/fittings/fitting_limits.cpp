/*
 * Keeps one JSON object under a single settings key. The three writers take that key's edit lock
 * before they read the stored value and hold it until the new object is written, so two edits at
 * once can't lose each other's members. Two of them start from the stored object and change some
 * members, the third builds a new one and uses the stored limits only as fallbacks. Loading takes
 * no lock and fills gaps with defaults.
 */
#include "app/fittings/fitting_limits.hpp"

#include "app/records/settings_values.hpp"
#include "base/ascii.hpp"
#include "base/json_util.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "domain/fitting/fit_scoring.hpp"

#include <boost/json/object.hpp>

#include <cmath>
#include <optional>

namespace vantrel::app {

namespace json = boost::json;

namespace {

double number_or(const json::value& stored, std::string_view key, double fallback) {
    const json::value* v = json_member(stored, key);
    return v ? json_opt_f64(*v).value_or(fallback) : fallback;
}

// A decimal number as a player types it (sign, digits, point, exponent and
// nothing else); one too large for a double reads as an infinity.
std::optional<double> decimal_number(std::string_view text) {
    // Stops words such as "inf" and "nan" before the parser; "1e999" passes, as it has only
    // allowed characters.
    if (text.find_first_not_of("0123456789+-.eE") != std::string_view::npos) return std::nullopt;
    return parse_decimal_f64_or_special(text);
}

// The stored setting (null when absent or not JSON) for a change of it: a
// read that fails ends the change, so a busy database never has the
// player's last fit written over with defaults.
Result<json::value> stored_for_change() {
    auto stored = TRY(core::setting_get(core::db_path(), kFittingLastKey));
    return stored ? std::move(*stored) : json::value(nullptr);
}

// NaN compares false with everything, so it needs its own test; an infinity above 0 passes
// through.
double at_least_zero(double v) { return v < 0 || std::isnan(v) ? 0 : v; }

// JSON has no infinity, so null stands in. It isn't a number when read back, so a budget typed as
// "1e999" loads as the default 1000000000.
json::value limit_value(double v) {
    if (std::isinf(v)) return nullptr;
    return v;
}

FittingLimits limits_of(const json::value& stored) {
    FittingLimits limits;
    const json::value* activity = json_member(stored, "activity");
    // A stored string is passed on as it is, without a check against the known activities.
    limits.activity = std::string(activity && activity->is_string() ? std::string_view(activity->get_string())
                                                                    : kAutoActivity);
    limits.max_each = number_or(stored, "max_each", kDefaultMaxEach);
    limits.budget = number_or(stored, "budget", kDefaultBudget);
    return limits;
}

}  // namespace

FittingLimits fitting_limits_load() { return limits_of(settings_get(kFittingLastKey)); }

Status fitting_limits_save(std::string_view activity, std::string_view max_each, std::string_view budget) {
    auto lock = setting_edit_lock(kFittingLastKey);
    json::value stored = TRY(stored_for_change());
    json::object limits = stored.is_object() ? std::move(stored.get_object()) : json::object();
    if (activity == kAutoActivity || domain::parse_fit_purpose(activity)) limits["activity"] = activity;
    // Each limit is taken by itself: "5e6" and "abc" change max_each and leave budget alone.
    for (auto [key, text] : {std::pair{"max_each", max_each}, std::pair{"budget", budget}})
        if (auto v = parse_decimal_f64(text)) limits[key] = *v < 0 ? 0.0 : *v;
    return settings_set(kFittingLastKey, limits);
}

Status save_fitting_last(std::string_view eft, std::string_view pilot, std::string_view activity,
                         std::string_view max_each, std::string_view budget) {
    auto lock = setting_edit_lock(kFittingLastKey);
    // Read under the lock, before the new object replaces it. An empty activity with "abc" and
    // "-3" writes the stored activity, the stored max_each and a budget of 0.
    const FittingLimits current = limits_of(TRY(stored_for_change()));
    json::object last;
    last["eft"] = eft;
    last["pilot"] = pilot;
    last["activity"] = activity.empty() ? std::string_view(current.activity) : activity;
    last["max_each"] = limit_value(at_least_zero(decimal_number(max_each).value_or(current.max_each)));
    last["budget"] = limit_value(at_least_zero(decimal_number(budget).value_or(current.budget)));
    return settings_set(kFittingLastKey, last);
}

Status remember_fitting_last(const json::value& doc, std::string_view eft, std::string_view pilot) {
    auto lock = setting_edit_lock(kFittingLastKey);
    json::value stored = TRY(stored_for_change());
    // Starting from the stored members is what keeps the planner's limits through an edit of the
    // fit.
    json::object last = stored.is_object() ? std::move(stored.get_object()) : json::object();
    last["doc"] = doc;
    last["eft"] = eft;
    last["pilot"] = pilot;
    return settings_set(kFittingLastKey, last);
}

}  // namespace vantrel::app
