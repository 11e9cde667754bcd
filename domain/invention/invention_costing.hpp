// The rules of invention costing once the static data and prices are read: which
// candidates trade, who invents each one, what it misses, the costed rows with
// their counters and their order. The invention worker's costing calls them.
#pragma once
#include "domain/industry/industry_formulas.hpp"
#include "domain/industry/invention_options.hpp"
#include "domain/industry/pilot_tests.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::domain {

inline constexpr std::string_view kRelicCategory = "Ancient Relics";
inline constexpr std::string_view kEncryptionSkillWord = "Encryption Methods";
inline constexpr int64_t kTech3MetaGroup = 14;

// "T3" for the Tech III meta group, "T2" otherwise.
std::string_view invention_tech_label(std::optional<int64_t> meta_group);

// One invention activity whose product can be built.
struct InventionCandidate {
    std::vector<MaterialLine> inputs;      // datacores and the other invention materials
    std::vector<RequiredSkill> skills;     // to invent
    std::vector<MaterialLine> materials;   // to build one run of the product
    std::string_view tech = "T2";
    int64_t bp_id = 0;                     // the T1 blueprint or the relic
    int64_t product_id = 0;
    int64_t product_qty = 1;               // per run
    int64_t base_runs = 1;                 // of an invented copy
    double probability = 0;
    bool relic = false;
};

// A product's sales at the trade hub over 30 days.
struct HubSales {
    double units_per_day = 0;
    double average = 0;
};
using HubSalesMap = std::unordered_map<int64_t, HubSales>;

// Type id -> name; an id it lacks has no name.
using TypeNameMap = std::map<int64_t, std::string>;

// The candidates whose product sells at least one unit a day at the hub, in order.
std::vector<InventionCandidate> traded_candidates(std::vector<InventionCandidate> all, const HubSalesMap& sales);

// Every input, material and relic of the candidates and the given ids, ascending, once each.
std::vector<int64_t> collect_material_ids(std::span<const InventionCandidate> candidates,
                                          std::span<const int64_t> more_ids);

struct InventionSkills {
    std::vector<RequiredSkill> encryption;
    std::vector<RequiredSkill> science;
};
// A skill whose name holds "Encryption Methods" is an encryption skill, every
// other one a science skill, each list in the given order.
InventionSkills split_invention_skills(std::span<const RequiredSkill> skills, const TypeNameMap& names);

// A pilot as the costing sees it; the skills belong to the caller.
struct Inventor {
    std::string_view name;
    const std::unordered_map<int64_t, int64_t>* skills = nullptr;   // skill type id -> trained level
};

// Every required level met, a skill the pilot lacks counting 0.
bool can_invent(const Inventor& pilot, std::span<const RequiredSkill> skills);

// The levels the chance counts: the first two science skills and the first
// encryption skill, 0 for one that is not there.
struct ChanceLevels {
    int32_t science_a = 0;
    int32_t science_b = 0;
    int32_t encryption = 0;
};
ChanceLevels pilot_chance_levels(const Inventor& pilot, const InventionSkills& split);
ChanceLevels required_chance_levels(const InventionSkills& split);

struct InventorChoice {
    const Inventor* pilot = nullptr;
    ChanceLevels levels;
    double chance = 0;
};
// Walks the pilots after the first qualified one: each further qualified pilot
// with at least the current chance takes over, so the last of equals wins.
InventorChoice best_inventor(std::span<const Inventor> rest, const InventionCandidate& candidate,
                             const InventionSkills& split, InventorChoice first);

// The first qualified pilot walked on by best_inventor; nothing when none qualifies.
std::optional<InventorChoice> find_inventor(std::span<const Inventor> pilots, const InventionCandidate& candidate,
                                            const InventionSkills& split);

// "{name} {level}" for each required skill no pilot has at that level, in order.
std::vector<std::string> missing_invention_skills(std::span<const Inventor> pilots,
                                                  std::span<const RequiredSkill> skills, const TypeNameMap& names);

// The hub's ask, or the 30-day average when that lies above 0 and not above the ask.
double invention_sell_price(double ask, double average);

struct InventionRow {
    std::string product;
    std::string inventor;               // empty when no pilot can invent it
    std::vector<std::string> missing;   // empty when a pilot can invent it
    std::string tech;
    InventionOption option;
    double units_per_day = 0;
    double isk_per_day = 0;
    double sell_price = 0;
};

struct InventionPrices {
    HubSalesMap sales;
    PriceMap inputs;     // at the materials hub, with the trade hub filling gaps
    PriceMap asks;       // products at the trade hub
    PriceMap adjusted;   // ESI's adjusted prices
    std::vector<std::pair<std::string, double>> decryptors;   // name -> price, 0 when unpriced
};

struct InventionTerms {
    double material_factor = 1.0;
    double job_cost_factor = 1.0;
    double manufacturing_cost_index = 0;
    double invention_cost_index = 0;
    double facility_tax = 0;
    double sell_fee = 0;
    double share = 0.1;
};

struct InventionCounts {
    uint64_t candidates = 0;    // products that trade at the hub
    uint64_t need_skills = 0;   // no pilot can invent them
    uint64_t no_seller = 0;     // a price is missing
    uint64_t lose_money = 0;    // a pilot can invent them and they make no profit
    bool operator==(const InventionCounts&) const = default;
};

struct InventionTally {
    std::vector<InventionRow> rows;   // ISK a day, highest first
    InventionCounts counts;
};

// Costs the traded candidates in order; `counts.candidates` is their number.
InventionTally cost_invention_candidates(std::span<const InventionCandidate> traded, std::span<const Inventor> pilots,
                                         const TypeNameMap& names, const InventionPrices& prices,
                                         const InventionTerms& terms);

// ISK a day, highest first by the total order of doubles; equal rows keep their order.
void sort_invention_rows(std::vector<InventionRow>& rows);

struct InventionReport {
    std::vector<InventionRow> rows;
    std::string trade_hub;
    std::string materials_hub;
    double costed_at = 0;   // seconds since 1970
    InventionCounts counts;
};

}  // namespace vantrel::domain
