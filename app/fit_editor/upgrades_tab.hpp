// The fit editor's "Improve" side: quick tips (a running module to leave off
// so the capacitor lasts, and the best-value swaps to other versions of the
// fitted modules), or the full planner with its form of limits, which are
// remembered first when the request brings new ones. The editor's route POST
// "/fittings/improve" runs render_fit_upgrades as its blocking task.
#pragma once
#include "app/fittings/fitting_data_loader.hpp"
#include "base/result.hpp"
#include "domain/fitting/fit_doc.hpp"
#include "domain/fitting/fit_evaluation.hpp"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace vantrel::app {

inline constexpr size_t kQuickSwapTips = 5;

struct CapTip {
    int64_t type_id = 0;   // the module type to leave off
    std::string text;      // what that does to the capacitor
    bool operator==(const CapTip&) const = default;
};

// Only for a capacitor that runs dry: the running module type (lowest id first
// on a tie) whose leaving off makes it stable, or else lasts longest beyond
// 1.1 times as long, without losing more than 1 % of damage or repairs or any
// remote repair output. Evaluates the fit once per running type; fails with
// the edit's or the scene evaluation's text.
Result<std::optional<CapTip>> cap_saving_suggestion(const FittingDataHandle& data, const domain::Doc& doc,
                                                    const domain::FitEvaluation& evaluation,
                                                    const std::map<int64_t, int32_t>& skills);

// {"ok", "html"} for a body {"doc", "full"?, "limits"?}. Never fails: a
// failure is {"ok": false} with a "bad" paragraph. Reads the pilot's skills,
// the trade hub's prices and the `fitting_last` setting, and writes the
// limits to it when the body has "limits".
boost::json::object render_fit_upgrades(const boost::json::value& body);
// The same over fitting data in hand.
boost::json::object render_fit_upgrades(const FittingDataHandle& data, const boost::json::value& body);

}  // namespace vantrel::app
