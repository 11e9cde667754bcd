/*
 * Ranks standings and staple candidates and works out monthly price rows and a net-worth total.
 * The standing orders share one formula for the effective standing and differ in the level they
 * feed it: the trained one, the lowest sufficient one or the highest. Descending sorts go through
 * one comparison that stays strict even for NaN, which the standard sorts require. Nothing is
 * stored between calls, and inputs are left unchanged.
 */
#include "domain/finance/small_trade_rules.hpp"

#include "domain/finance/list_rules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <compare>
#include <optional>

namespace vantrel::domain {
namespace {

// Higher first, by the floating-point total order so NaN keeps the sort strict.
bool higher(double a, double b) { return std::strong_order(a, b) == std::strong_ordering::greater; }

// The sign is tested first, so a criminal entry with a negative standing uses diplomacy, not
// criminal connections.
int32_t applicable_level(const StandingEntry& e, const StandingSkills& skills) {
    if (e.standing < 0) return skills.diplomacy;
    return e.criminal ? skills.criminal_connections : skills.connections;
}

// Tries levels upwards, so the first hit is the lowest. A standing of 4 with 5 required reaches
// 4.96 at level 4 and 5.2 at level 5, giving 5. Trained skills play no part; nullopt means even
// level 5 falls short.
std::optional<int32_t> levels_needed(double standing, double required) {
    for (int32_t level = 0; level <= 5; ++level)
        if (effective_standing_at(standing, level) >= required) return level;
    return std::nullopt;
}

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

// Each level closes 4 % of the gap between the raw standing and 10: 5 at level 4 gives 5 + 5 ×
// 0.16 = 5.8.
double effective_standing_at(double standing, int32_t level) {
    const double l = static_cast<double>(std::clamp(level, 0, 5));
    return standing + (10 - standing) * 0.04 * l;
}

double current_effective_standing(const StandingEntry& entry, const StandingSkills& skills) {
    return effective_standing_at(entry.standing, applicable_level(entry, skills));
}

std::vector<StandingEntry> standing_order_current(std::span<const StandingEntry> entries, const StandingSkills& skills) {
    std::vector<StandingEntry> out(entries.begin(), entries.end());
    std::stable_sort(out.begin(), out.end(), [&](const StandingEntry& a, const StandingEntry& b) {
        return higher(current_effective_standing(a, skills), current_effective_standing(b, skills));
    });
    return out;
}

std::vector<StandingEntry> standing_order_levels_needed(std::span<const StandingEntry> entries,
                                                        const StandingSkills& skills, double required) {
    // Holds both sort keys beside the entry, so they are computed once and not on each comparison.
    struct Ranked {
        StandingEntry entry;
        int32_t levels;
        double current;
    };
    std::vector<Ranked> ranked;
    for (const auto& e : entries)
        if (auto n = levels_needed(e.standing, required)) ranked.push_back({e, *n, current_effective_standing(e, skills)});
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.levels != b.levels) return a.levels < b.levels;
        return higher(a.current, b.current);
    });
    std::vector<StandingEntry> out;
    out.reserve(ranked.size());
    for (auto& r : ranked) out.push_back(std::move(r.entry));
    return out;
}

std::vector<StandingEntry> standing_order_best_possible(std::span<const StandingEntry> entries) {
    std::vector<StandingEntry> out(entries.begin(), entries.end());
    std::stable_sort(out.begin(), out.end(), [](const StandingEntry& a, const StandingEntry& b) {
        // The 0.2 is level 5 at 0.04 per level and must change together with
        // effective_standing_at. A raw -5 becomes -2.
        return higher(a.standing + (10 - a.standing) * 0.2, b.standing + (10 - b.standing) * 0.2);
    });
    return out;
}

std::vector<PlexMonthRow> plex_month_rows(std::span<const YearMonth> keys,
                                          const std::map<YearMonth, std::vector<double>>& prices, double reference) {
    std::vector<PlexMonthRow> out;
    out.reserve(keys.size());
    for (const auto& key : keys) {
        // Stays 0 for a month without prices, which then shows a change of -100 % against a
        // positive reference.
        double mean = 0;
        if (auto it = prices.find(key); it != prices.end() && !it->second.empty()) {
            for (double p : it->second) mean += p;
            mean /= static_cast<double>(it->second.size());
        }
        // Keeps the index inside kMonths: month 0 reads as Jan and 13 as Dec.
        const int32_t month = std::clamp(key.second, 1, 12);
        // A mean of 110 against a reference of 100 gives 10 %. The division needs a reference
        // other than 0.
        out.push_back({fmt::format("{} {}", kMonths[static_cast<size_t>(month - 1)], key.first), mean,
                       (mean / reference - 1) * 100});
    }
    return out;
}

double pilots_net_worth_total(const FinanceSummary& summary) {
    double total = 0;
    for (const auto& p : summary.pilots)
        total += p.figures.wallet + p.figures.assets + p.figures.sell_orders + p.figures.buy_escrow;
    return total;
}

// Profit and sales become the amount and count of a LedgerRow, so the threshold and the staple
// check stay in staple_suggestion_filter.
std::vector<int64_t> staple_suggestions(const std::unordered_map<int64_t, TradeTypeSummary>& trades,
                                        const std::unordered_set<int64_t>& staples) {
    std::vector<LedgerRow> rows;
    rows.reserve(trades.size());
    for (const auto& [type_id, t] : trades) rows.push_back({type_id, t.profit, t.sales});
    // The map has no order of its own; by type id, equal profits always come out the same way.
    std::sort(rows.begin(), rows.end(), [](const LedgerRow& a, const LedgerRow& b) { return a.type_id < b.type_id; });
    auto kept = staple_suggestion_filter(rows, staples);
    // Must be stable and come after the sort by id: the filter keeps that order, so types 7 and 9
    // with 2,000,000 each come out as 7, then 9.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return higher(a.second, b.second); });
    std::vector<int64_t> out;
    out.reserve(kept.size());
    for (const auto& k : kept) out.push_back(k.first);
    return out;
}

}  // namespace vantrel::domain
