/*
 * Holds stateless rules for planet names, extractor output, colony spreading and command-centre
 * counts. The name and type lookups all search kPlanetTypes. For extractors, extractor_cycles cuts
 * a length into cycles, extractor_yield_factor averages the decay over them, and
 * extractor_cycle_plan scales a rate by the ratio of two such factors. extractor_yield_curve works
 * apart from these, from a base value and cycles given by its caller, but shares the decay
 * constant and base cycle.
 */
#include "domain/planetary/planet_rules.hpp"

#include "domain/planetary/pi_numbers.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vantrel::domain {

namespace {

constexpr double kBaseCycleSeconds = 900;
constexpr double kLongProgrammeHours = 25;   // cycles lengthen past this
constexpr double kDecay = 0.012;
constexpr double kNoise = 0.8;
constexpr double kPhaseExponent = 0.7;
constexpr double kTimeUnitsPerSecond = 10'000'000;
constexpr std::string_view kCommandCenter = " Command Center";

bool usable_length(double days) { return std::isfinite(days) && days > 0; }

}  // namespace

std::optional<int64_t> planet_type_from_name(std::string_view name) {
    for (const PlanetType& t : kPlanetTypes)
        if (t.name == name) return t.type_id;
    return std::nullopt;
}

std::optional<std::string_view> planet_type_word(int64_t type_id) {
    for (const PlanetType& t : kPlanetTypes)
        if (t.type_id == type_id) return t.name;
    return std::nullopt;
}

// The view returned points into the constant table, not into the argument, so it stays valid after
// the caller's string is gone.
std::optional<std::string_view> planet_type_of_command_center(std::string_view type_name) {
    if (!type_name.ends_with(kCommandCenter)) return std::nullopt;
    type_name.remove_suffix(kCommandCenter.size());
    for (const PlanetType& t : kPlanetTypes)
        if (t.name == type_name) return t.name;
    return std::nullopt;
}

