// The planetary scan's own planning rules: the yields it plans at, the pilot whose
// skills factory plans are sized for, why a product has no factory plan, the
// programme-length figures, template names and the small value builders of its
// lists. Called by the scan's planning stage and the planetary pages.
#pragma once
#include "domain/planetary/pi_factory.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::domain {

// The three security-class estimates (each for a 7-day programme) as whole
// units a head an hour for a programme of `visit_days`.
std::array<int64_t, 3> extractor_cycle_yields(double per_head, double per_head_low, double per_head_null,
                                              double visit_days);

// A figure for a 7-day programme as a whole number for `visit_days`.
int64_t per_head_for_programme(double per_head_7_days, double visit_days);

// Ascending, each once.
std::vector<int64_t> sorted_unique(std::vector<int64_t> values);

struct PilotSkills {
    int64_t command_center_level = 0;
    int64_t colonies = 1;
    int64_t customs_level = 0;
};

// Whom factory plans are sized for when no pilot is asked about.
struct ReferencePilot {
    uint32_t level = 5;
    uint32_t colonies = 6;
    double customs_rate = 0;   // min(customs level, 5) x 0.01
    // What high security adds to an office's rate for this pilot.
    double high_sec_surcharge() const;
    bool operator==(const ReferencePilot&) const = default;
};
// The greatest pilot with Command Center Upgrades by level, then colonies, then
// customs level (the first of equals), planned with at least 2 colonies; with
// none, a pilot with 6 planets at CC5.
ReferencePilot reference_pilot(std::span<const PilotSkills> pilots);

// "a pilot with {colonies} planets at CC{level}"
std::string factory_caption(const ReferencePilot& pilot);

// A factory chain is planned only when it earns strictly more than the pilot's
// single-planet chains would (a negative single-planet total counting 0); on
// equal totals the simpler colonies stay.
bool factory_chain_wins(double factory_total, double single_total);

inline constexpr std::string_view kNoPlanetRunsEveryStep = "no planet type here runs every step";
inline constexpr std::string_view kNeedsP1OrRawMoved = "needs a P1 or raw moved";
// "no planet here makes {names joined with ", "} on its own"
std::string missing_inputs_reason(std::span<const std::string> input_names);
std::string chain_blocker_reason(const ChainBlocker& blocker,
                                 const std::unordered_map<int64_t, std::string>& names);

struct UnmakeableProduct {
    int64_t type_id = 0;
    std::string name;
    uint8_t tier = 0;
    std::string reason;
    std::vector<int64_t> missing_inputs;
    bool operator==(const UnmakeableProduct&) const = default;
};
// By tier, then name, then reason.
void sort_unmakeable(std::vector<UnmakeableProduct>& products);

// The head multipliers of the programme-length table.
inline constexpr std::array<double, 4> kRunMultipliers = {0.75, 1.0, 1.5, 2.0};

struct ProgrammeFigures {
    double days = 0;
    std::array<double, 4> net_a_day{};
    bool operator==(const ProgrammeFigures&) const = default;
};
// valuation(multiplier, k) is the scan's net a day with heads scaled by the
// multiplier and yields by k, the factor from the user's programme to `days`.
using ProgrammeValuation = std::function<double(double multiplier, double factor)>;
std::vector<ProgrammeFigures> programme_head_figures(std::span<const double> lengths, double own_length,
                                                     const ProgrammeValuation& valuation);

// A colony the run-length table re-plans: its yield as planned, what it makes
// a day now after customs, and its margin a day at another yield.
struct RunLengthColony {
    int64_t base_quantity = 0;
    double current_net = 0;
    std::function<std::optional<double>(int64_t quantity)> margin_at;
};
// A running extractor: its base quantity, cycle hours and unit margin, with the
// units a cycle it gives at another quantity.
struct RunLengthExtractor {
    int64_t base_quantity = 0;
    double cycle_hours = 0;
    double unit_margin = 0;
    std::function<std::optional<double>(int64_t quantity)> units_at;
};
// One total margin a day per run multiplier, colonies scaled by margin ratios.
std::array<double, 4> pi_run_length_margins(double factor, std::span<const RunLengthExtractor> extractors,
                                            std::span<const RunLengthColony> colonies);

// "{system} {type} - {product} (CC{level}, {heads joined with "+"} heads)": the
// file name the game lists a single-planet colony's template under. The system
// is the planet's name up to its last space.
std::string colony_template_label(std::string_view planet_name, std::string_view planet_type,
                                  std::string_view product, int64_t level, std::span<const uint32_t> heads);
// "{system} {type} - {product} factory (CC{level}, {parts joined with "+"})"
std::string factory_template_label(std::string_view planet_name, std::string_view planet_type,
                                   std::string_view product, int64_t level, std::span<const std::string> parts);
// "{text} (CC{level}, {heads} heads)"
std::string extraction_template_label(std::string_view text, int64_t level, std::span<const uint32_t> heads);
// "{product} factory (CC{level}, no extractors)"
std::string bare_factory_template_label(std::string_view product, int64_t level);
// The planet's name without its last word.
std::string_view planet_system_prefix(std::string_view planet_name);

// (type id, tier, count) with tier 2 for a type the table lacks.
std::vector<std::tuple<int64_t, uint8_t, uint32_t>> pi_type_tiers(std::span<const std::pair<int64_t, uint32_t>> items,
                                                                  const TierByType& tiers);

// Each pilot's colony count: the override, else Interplanetary Consolidation + 1.
std::vector<uint64_t> pi_planet_allowances(std::span<const size_t> pilots, std::span<const int64_t> allowances,
                                           const std::map<size_t, uint64_t>& overrides);

// Each name with the record filed under it, or nothing.
template <class R>
std::vector<std::pair<std::string, std::optional<R>>> pi_names_with_records(std::span<const std::string> names,
                                                                            const std::map<std::string, R, std::less<>>& records) {
    std::vector<std::pair<std::string, std::optional<R>>> out;
    for (const std::string& n : names) {
        const auto it = records.find(n);
        out.emplace_back(n, it == records.end() ? std::nullopt : std::optional<R>(it->second));
    }
    return out;
}

// A list line's label: "{row} {text}" when the caller names the row, else the
// text alone; an empty text gives no label.
std::string named_line_label(bool with_row, std::string_view row, std::string_view text);

}  // namespace vantrel::domain
