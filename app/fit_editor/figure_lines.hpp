// How a change moves a fit's figures, the way the racks panel's swap cards and
// the upgrades tab show it: the eight figure lines compared, the coloured
// change line ("DPS +7.5% · Signature +5.0%"), the planner's form of limits
// (activity, most per module, total) and the preparation of a single-swap
// search: every other version of the fitted modules priced once at the trade
// hub, the activity read or guessed, the search run.
#pragma once
#include "app/fittings/fitting_data_loader.hpp"
#include "app/fittings/fitting_limits.hpp"
#include "app/readmodel/prices.hpp"
#include "domain/fitting/fit_scoring.hpp"
#include "domain/fitting/fit_stats.hpp"
#include "domain/fitting/upgrades.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel::app {

struct FigureLine {
    std::string_view label;
    double value = 0;
    int decimals = 0;
    bool lower_is_better = false;
    std::string_view unit;
};

// DPS, Repairs, EHP, Speed, Align, Signature, Weapon range (km), Mining.
std::array<FigureLine, 8> figure_lines(const domain::FitStats& figures);

// Each figure that moved by 0.5 % or more (none from a base of 0) as a good or
// bad span, then the capacitor's new state when its score moved by more than
// 0.01, joined with " · "; empty when nothing moved.
std::string figure_changes(const domain::FitStats& before, const domain::FitStats& after);

struct ValueOption {
    double value = 0;   // ISK; 0 is no limit
    std::string_view label;
};
inline constexpr std::array<ValueOption, 5> kMaxEachOptions = {{
    {10'000'000, "10M"}, {100'000'000, "100M"}, {1'000'000'000, "1B"}, {10'000'000'000, "10B"}, {0, "No limit"},
}};
inline constexpr std::array<ValueOption, 6> kBudgetOptions = {{
    {50'000'000, "50M"}, {250'000'000, "250M"}, {1'000'000'000, "1B"}, {5'000'000'000, "5B"}, {25'000'000'000, "25B"},
    {0, "No limit"},
}};

// One <option> per entry, the value in its shortest form, " selected" on the
// one within 1 ISK of `current`.
std::string render_value_options(std::span<const ValueOption> options, double current);

// The planner's three choices, the remembered ones selected; an activity other
// than exactly "auto", "pve", "pvp" or "mining" selects nothing.
std::string render_planner_form(const FittingLimits& limits);

struct UpgradeSearch {
    domain::SingleSwapResult singles;                  // the base figures and the best swap per module type
    std::unordered_map<int64_t, ItemPrice> prices;     // the other versions at the trade hub
    uint8_t activity = domain::kPveActivity;
    bool guessed = false;                              // the limits named no activity
};

// The single swaps the pilot can fly within the per-module limit (none when it
// is 0), scored for the limits' activity or, when they name none, the one the
// fit looks made for. Reads the trade hub's prices.
UpgradeSearch prepare_upgrade_search(const FittingDataHandle& data, const domain::EngineFit& fit,
                                     const std::map<int64_t, int32_t>& skills, const FittingLimits& limits);

// Every other version of each module of the fit, in module order, repeats kept.
std::vector<int64_t> upgrade_candidate_ids(const domain::FittingData& data, const domain::EngineFit& fit);

// The context a search with these limits, skills and the search's prices and
// activity runs in; it refers to its arguments, which must outlive it.
domain::UpgradeSearchContext upgrade_search_context(const FittingDataHandle& data,
                                                    const std::map<int64_t, int32_t>& skills,
                                                    const FittingLimits& limits, const UpgradeSearch& search);

}  // namespace vantrel::app
