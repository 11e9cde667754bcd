/*
 * Supplies the planning stage with whole-number yields, a reference pilot, reasons for missing
 * plans, run-length margins and template names. Yields are rescaled by extractor_cycle_plan and
 * rounded through round_i64, so extreme figures saturate. The margin tables share kRunMultipliers:
 * position i in a result belongs to multiplier i. Valuations and re-planning come in as callbacks,
 * which keeps the loops here free of any knowledge of how a colony is priced.
 */
#include "domain/planetary/pi_plan_rules.hpp"

#include "domain/planetary/pi_numbers.hpp"
#include "domain/planetary/planet_rules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <tuple>

namespace vantrel::domain {

int64_t per_head_for_programme(double per_head_7_days, double visit_days) {
    // Rounding happens once, after the rescaling from 7 days, so no fraction is lost beforehand.
    return round_i64(extractor_cycle_plan(per_head_7_days, 7, visit_days).first);
}

std::array<int64_t, 3> extractor_cycle_yields(double per_head, double per_head_low, double per_head_null,
                                              double visit_days) {
    return {per_head_for_programme(per_head, visit_days), per_head_for_programme(per_head_low, visit_days),
            per_head_for_programme(per_head_null, visit_days)};
}

std::vector<int64_t> sorted_unique(std::vector<int64_t> values) {
    // std::unique removes only neighbouring duplicates, so the sort has to come first. The vector
    // is taken by value and the caller's copy keeps its order.
    std::ranges::sort(values);
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// A customs rate of 0.04 leaves a surcharge of 0.06; the floor stops a rate above 0.1 from turning
// it into a discount.
double ReferencePilot::high_sec_surcharge() const { return std::max(0.1 - customs_rate, 0.0); }

ReferencePilot reference_pilot(std::span<const PilotSkills> pilots) {
    const PilotSkills* best = nullptr;
    // Tuples compare left to right, so colonies matter only between equal command center levels,
    // and customs only when both are equal.
    auto rank = [](const PilotSkills& p) { return std::tuple(p.command_center_level, p.colonies, p.customs_level); };
    for (const PilotSkills& p : pilots) {
        if (p.command_center_level == 0) continue;
        // The strict comparison keeps the earlier of two equal pilots. The pointer refers into the
        // caller's span and is used only within this call.
        if (!best || rank(*best) < rank(p)) best = &p;
    }
    if (!best) return ReferencePilot{};
    // The skills are forced into the planned ranges: level 5, 1 colony and customs 4 become level
    // 5, 2 colonies and a rate of 0.04. Colony counts of 3 to 6 pass unchanged and larger ones
    // become 6.
    return ReferencePilot{
        .level = static_cast<uint32_t>(std::clamp<int64_t>(best->command_center_level, 0, 5)),
        .colonies = static_cast<uint32_t>(best->colonies < 3 ? 2 : std::min<int64_t>(best->colonies, 6)),
        .customs_rate = static_cast<double>(std::clamp<int64_t>(best->customs_level, 0, 5)) * 0.01,
    };
}

bool factory_chain_wins(double factory_total, double single_total) {
    // With a single total of -50, a factory total of 10 wins but -10 does not, because the bar
    // never drops below 0.
    return factory_total > std::max(single_total, 0.0);
}

std::string factory_caption(const ReferencePilot& pilot) {
    return fmt::format("a pilot with {} planets at CC{}", pilot.colonies, pilot.level);
}

std::string missing_inputs_reason(std::span<const std::string> input_names) {
    return fmt::format("no planet here makes {} on its own", fmt::join(input_names, ", "));
}

std::string chain_blocker_reason(const ChainBlocker& blocker, const std::unordered_map<int64_t, std::string>& names) {
    switch (blocker.kind) {
    case ChainBlocker::Kind::no_factory_planet: return std::string(kNoPlanetRunsEveryStep);
    case ChainBlocker::Kind::not_a_chain: return std::string(kNeedsP1OrRawMoved);
    // This kind alone needs a list of names, so it leaves the switch and the text is built below.
    case ChainBlocker::Kind::missing_inputs: break;
    }
    std::vector<std::string> missing;
    for (int64_t id : blocker.missing_inputs) {
        const auto n = names.find(id);
        // An id without a name is shown as its digits, so the reason still accounts for each
        // missing input.
        missing.push_back(n != names.end() ? n->second : std::to_string(id));
    }
    return missing_inputs_reason(missing);
}

void sort_unmakeable(std::vector<UnmakeableProduct>& products) {
    // Products equal in all three keys keep their incoming order, which a plain sort would not
    // promise.
    std::ranges::stable_sort(products, [](const UnmakeableProduct& a, const UnmakeableProduct& b) {
        return std::tie(a.tier, a.name, a.reason) < std::tie(b.tier, b.name, b.reason);
    });
}

std::vector<ProgrammeFigures> programme_head_figures(std::span<const double> lengths, double own_length,
                                                     const ProgrammeValuation& valuation) {
    std::vector<ProgrammeFigures> out;
    for (double days : lengths) {
        // Planning a base of 1 yields the bare factor from own_length to this programme length,
        // and the valuation applies it to the real yields.
        const double k = extractor_cycle_plan(1, own_length, days).first;
        ProgrammeFigures row{.days = days};
        for (size_t i = 0; i < kRunMultipliers.size(); ++i) row.net_a_day[i] = valuation(kRunMultipliers[i], k);
        out.push_back(row);
    }
    return out;
}

// Extractors add their margin outright, while colonies are scaled from what they earn now. An
// entry whose callback is empty or gives nothing adds 0 to that multiplier's total without
// stopping the rest.
std::array<double, 4> pi_run_length_margins(double factor, std::span<const RunLengthExtractor> extractors,
                                            std::span<const RunLengthColony> colonies) {
    std::array<double, 4> totals{};
    for (size_t i = 0; i < kRunMultipliers.size(); ++i) {
        const double m = kRunMultipliers[i];
        double total = 0;
        for (const RunLengthExtractor& e : extractors) {
            // Negating the test also rejects NaN and rules out a division by zero; calling an
            // empty std::function would throw.
            if (!(e.cycle_hours > 0) || !e.units_at) continue;
            // The scaled quantity is rounded before the lookup: base 1000 at multiplier 1.5 and
            // factor 0.9 asks for 1350.
            const auto units = e.units_at(round_i64(static_cast<double>(e.base_quantity) * m * factor));
            // Units a cycle become units a day: 100 units in a 0.5 hour cycle count as 4800.
            if (units) total += e.unit_margin * (*units * 24 / e.cycle_hours);
        }
        for (const RunLengthColony& c : colonies) {
            if (!c.margin_at) continue;
            const auto here = c.margin_at(c.base_quantity);
            const auto there = c.margin_at(round_i64(static_cast<double>(c.base_quantity) * m * factor));
            // With 900 earned now, a margin of 300 at the base yield and 400 at the new one, the
            // colony adds 1200. A base margin of zero or less would break the ratio or flip its
            // sign, so such a colony is left out.
            if (here && there && *here > 0) total += *there * c.current_net / *here;
        }
        totals[i] = total;
    }
    return totals;
}

std::string_view planet_system_prefix(std::string_view planet_name) {
    // "Alpha Beta IV" gives "Alpha Beta", and a name without a space is returned whole. The result
    // is a view into the caller's text and must not outlive it.
    const auto space = planet_name.rfind(' ');
    return space == std::string_view::npos ? planet_name : planet_name.substr(0, space);
}

std::string colony_template_label(std::string_view planet_name, std::string_view planet_type,
                                  std::string_view product, int64_t level, std::span<const uint32_t> heads) {
    // Heads of 10 and 8 read "10+8 heads".
    return fmt::format("{} {} - {} (CC{}, {} heads)", planet_system_prefix(planet_name), planet_type, product, level,
                       fmt::join(heads, "+"));
}

std::string factory_template_label(std::string_view planet_name, std::string_view planet_type,
                                   std::string_view product, int64_t level, std::span<const std::string> parts) {
    return fmt::format("{} {} - {} factory (CC{}, {})", planet_system_prefix(planet_name), planet_type, product, level,
                       fmt::join(parts, "+"));
}

std::string extraction_template_label(std::string_view text, int64_t level, std::span<const uint32_t> heads) {
    return fmt::format("{} (CC{}, {} heads)", text, level, fmt::join(heads, "+"));
}

std::string bare_factory_template_label(std::string_view product, int64_t level) {
    return fmt::format("{} factory (CC{}, no extractors)", product, level);
}

std::vector<std::tuple<int64_t, uint8_t, uint32_t>> pi_type_tiers(std::span<const std::pair<int64_t, uint32_t>> items,
                                                                  const TierByType& tiers) {
    std::vector<std::tuple<int64_t, uint8_t, uint32_t>> out;
    for (const auto& [id, count] : items) {
        const auto t = tiers.find(id);
        // The fallback is tier 2 here, whereas schematic_output_tiers falls back to 1.
        out.emplace_back(id, t == tiers.end() ? uint8_t{2} : t->second, count);
    }
    return out;
}

std::vector<uint64_t> pi_planet_allowances(std::span<const size_t> pilots, std::span<const int64_t> allowances,
                                           const std::map<size_t, uint64_t>& overrides) {
    std::vector<uint64_t> out;
    for (size_t p : pilots) {
        // Each pilot number serves both as the key into the overrides and as the index into
        // allowances, so both must use the same numbering.
        if (auto o = overrides.find(p); o != overrides.end()) {
            out.push_back(o->second);
        } else {
            // Negative allowances become 0 before the cast, which would otherwise wrap them to
            // huge unsigned counts; a pilot beyond the list also gets 0.
            out.push_back(p < allowances.size() ? static_cast<uint64_t>(std::max<int64_t>(allowances[p], 0)) : 0);
        }
    }
    return out;
}

std::string named_line_label(bool with_row, std::string_view row, std::string_view text) {
    // Tested before the row, so that an empty text never leaves a label with only the row name.
    if (text.empty()) return {};
    if (!with_row) return std::string(text);
    return fmt::format("{} {}", row, text);
}

}  // namespace vantrel::domain
