// Small rules beside the finance summary: the three orders in which candidate
// standings are ranked on the way to an agent, the month rows of the PLEX price
// table, the pilots' total net worth and the suggestions for new staples. The
// agent finder, the PLEX, finance and home screens and the staples tab call them.
#pragma once
#include "domain/finance/finance_summary.hpp"
#include "domain/finance/trade_matching.hpp"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vantrel::domain {

struct StandingEntry {
    std::string name;
    double standing = 0;   // the pilot's raw standing towards the corporation or faction
    bool criminal = false;   // a pirate corporation or faction
    bool operator==(const StandingEntry&) const = default;
};

// Trained levels of "Connections", "Diplomacy" and "Criminal Connections".
struct StandingSkills {
    int32_t connections = 0;
    int32_t diplomacy = 0;
    int32_t criminal_connections = 0;
};

// s + (10 − s) × 0.04 × L, with L held to 0 … 5.
double effective_standing_at(double standing, int32_t level);
// At the trained level of the skill that applies: Diplomacy below 0, else
// Criminal Connections for a pirate entity, else Connections.
double current_effective_standing(const StandingEntry& entry, const StandingSkills& skills);

// Highest current effective standing first (stable).
std::vector<StandingEntry> standing_order_current(std::span<const StandingEntry> entries, const StandingSkills& skills);
// Only the entries that reach `required` at some level up to 5: fewest levels
// still needed first, then the higher current effective standing (stable).
std::vector<StandingEntry> standing_order_levels_needed(std::span<const StandingEntry> entries,
                                                        const StandingSkills& skills, double required);
// Highest effective standing at level 5 first (stable).
std::vector<StandingEntry> standing_order_best_possible(std::span<const StandingEntry> entries);

struct PlexMonthRow {
    std::string label;   // "Mar 2025"
    double mean = 0;
    double change_pct = 0;   // how far the month's mean lay above the reference price
    bool operator==(const PlexMonthRow&) const = default;
};
using YearMonth = std::pair<int32_t, int32_t>;
// One row per key, in key order; a key without prices has mean 0.
std::vector<PlexMonthRow> plex_month_rows(std::span<const YearMonth> keys,
                                          const std::map<YearMonth, std::vector<double>>& prices, double reference);

// Wallets, assets, sell orders and buy escrow over every pilot row.
double pilots_net_worth_total(const FinanceSummary& summary);

// Types not yet staples whose matched trading made at least 1,000,000 ISK in
// sales: their ids, largest profit first (equal profits by type id).
std::vector<int64_t> staple_suggestions(const std::unordered_map<int64_t, TradeTypeSummary>& trades,
                                        const std::unordered_set<int64_t>& staples);

}  // namespace vantrel::domain
