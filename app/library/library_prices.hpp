// The Library's two prices per ore, ice, gas and moon type and their
// materials: the bid (Jita's buy percentile from the Fuzzwork aggregates) and
// ESI's average price. load_library_prices, the rebuild's price step, keeps
// them in library.db under "prices" and asks both services again only when the
// kept ones are a day old or have no bids.
#pragma once
#include "core/db/sqlite.hpp"
#include "domain/library/facts.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel::app {

inline constexpr int64_t kLibraryBidStation = 60003760;   // Jita IV - Moon 4 - Caldari Navy Assembly Plant
inline constexpr std::string_view kLibraryBidPointer = "/buy/percentile";
inline constexpr std::string_view kLibraryAveragesKey = "industry:adjusted";
inline constexpr double kLibraryAveragesTtl = 3600;
inline constexpr std::string_view kLibraryAveragesRoute = "/markets/prices";
inline constexpr double kLibraryPricesFreshSeconds = 86'400;

inline constexpr std::string_view kLibraryPricesKept = "Library: prices couldn't be read, the last ones stay";

using LibraryPriceMap = std::unordered_map<int64_t, double>;

struct LibraryPrices {
    LibraryPriceMap bids;
    LibraryPriceMap averages;
};

// Each ore's id followed by its materials' ids, then sorted with repeats removed.
std::vector<int64_t> library_wanted_ids(std::span<const domain::library::OreFact> ores);

// A kept price map: an object whose every member is named by a decimal
// integer and holds a number; anything else, even one member, gives an empty map.
LibraryPriceMap read_kept_price_map(const boost::json::value* member);

// {"at":…,"averages":{…},"bids":{…}} with no blanks, the ids ordered as text.
std::string kept_prices_text(double at, const LibraryPriceMap& averages, const LibraryPriceMap& bids);

// The kept prices while they are under a day old and hold bids; else fresh
// ones from both services, kept only when every wanted id has a bid and at
// least one average came. Never fails: at worst the last kept prices (empty
// maps when none), with a warning logged.
LibraryPrices load_library_prices(core::DbConn& db, std::span<const domain::library::OreFact> ores, double now);

}  // namespace vantrel::app
