// The arithmetic behind the colony diagram and the factory plan boxes: the
// diagram's sizes and rows, the tier captions, the fit bars, the launchpad's
// days of stock, the feeder tax and which P2 hold a factory back. Called by the
// PI page's layout and factory-plan markup.
#pragma once
#include "domain/planetary/pi_factory.hpp"
#include "domain/planetary/pi_plan_rules.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vantrel::domain {

inline constexpr double kDiagramColumnWidth = 150;
inline constexpr double kDiagramRowHeight = 62;
inline constexpr double kLaunchpadCapacityM3 = 10000;

struct DiagramSizes {
    double width = 0;
    double height = 0;
    double body = 0;
    double middle = 0;
};
// For `tiers` factory columns, `extractors` extractors and the longest column's
// item count (1 is used when there is no column).
DiagramSizes diagram_sizes(size_t tiers, size_t extractors, size_t longest_column);

// The centre line of item j of a column of n items.
double diagram_item_y(const DiagramSizes& sizes, size_t n, size_t j);

// "Basic (P1)", "Advanced (P2)", "Advanced (P3)", "High-tech (P4)"; any other
// tier reads as P3.
std::string_view diagram_tier_label(unsigned tier);

// used / available as a percentage within 0..100; 0 when nothing is available.
double fit_percent(double used, double available);

// How many days of product the launchpad holds; a day's volume under 0.001 m3
// counts as 0.001.
double launchpad_days(double units_a_day, double unit_volume);

// The best Customs Code Expertise among the pilots who can plant a command
// centre at all; 0 when none can.
int64_t best_customs_level(std::span<const PilotSkills> pilots);

// Customs tax a day on the P2 a feeder ships: at the P2 base value and the
// office's rate for the pilot level given.
double feeder_export_tax(double p2_a_day, double office_rate, double security, int64_t customs_level);

// Whether the factory planet could make more than planned (by more than 1e-6 an hour).
bool factory_held_back(double possible_an_hour, double planned_an_hour);

// The inputs whose supply is at most 1.001 times their need, in input order.
std::vector<int64_t> limiting_inputs(std::span<const InputFlow> inputs);

// The supply covers the need (within 1e-9 an hour).
bool input_covered(const InputFlow& flow);

}  // namespace vantrel::domain
