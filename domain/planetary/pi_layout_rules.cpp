/*
 * The functions here hold no state. Some size the diagram and centre its columns, the others turn
 * daily or hourly flows into percentages, days, tax and shortage flags. diagram_item_y needs the
 * sizes that diagram_sizes gave for the same diagram, because it centres a column against their
 * body height.
 */
#include "domain/planetary/pi_layout_rules.hpp"

#include "domain/planetary/chain_value.hpp"
#include "domain/planetary/customs_tax.hpp"

#include <algorithm>

namespace vantrel::domain {

DiagramSizes diagram_sizes(size_t tiers, size_t extractors, size_t longest_column) {
    // The taller of the two stacks sets the height, with one row as the least: 3 tiers, 4
    // extractors and a longest column of 2 give 4 rows, so width 790, body 248, height 378 and
    // middle 184.
    const size_t rows = std::max(std::max<size_t>(longest_column, 1), extractors);
    DiagramSizes s;
    s.width = static_cast<double>(tiers + 2) * kDiagramColumnWidth + 40;
    s.body = static_cast<double>(rows) * kDiagramRowHeight;
    s.height = 70 + s.body + 60;
    s.middle = s.body * 0.5 + 60;
    return s;
}

double diagram_item_y(const DiagramSizes& sizes, size_t n, size_t j) {
    const double top = (sizes.body - static_cast<double>(n) * kDiagramRowHeight) * 0.5 + 60;
    return static_cast<double>(j) * kDiagramRowHeight + top + 26;
}

std::string_view diagram_tier_label(unsigned tier) {
    switch (tier) {
        case 1: return "Basic (P1)";
        case 2: return "Advanced (P2)";
        case 4: return "High-tech (P4)";
        default: return "Advanced (P3)";
    }
}

double fit_percent(double used, double available) {
    // Written as a negation so that NaN is turned away together with zero and negatives.
    if (!(available > 0)) return 0;
    const double pct = used / available * 100;
    if (!(pct > 0)) return 0;
    return std::min(pct, 100.0);
}

double launchpad_days(double units_a_day, double unit_volume) {
    // The floor keeps the result finite: with no output it is 10,000,000 days.
    return kLaunchpadCapacityM3 / std::max(units_a_day * unit_volume, 0.001);
}

int64_t best_customs_level(std::span<const PilotSkills> pilots) {
    int64_t best = 0;
    for (const PilotSkills& p : pilots)
        if (p.command_center_level > 0) best = std::max(best, p.customs_level);
    return best;
}

double feeder_export_tax(double p2_a_day, double office_rate, double security, int64_t customs_level) {
    return p2_a_day * kIntermediateBaseValue *
           customs_tax_rate(office_rate, security, static_cast<int32_t>(customs_level));
}

bool factory_held_back(double possible_an_hour, double planned_an_hour) {
    return possible_an_hour > planned_an_hour + 1e-6;
}

std::vector<int64_t> limiting_inputs(std::span<const InputFlow> inputs) {
    std::vector<int64_t> out;
    // Needed 100 with supplied 100.05 is listed, although input_covered holds for it too.
    for (const InputFlow& f : inputs)
        if (f.supplied <= f.needed * 1.001) out.push_back(f.type_id);
    return out;
}

bool input_covered(const InputFlow& flow) { return flow.needed <= flow.supplied + 1e-9; }

}  // namespace vantrel::domain
