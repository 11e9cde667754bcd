// The plan check: the colonies the pilots really run, as last read, against the
// plan for their system, with what is off about each and the planned colonies no
// one has planted yet. Pure; the planetary-industry screen gathers its inputs.
#pragma once
#include "domain/planetary/pi_lookups.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace vantrel::domain {

// (schematic or resource type id, count), in the order given.
using CountList = std::vector<std::pair<int64_t, uint32_t>>;

// One colony of the plan.
struct PlanRow {
    CountList factories;    // (schematic id, factories)
    CountList extractors;   // (resource type id, heads)
    int64_t pilot = 0;      // character id
    int64_t planet = 0;
    int64_t product = 0;
    double daily_output = 0;
    bool factory_planet = false;   // factories only, fed from other planets
    bool operator==(const PlanRow&) const = default;
};

// One setup the planner considers for a pilot on a planet.
struct PlanCandidate {
    PlanRow row;
    double value_a_day = 0;   // ISK
    bool operator==(const PlanCandidate&) const = default;
};

// One colony as read.
struct ColonyReading {
    std::optional<int64_t> product;   // nothing when it makes nothing
    CountList factories;
    CountList extractors;
    int64_t pilot = 0;
    int64_t planet = 0;
    std::optional<double> daily_output;
    bool operator==(const ColonyReading&) const = default;
};

// Numbered in the order the page knows them: the first six are set-up faults.
enum class FindingKind : uint32_t {
    NothingMade = 0,
    OtherProduct = 1,
    FewerFactories = 2,
    FewerHeads = 3,
    SurplusExtraction = 4,
    MissingExtraction = 5,
    BelowPlan = 6,
    BetterProduct = 7,
    NothingHere = 8,
    FreeSlot = 9,
};

// What each kind carries:
//   NothingMade: planned_product; OtherProduct: id = made, planned_product;
//   FewerFactories: id = schematic, planned, present; FewerHeads: id = resource,
//   planned, present; Surplus/MissingExtraction: id = resource; BelowPlan:
//   figure = present / planned; BetterProduct: id = product, figure = ISK a day more.
struct CheckFinding {
    FindingKind kind = FindingKind::NothingHere;
    int64_t id = 0;
    int64_t planned_product = 0;
    uint32_t planned = 0;
    uint32_t present = 0;
    double figure = 0;
    bool operator==(const CheckFinding&) const = default;
};

struct CheckRecord {
    std::optional<ColonyReading> reading;   // nothing for a free-slot line
    std::optional<PlanRow> reference;
    int64_t pilot = 0;
    int64_t planet = 0;
    std::vector<CheckFinding> findings;     // never empty
    bool operator==(const CheckRecord&) const = default;
};

// The planner's setups for (pilot, planet), best first.
using CandidatesFn = std::function<std::vector<PlanCandidate>(int64_t pilot, int64_t planet)>;

// A product worth at least this share of the best one is fine as it is.
inline constexpr double kBetterProductShare = 0.85;
// Output under this share of the plan is below plan.
inline constexpr double kBelowPlanShare = 0.9;

// The readings' records in reading order, then one free-slot record per
// unmatched plan row whose pilot still has a colony to plant (a pilot missing
// from `free_slots` counts as having enough).
std::vector<CheckRecord> pi_plan_check(std::span<const PlanRow> plan, std::span<const ColonyReading> readings,
                                       const CandidatesFn& candidates, const std::map<int64_t, uint32_t>& free_slots,
                                       const SchematicsById& schematics, const TypeIdSet& raw_resources);

}  // namespace vantrel::domain
