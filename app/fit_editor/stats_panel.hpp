// The fit editor's stats panel ("feStats"): damage and what lands on the aimed
// target, effective hit points against the scene's incoming damage, CPU and
// power grid meters, the damage-by-distance curve, capacitor, the tank table,
// repairs received and given, movement, targeting and mining. Built from the
// posted document and its evaluation; it works nothing out about the fit
// itself beyond a few sums and weightings. The edit route sends it as `stats`.
#pragma once
#include "domain/fitting/fit_doc.hpp"
#include "domain/fitting/fit_evaluation.hpp"

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::app {

// The curve's drawing box, in the SVG's own units.
inline constexpr double kCurveWidth = 320;
inline constexpr double kCurveHeight = 96;

std::string render_stats_panel(const domain::Doc& doc, const domain::FitEvaluation& evaluation);

// One resource row with its bar: used and total with one decimal below a
// total of 1000, none from there; "bad" and a full " over" bar once used
// exceeds the total by more than 1e-9. `unit` is "tf" or "MW".
std::string render_resource_meter(std::string_view label, double used, double total, std::string_view unit);

// "M{x} {y}L{x} {y}...": every point scaled into the drawing box, distance
// along and damage up, one decimal each.
std::string damage_curve_path(std::span<const domain::CurvePoint> points, double max_distance, double max_dps);

// "{value} {name}" with no decimals for each pair whose value is above 0, in order.
std::vector<std::string> given_to_others_parts(std::span<const std::pair<double, std::string_view>> parts);

}  // namespace vantrel::app
