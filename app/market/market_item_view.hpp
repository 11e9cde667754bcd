// The Market page's view of one item: its head, five key figures, the trade
// hubs, the price history, the sellers and the buyers in range, and the list of
// recently opened items it keeps. The Market page shows it once an item is chosen.
#pragma once
#include "app/market/hub_prices.hpp"
#include "app/market/market_context.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr size_t kBookRowsShown = 200;
inline constexpr size_t kHistoryRegionCandidates = 8;
inline constexpr size_t kRecentItems = 10;
inline constexpr double kSamePriceIsk = 0.005;

inline constexpr std::string_view kHubsFallbackWarning =
    "ESI's market orders aren't answering for some hubs: those prices come from Fuzzwork (Jita and Amarr only).";

// The item's entry in the reference library (a link), when it has one.
using LibraryLookup = std::function<std::optional<std::string>(std::string_view item_name)>;
// Until the library exists the lookup finds nothing. Gives back the previous one.
// With `generation` (a number that moves whenever what the lookup reads may
// have changed) a render that looked an item up may still be kept.
LibraryLookup set_library_lookup(LibraryLookup lookup, uint64_t (*generation)() = nullptr);
// For the item view's stamp: which lookup is in place and the generation of
// what it reads (0 without one).
uint64_t library_lookup_generation();

// Puts the item first in `market_recent` (ten at most, no repeats). Only a
// render the player asked for counts; a failed read writes nothing, or one busy
// read would empty the list.
void remember_recent_item(int64_t type_id);

// The security status as the order rows show it (domain::shown_security) with
// one decimal.
std::string security_text(double status);

// The region candidates for the history, in order, repeats dropped.
std::vector<int64_t> history_region_candidates(const MarketContext& c);

// `hreg` when it is a candidate or a region the names know, else the first candidate.
int64_t chosen_history_region(const MarketContext& c, std::span<const int64_t> candidates);

// The trade-hub table's rows (the cheapest hub marked "best", never one at 0).
std::string render_hub_rows(const MarketContext& c, std::span<const HubPrices> rows,
                            std::span<const int64_t> stations_without_data);

// "the same as {hub}", or how far the cheapest seller lies under or over the hub.
std::string hub_comparison_text(double hub_best_sell, double cheapest, std::string_view hub_name);

std::string render_item_view(const MarketContext& c, int64_t type_id);

}  // namespace vantrel::app
