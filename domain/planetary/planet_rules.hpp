// The game's small planetary rules: planet types, planet names, extractor programmes,
// the spread of colonies over a system's planets and the command centres still to buy.
// Called by the scan, the colony reader, the template writer and the planetary pages.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::domain {

struct PlanetType {
    std::string_view name;   // the word that also begins the planet's pin names
    int64_t type_id = 0;
};

// The eight planet types colonies can be built on; other planet types (shattered
// planets among them) have no entry.
inline constexpr std::array<PlanetType, 8> kPlanetTypes = {{
    {"Temperate", 11},
    {"Ice", 12},
    {"Gas", 13},
    {"Oceanic", 2014},
    {"Lava", 2015},
    {"Barren", 2016},
    {"Storm", 2017},
    {"Plasma", 2063},
}};

// Exactly one of the table's names (case counts).
std::optional<int64_t> planet_type_from_name(std::string_view name);
// The table's word for a planet type id.
std::optional<std::string_view> planet_type_word(int64_t type_id);
// "Barren Command Center" gives "Barren"; anything but a table name followed by
// " Command Center" gives nothing.
std::optional<std::string_view> planet_type_of_command_center(std::string_view type_name);

// "Jita IV": the system name, a space and the index in Roman numerals; the
// system name alone for an index below 1.
std::string planet_name_roman(std::string_view system, int64_t celestial_index);

// How an extractor programme of `days` is cut: 900 s cycles up to 25 hours,
// doubling beyond, and how many of them fit.
struct ExtractorCycles {
    double seconds = 900;
    int64_t count = 1;
    bool operator==(const ExtractorCycles&) const = default;
};
ExtractorCycles extractor_cycles(double days);

// A programme's output per hour relative to an undecayed 900 s cycle; longer
// programmes decay more and have a lower factor.
double extractor_yield_factor(double days);

// Rescales an hourly rate measured for a programme of `from_days` to one of
// `to_days`: (rate for the new length, yield factor of the old one). A length
// that is not a positive finite number leaves the rate unchanged and gives
// `from_days` as the second figure.
std::pair<double, double> extractor_cycle_plan(double rate, double from_days, double to_days);

// Units an hour per head over a whole programme of `cycles` cycles, computed
// cycle by cycle from the extractor's base value; nothing when the programme
// yields nothing.
std::optional<double> extractor_yield_curve(double base_value, double cycle_seconds, int64_t cycles, int64_t heads);

// 3, 7, 10 and 14 days with `days` added unless it lies within 0.01 of one of
// them, ascending.
std::vector<double> pi_cycle_choices(double days);

// Spreads the colonies each pilot wants over a system's planets, best value
// first and no planet above its fair share: (pilot index, planet index) in the
// order picked. values[pilot][planet] is the pilot's worth on that planet; a
// missing row or entry counts 0.
std::vector<std::pair<size_t, size_t>> assign_colonies(std::span<const uint32_t> wants,
                                                       const std::vector<std::vector<double>>& values);

// Of the first `count` (planet id, command centre name) entries, the names of
// the planets not yet held, tallied: most needed first, then by name.
std::vector<std::pair<std::string, int64_t>> command_centers_needed(
    std::span<const std::pair<int64_t, std::string>> entries, size_t count, const std::set<int64_t>& held_planets);

struct PurchaseRow {
    std::string name;
    int64_t needed = 0;
    int64_t held = 0;
    int64_t missing = 0;   // needed - held, never below 0
    bool operator==(const PurchaseRow&) const = default;
};
// One row per name needed or held: most missing first, then by name.
std::vector<PurchaseRow> purchase_list(std::span<const std::pair<std::string, int64_t>> needed,
                                       const std::map<std::string, int64_t, std::less<>>& held);

}  // namespace vantrel::domain
