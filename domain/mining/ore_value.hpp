// The rules that decide what one unit of ore is worth: the refinery's base yield
// and tax from the player's choices, the best reprocessing pilot, and which of
// raw, compressed or reprocessed pays most. The ore valuation calls them; pure.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantrel::domain {

enum class OreBasisKind { Raw = 0, Compressed = 1, Reprocessed = 2, Average = 3 };

struct OreBasis {
    OreBasisKind kind = OreBasisKind::Raw;
    double yield = 0;     // Reprocessed only: the fraction the pilot gets back
    std::string pilot;    // Reprocessed only
    bool operator==(const OreBasis&) const = default;
};

struct OreValue {
    OreBasis basis;
    double value = 0;   // ISK per unit of ore, after sales tax
    bool operator==(const OreValue&) const = default;
};

// The `mining_value` setting with its defaults.
struct OreValueSettings {
    std::string refinery = "none";   // "none", "npc", "athanor", "tatara"
    std::string rig = "none";        // "none", "t1", "t2"
    std::string space = "null";      // "high", "low", "null"
    double tax_pct = 0;
    int64_t pilot = 0;               // 0: the best pilot for each ore
    bool compress = true;
    bool operator==(const OreValueSettings&) const = default;
};

struct RefineryBonus {
    double base_yield = 0;
    double tax = 0;   // a fraction, 0..1
    bool operator==(const RefineryBonus&) const = default;
};

// Nothing when the player doesn't reprocess. A rig only counts at a structure,
// where the system's security scales it.
std::optional<RefineryBonus> refinery_yield_bonus(std::string_view refinery, std::string_view rig,
                                                  std::string_view space, double tax_pct);

// The index of the highest yield, a later one winning a tie; nothing for none.
std::optional<size_t> best_reprocess_pilot(std::span<const double> yields);

// The candidates in the order raw, compressed, reprocessed (absent ones empty):
// the highest value above 0, a later candidate winning a tie; nothing when none counts.
std::optional<OreValue> best_ore_basis(std::span<const std::optional<OreValue>> candidates);

}  // namespace vantrel::domain