std::string planet_name_roman(std::string_view system, int64_t celestial_index) {
    std::string name(system);
    if (celestial_index < 1) return name;
    static constexpr std::pair<int64_t, std::string_view> kNumerals[] = {
        {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
        {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"},
    };
    name += ' ';
    // Takes the largest numeral that fits until nothing is left: 14 gives X, then IV. The
    // subtractive pairs must stand in descending place among the others, or 4 would come out as
    // IIII.
    for (auto [value, numeral] : kNumerals) {
        for (; celestial_index >= value; celestial_index -= value) name += numeral;
    }
    return name;
}

ExtractorCycles extractor_cycles(double days) {
    double hours = days * 24;
    if (!(hours >= 1)) hours = 1;   // NaN too
    ExtractorCycles c;
    // Rounding the logarithm up picks the first doubling that covers the length. Three days are 72
    // hours, 2.88 times the limit, so the cycle doubles twice to 3600 s and 72 of them fit.
    if (hours > kLongProgrammeHours) c.seconds = kBaseCycleSeconds * std::exp2(std::ceil(std::log2(hours / kLongProgrammeHours)));
    // At least one cycle, so that extractor_yield_factor can divide by the count.
    c.count = std::max<int64_t>(round_i64(hours * 3600 / c.seconds), 1);
    return c;
}

double extractor_yield_factor(double days) {
    const ExtractorCycles c = extractor_cycles(days);
    const double r = c.seconds / kBaseCycleSeconds;
    double sum = 0;
    // Each term is one cycle's output in undecayed 900 s cycles, with the decay taken at the
    // middle of the cycle. One hour has four terms, from 1/1.006 down to 1/1.042, giving a factor
    // of about 3.91 where no decay would give 4.
    for (int64_t i = 0; i < c.count; ++i) sum += r / ((static_cast<double>(i) + 0.5) * r * kDecay + 1);
    return sum / (static_cast<double>(c.count) * c.seconds / 3600);
}

std::pair<double, double> extractor_cycle_plan(double rate, double from_days, double to_days) {
    // Lengths under an hour pass this test but are all cut as one hour, so rescaling between two
    // of them leaves the rate as it was.
    if (!usable_length(from_days) || !usable_length(to_days)) return {rate, from_days};
    const double from = extractor_yield_factor(from_days);
    const double to = extractor_yield_factor(to_days);
    // A length so long that its cycle no longer fits a double has no factor to scale by.
    if (!(std::isfinite(from) && from > 0 && std::isfinite(to))) return {rate, from_days};
    // The ratio first, so that equal lengths give the rate back exactly.
    return {rate * (to / from), from};
}

std::optional<double> extractor_yield_curve(double base_value, double cycle_seconds, int64_t cycles, int64_t heads) {
    // The negated comparisons turn away NaN as well as zero and negative values.
    if (!(cycle_seconds > 0) || cycles <= 0 || heads <= 0 || !(base_value > 0)) return std::nullopt;
    const double big_t = cycle_seconds * kTimeUnitsPerSecond;
    const double w = cycle_seconds / kBaseCycleSeconds;
    const double phase = std::pow(base_value, kPhaseExponent);
    double total = 0;
    for (int64_t i = 0; i < cycles; ++i) {
        // Real division: c is i + 1 / cycle seconds.
        const double c = std::max(((static_cast<double>(i) + 1) * big_t + kTimeUnitsPerSecond) / big_t - 1, 0.0);
        // The middle of the cycle, counted in 900 s units so that long cycles decay at the same
        // pace as short ones.
        const double t = (c + 0.5) * w;
        const double decay = base_value / (1 + kDecay * t);
        // The mean of three cosines, cut off at 0, lies between 0 and 1, so the noise can raise a
        // cycle's output by up to 80% but never lower it.
        const double s = std::max((std::cos(phase + t / 12) + std::cos(phase / 2 + t / 5) + std::cos(t * 0.5)) / 3, 0.0);
        const double v = (1 + kNoise * s) * decay * w;
        // Keeps the whole part less one: 57.3 becomes 56. A cycle whose result is not positive
        // adds nothing.
        const double out = v - std::fmod(v, 1.0) - 1;
        if (out > 0) total += out;
    }
    if (!(total > 0)) return std::nullopt;
    // 720 units over 96 cycles of 900 s with 10 heads are 720 / 24 / 10 = 3 an hour per head.
    return total / (cycle_seconds * static_cast<double>(cycles) / 3600) / static_cast<double>(heads);
}

std::vector<double> pi_cycle_choices(double days) {
    std::vector<double> out = {3, 7, 10, 14};
    const bool near = std::ranges::any_of(out, [&](double d) { return std::fabs(days - d) < 0.01; });
    if (!near) out.push_back(days);
    std::ranges::stable_sort(out, total_less);
    return out;
}

std::vector<std::pair<size_t, size_t>> assign_colonies(std::span<const uint32_t> wants,
                                                       const std::vector<std::vector<double>>& values) {
    std::vector<std::pair<size_t, size_t>> picks;
    // The first row sets the number of planets; stopping when it is empty also keeps the cap below
    // from dividing by zero.
    if (values.empty() || values.front().empty()) return picks;
    const size_t planets = values.front().size();
    // A pilot's row may be missing or shorter than the first: what it lacks is worth 0.
    auto value = [&](size_t pilot, size_t planet) {
        if (pilot >= values.size() || planet >= values[pilot].size()) return 0.0;
        return values[pilot][planet];
    };

    const uint64_t total = std::accumulate(wants.begin(), wants.end(), uint64_t{0});
    // The fair share rounded up: 7 colonies over 3 planets allow 3 on each.
    const uint64_t cap = (total + planets - 1) / planets;
    std::vector<size_t> order(wants.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Within a round the pilots wanting most choose first, and equal wants keep their index order.
    std::ranges::stable_sort(order, [&](size_t a, size_t b) { return wants[a] > wants[b]; });
    const uint32_t rounds = wants.empty() ? 0 : *std::ranges::max_element(wants);

    std::vector<uint64_t> held(planets, 0);
    std::vector<std::vector<bool>> taken(wants.size(), std::vector<bool>(planets, false));
    // Each round gives a pilot at most one colony, so nobody fills the good planets before the
    // others have had a turn.
    for (uint32_t t = 0; t < rounds; ++t) {
        bool picked = false;
        for (size_t pilot : order) {
            if (wants[pilot] <= t) continue;
            std::optional<size_t> best;
            for (size_t planet = 0; planet < planets; ++planet) {
                const double v = value(pilot, planet);
                // A pilot takes a planet once at most, and none worth 0 or less to them, so the
                // picks can fall short of the number wanted.
                if (taken[pilot][planet] || held[planet] >= cap || !(v > 0)) continue;
                // Higher value, then fewer colonies; the later planet wins what is left.
                if (!best || total_less(value(pilot, *best), v) ||
                    (value(pilot, *best) == v && held[planet] <= held[*best]))
                    best = planet;
            }
            if (!best) continue;
            taken[pilot][*best] = true;
            ++held[*best];
            picks.emplace_back(pilot, *best);
            picked = true;
        }
        // Picks only ever narrow the choice, so a round without one ends the spread.
        if (!picked) break;
    }
    return picks;
}

std::vector<std::pair<std::string, int64_t>> command_centers_needed(
    std::span<const std::pair<int64_t, std::string>> entries, size_t count, const std::set<int64_t>& held_planets) {
    std::map<std::string, int64_t, std::less<>> tally;
    // The count is applied before held planets are left out, so a count of 3 with one of them held
    // tallies 2. Clamping it keeps first() within its precondition.
    for (const auto& [planet, name] : entries.first(std::min(count, entries.size())))
        if (!held_planets.contains(planet)) ++tally[name];
    std::vector<std::pair<std::string, int64_t>> out(tally.begin(), tally.end());
    // The map gave them in name order; a stable sort by number keeps it for ties.
    std::ranges::stable_sort(out, [](const auto& a, const auto& b) { return a.second > b.second; });
    return out;
}

std::vector<PurchaseRow> purchase_list(std::span<const std::pair<std::string, int64_t>> needed,
                                       const std::map<std::string, int64_t, std::less<>>& held) {
    std::map<std::string, PurchaseRow, std::less<>> rows;
    for (const auto& [name, number] : needed) {
        PurchaseRow& row = rows[name];
        row.name = name;
        // Needed names may repeat and are added up; held names are map keys, so below a plain
        // assignment is enough.
        row.needed += number;
    }
    for (const auto& [name, number] : held) {
        PurchaseRow& row = rows[name];
        row.name = name;
        row.held = number;
    }
    std::vector<PurchaseRow> out;
    out.reserve(rows.size());
    for (auto& [name, row] : rows) {
        // Holding 5 with 3 needed gives 0, and a name held but not needed still keeps its row.
        row.missing = std::max<int64_t>(row.needed - row.held, 0);
        out.push_back(std::move(row));
    }
    std::ranges::stable_sort(out, [](const PurchaseRow& a, const PurchaseRow& b) { return a.missing > b.missing; });
    return out;
}

}  // namespace vantrel::domain
