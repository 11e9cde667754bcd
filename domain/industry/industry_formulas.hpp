// The game's industry arithmetic every industry feature shares: job slots, run
// time, material units and their cost, the job fee, what a structure and its
// rigs save, research time, reprocessing yield, the ore-processing skill and the
// invention chance. The industry pages, the item costing, the invention page
// and the ore values call it; every level is clamped here, so callers pass raw values.
#pragma once
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

namespace vantrel::domain {

// A blueprint's material for one run.
struct MaterialLine {
    int64_t type_id = 0;
    int64_t quantity = 0;
    bool operator==(const MaterialLine&) const = default;
};

// Type id -> ISK per unit.
using PriceMap = std::unordered_map<int64_t, double>;

// Multipliers of a build place; an NPC station is the neutral (1, 1, 1).
struct StructureFactors {
    double material = 1.0;
    double time = 1.0;
    double cost = 1.0;   // on the job cost index
    bool operator==(const StructureFactors&) const = default;
};

// Counts of units and runs stop at the ends of the 64-bit range instead of wrapping.
inline int64_t saturating_add(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}
inline int64_t saturating_sub(int64_t a, int64_t b) {
    int64_t difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference)) return difference;
    return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}
inline int64_t saturating_mul(int64_t a, int64_t b) {
    int64_t product = 0;
    if (!__builtin_mul_overflow(a, b, &product)) return product;
    return (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

// 1 + each level clamped to 0..5 (Mass Production and Advanced Mass Production
// for manufacturing, Laboratory Operation and its advanced skill for science).
int32_t job_slots_from_skills(int32_t a, int32_t b);

// Seconds of one run, not rounded.
double manufacturing_time(int64_t base_seconds, int32_t te, int32_t industry, int32_t advanced_industry);

// Units of one material a job of `runs` runs consumes: the scaled quantity is
// rounded to two decimals and then up, and every run takes at least one unit.
int64_t material_amount(int64_t quantity, int64_t runs, int32_t me, double material_factor);

// Nothing when any material lacks a price above 0, or no prices are known at all;
// a blueprint without materials costs 0.
std::optional<double> job_material_cost(std::span<const MaterialLine> materials, int64_t runs, int32_t me,
                                        double material_factor, const PriceMap& prices);

// The estimated item value of one run: quantity × price, a missing price counting 0.
double materials_value(std::span<const MaterialLine> materials, const PriceMap& prices);

// The fee of one run; callers multiply by the runs.
double job_install_cost(double value, double cost_index, double reduction, double facility_tax);

double structure_cost_reduction(const StructureFactors& factors);

// Unknown structure names (compared byte for byte: "raitaru", "azbel", "sotiyo")
// give the neutral factors; rigs are "t1" or "t2".
StructureFactors industry_structure_parse(std::string_view structure, std::string_view material_rig,
                                          std::string_view time_rig, double security);

// Seconds to research from the current to the target level value; `step` is 1
// for material efficiency and 2 for time efficiency.
double research_time(int64_t base_seconds, int32_t current, int32_t target, int32_t step, double reduction);

double reprocess_efficiency(double base_yield, int32_t reprocessing, int32_t reprocessing_efficiency,
                            int32_t ore_processing, double implant_percent);

// The skill that governs reprocessing an ore of that group; nothing for a group
// that names no ore.
std::optional<std::string_view> ore_processing_skill(std::string_view group_name);

// Probability 0..1; the decryptor factor is 1.0 without a decryptor.
double invention_chance(double base_chance, int32_t science_a, int32_t science_b, int32_t encryption,
                        double decryptor_factor);

}  // namespace vantrel::domain
