/*
 * Turns blueprint, skill, structure and price values into times, unit counts, costs and chances.
 * The functions are stateless and are chained by the caller: industry_structure_parse gives
 * factors, its material factor goes into material_amount, and its cost factor goes through
 * structure_cost_reduction into job_install_cost. job_material_cost prices the rounded units of a
 * whole job, while materials_value prices the plain blueprint quantities.
 */
#include "domain/industry/industry_formulas.hpp"

#include "base/ascii.hpp"
#include "domain/planetary/pi_numbers.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace vantrel::domain {

namespace {

// Levels outside 0..5 count as the nearer end, so a raw value can't push a bonus past its range.
int32_t skill(int32_t level) { return std::clamp(level, 0, 5); }

struct OreRow {
    std::string_view skill;
    std::array<std::string_view, 10> keywords;   // empty entries end a row
};

// "uncommon moon" comes before "common moon", which it contains.
constexpr std::array<OreRow, 11> kOreRows = {{
    {"Simple Ore Processing",
     {"veldspar", "scordite", "pyroxeres", "plagioclase", "kangite", "moissanite", "mordunium", "polycrase", "raspite",
      "tyranite"}},
    {"Coherent Ore Processing",
     {"omber", "kernite", "jaspet", "hemorphite", "hedbergite", "griemeer", "nocxite", "ytirium"}},
    {"Variegated Ore Processing", {"gneiss", "dark ochre", "crokite", "kylixium"}},
    {"Complex Ore Processing", {"spodumain", "bistot", "arkonor", "ducinium", "eifyrium", "hezorime", "ueganite"}},
    {"Mercoxit Ore Processing", {"mercoxit"}},
    {"Abyssal Ore Processing", {"bezdnacine", "rakovene", "talassonite"}},
    {"Ubiquitous Moon Ore Processing", {"ubiquitous moon"}},
    {"Uncommon Moon Ore Processing", {"uncommon moon"}},
    {"Common Moon Ore Processing", {"common moon"}},
    {"Rare Moon Ore Processing", {"rare moon"}},
    {"Exceptional Moon Ore Processing", {"exceptional moon"}},
}};

// Entry k is the weight of going from level k to k + 1; research_time divides by the first entry,
// 105, so the first level takes exactly the base time.
constexpr std::array<double, 10> kResearchFactors = {105,  250,  595,   1414,   3360,
                                                     8000, 19000, 45255, 107700, 256000};

double rig_bonus(std::string_view rig, double t1, double t2) {
    if (rig == "t1") return t1;
    if (rig == "t2") return t2;
    return 0;
}

}  // namespace

int32_t job_slots_from_skills(int32_t a, int32_t b) { return 1 + skill(a) + skill(b); }

double manufacturing_time(int64_t base_seconds, int32_t te, int32_t industry, int32_t advanced_industry) {
    // With 1000 base seconds, te 20 and both skills at 5: 800, then 640, then 544 seconds.
    double t = static_cast<double>(base_seconds) * (1 - std::clamp(te, 0, 20) / 100.0);
    t *= 1 - 0.04 * skill(industry);
    t *= 1 - 0.03 * skill(advanced_industry);
    return t;
}

int64_t material_amount(int64_t quantity, int64_t runs, int32_t me, double material_factor) {
    // The order of the product is part of the rule: the game rounds this exact value.
    const double scaled = static_cast<double>(quantity) * static_cast<double>(runs) *
                          (1 - std::clamp(me, 0, 10) / 100.0) * std::clamp(material_factor, 0.0, 1.0) * 100;
    // Rounding to hundredths first keeps floating-point noise from adding a unit: 27.0000001 gives
    // 27, while 27.01 gives 28. The floor of one unit per run shows with quantity 1, 10 runs and
    // me 10: 9 units become 10.
    const int64_t units = saturating_i64(std::ceil(std::round(scaled) / 100));
    return std::max(runs, units);
}

std::optional<double> job_material_cost(std::span<const MaterialLine> materials, int64_t runs, int32_t me,
                                        double material_factor, const PriceMap& prices) {
    if (materials.empty()) return 0.0;
    if (prices.empty()) return std::nullopt;
    double sum = 0;
    for (const MaterialLine& m : materials) {
        auto it = prices.find(m.type_id);
        // Written as a negated comparison so that a NaN price is refused along with zero and
        // negative ones.
        if (it == prices.end() || !(it->second > 0)) return std::nullopt;
        sum += it->second * static_cast<double>(material_amount(m.quantity, runs, me, material_factor));
    }
    return sum;
}

