// Item prices for every page and job that puts ISK on items: the hub's Fuzzwork
// aggregates (kept 300 s per station and type), one price per type for valuing
// things, and ESI's average prices. Blocking calls, for workers and blocking tasks.
#pragma once
#include <boost/json/value.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

namespace vantrel::app {

inline constexpr std::string_view kFuzzworkBase = "https://market.fuzzwork.co.uk";
inline constexpr std::string_view kFuzzworkBaseVar = "VANTREL_FUZZWORK_BASE";
inline constexpr std::string_view kReadmodelLogTarget = "vantrel::readmodel";

inline constexpr double kPriceFreshSeconds = 300;
inline constexpr size_t kTypesPerAggregateRequest = 200;
// The cache is swept of old records only once it holds more than this many.
inline constexpr size_t kPriceSweepAbove = 50'000;

// Type id to the record Fuzzwork gave for it, whole: an object with "buy" and
// "sell" objects whose figures may be numbers or numeric texts.
using AggregateMap = std::unordered_map<int64_t, boost::json::value>;

struct FuzzworkAggregates {
    // Absent only when nothing at all could be given (nothing cached, no request succeeded).
    std::optional<AggregateMap> prices;
    // False when any request failed or none could be made.
    bool complete = false;
};

// The records of `type_ids` (any order, duplicates allowed) at one station:
// fresh cached ones, the rest asked for 200 a request. Never fails as a whole;
// a type that couldn't be had is missing from `prices`.
FuzzworkAggregates fetch_fuzzwork_aggregates(int64_t station_id, std::span<const int64_t> type_ids);

// A figure of a record by JSON pointer ("/sell/min"): a number, or a text that
// reads as a decimal number; nothing otherwise.
std::optional<double> aggregate_figure(const boost::json::value& record, std::string_view pointer);

struct ItemPrice {
    double price = 0;           // ISK per unit
    bool esi_average = false;   // ESI's average price rather than the hub's lowest sell
    bool operator==(const ItemPrice&) const = default;
};

// One price per type at the hub's station: its lowest sell where it has sell
// orders, else ESI's average price. A type with neither is absent. Never fails.
std::unordered_map<int64_t, ItemPrice> lookup_item_prices(int64_t station_id, std::span<const int64_t> type_ids);

// Adds ESI's average price (the adjusted price where no average is given) of
// the requested types missing from `prices`. False when ESI's list couldn't be
// read; `prices` is then unchanged.
bool market_prices_load(std::span<const int64_t> type_ids, std::unordered_map<int64_t, double>& prices);

// Tests: the limit of each Fuzzwork request (8 s otherwise).
void set_fuzzwork_timeout_for_tests(std::chrono::milliseconds limit);
// Tests: forgets every cached record and the client, so the next call reads
// the base variable again.
void reset_prices_for_tests();

}  // namespace vantrel::app
