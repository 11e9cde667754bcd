// The flip scan: the hub region's whole order book without the player's own
// orders, the items worth station trading and the deals on offer, 30 days of
// history for each, and the rows the flip finder shows. The market worker runs
// it; the My orders tab reads hub prices through best_prices_for_types.
#pragma once
#include "app/market/market_state.hpp"
#include "app/market/order_book_store.hpp"
#include "domain/trade/flip_candidates.hpp"
#include "domain/trade/sell_speed.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantrel::app {

// What the scan asks of a book before it reads an item's history.
inline constexpr double kFlipLeastMarginPct = 3;
inline constexpr double kFlipLeastPrice = 100;
inline constexpr int64_t kFlipLeastOrders = 10;
inline constexpr size_t kFlipMostCandidates = 7000;
inline constexpr double kFlipVolumeShare = 0.1;
inline constexpr double kDealDiscountPct = 15;
inline constexpr double kDealFactorDays = 2;
inline constexpr size_t kHistoryThreads = 6;

// "Downloading the whole {region} order book…"
std::string downloading_book_text(std::string_view region_name);

// The scan's result, or the text of why it could not read the book. The book
// comes from the program's order-book store, or from `store`.
std::expected<MarketScan, std::string> run_flip_scan();
std::expected<MarketScan, std::string> run_flip_scan(OrderBookStore& store);

using HistoryResults = std::map<int64_t, std::optional<domain::trade::HistoryStats>>;
// Reads the types' histories in the region on six threads that share the list;
// returns once all six have ended, rethrowing what one of them threw.
void read_histories_parallel(std::span<const int64_t> type_ids, int64_t region_id, HistoryResults& results);

// Every listed type's (best buy, best sell) from the station's books; (0, 0)
// for a type without a book there. A type without sellers keeps an infinite sell.
HubBestPrices best_prices_for_types(const domain::TypeBooks& books, std::span<const int64_t> type_ids);

// The flip book candidates the scan reads history for: those with at least ten
// orders at the station, most orders first (then by type id), at most 7,000.
std::vector<domain::trade::TypeBook> busiest_candidates(std::vector<domain::trade::TypeBook> candidates);

}  // namespace vantrel::app