double materials_value(std::span<const MaterialLine> materials, const PriceMap& prices) {
    double sum = 0;
    for (const MaterialLine& m : materials) {
        auto it = prices.find(m.type_id);
        if (it != prices.end()) sum += static_cast<double>(m.quantity) * it->second;
    }
    return sum;
}

// The reduction lowers the index part alone, not the tax or the surcharge. A value of 1,000,000
// with index 0.05, reduction 0.04 and tax 0.01 gives 1,000,000 × (0.048 + 0.01 + 0.04) = 98,000.
double job_install_cost(double value, double cost_index, double reduction, double facility_tax) {
    // 0.04 is the surcharge the game adds to every job.
    return value * ((1 - std::clamp(reduction, 0.0, 1.0)) * cost_index + facility_tax + 0.04);
}

// Turns the multiplier into the fraction job_install_cost expects: 0.96 becomes 0.04.
double structure_cost_reduction(const StructureFactors& factors) { return std::clamp(1 - factors.cost, 0.0, 1.0); }

StructureFactors industry_structure_parse(std::string_view structure, std::string_view material_rig,
                                          std::string_view time_rig, double security) {
    double time_bonus = 0, cost_bonus = 0;
    if (structure == "raitaru") {
        time_bonus = 0.15;
        cost_bonus = 0.03;
    } else if (structure == "azbel") {
        time_bonus = 0.20;
        cost_bonus = 0.04;
    } else if (structure == "sotiyo") {
        time_bonus = 0.30;
        cost_bonus = 0.05;
    } else {
        return {};
    }
    // The game shows any positive security below 0.05 as 0.1, not 0.0.
    const double shown = (security > 0 && security < 0.05) ? 0.1 : std::round(security * 10) / 10;
    // The rig multiplier follows the rounded security: 0.45 shows as 0.5 and gives 1.0, 0.44 shows
    // as 0.4 and gives 1.9, and zero or below gives 2.1.
    const double m = shown >= 0.499999999 ? 1.0 : shown > 0 ? 1.9 : 2.1;
    const double material_bonus = rig_bonus(material_rig, 0.02, 0.024);
    const double time_rig_bonus = rig_bonus(time_rig, 0.20, 0.24);
    // An azbel with two t1 rigs at 0.4 gets material 0.99 × (1 − 0.02 × 1.9) = 0.95238, time (1 −
    // 0.38) × 0.8 = 0.496 and cost 0.96.
    return {0.99 * (1 - material_bonus * m), std::max(0.0, 1 - m * time_rig_bonus) * (1 - time_bonus),
            1 - cost_bonus};
}

double research_time(int64_t base_seconds, int32_t current, int32_t target, int32_t step, double reduction) {
    // Callers pass 1 or 2; anything else would divide by zero or flip the levels.
    if (step < 1) step = 1;
    // Level values become table positions: with step 2, going from 4 to 10 sums entries 2, 3 and
    // 4. A target at or below the current level leaves the loop empty and gives 0 seconds.
    const int32_t from = std::max(0, current / step);
    const int32_t to = std::min(10, std::max(0, target / step));
    double sum = 0;
    for (int32_t k = from; k < to; ++k) sum += kResearchFactors[static_cast<size_t>(k)];
    return static_cast<double>(base_seconds) * sum / 105 * (1 - std::min(0.9, std::max(0.0, reduction)));
}

double reprocess_efficiency(double base_yield, int32_t reprocessing, int32_t reprocessing_efficiency,
                            int32_t ore_processing, double implant_percent) {
    // The bonuses multiply, and the result isn't capped: base 0.5 with all levels at 5 and a 4
    // percent implant gives 0.72358.
    return base_yield * (1 + 0.03 * skill(reprocessing)) * (1 + 0.02 * skill(reprocessing_efficiency)) *
           (1 + 0.02 * skill(ore_processing)) * (1 + implant_percent / 100);
}

std::optional<std::string_view> ore_processing_skill(std::string_view group_name) {
    const std::string lower = ascii_lower(group_name);
    for (const OreRow& row : kOreRows)
        for (std::string_view word : row.keywords)
            if (!word.empty() && lower.find(word) != std::string::npos) return row.skill;
    // Compared whole, since a substring test would match any group name that merely contains these
    // letters.
    if (lower == "ice") return "Ice Processing";
    return std::nullopt;
}

double invention_chance(double base_chance, int32_t science_a, int32_t science_b, int32_t encryption,
                        double decryptor_factor) {
    // Three levels of 5 give 1 + 10/30 + 5/40, about 1.458, so a base of 0.34 becomes about 0.496.
    const double chance =
        base_chance * (1 + (skill(science_a) + skill(science_b)) / 30.0 + skill(encryption) / 40.0) * decryptor_factor;
    return std::clamp(chance, 0.0, 1.0);
}

}  // namespace vantrel::domain
