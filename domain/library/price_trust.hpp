// Price trust for the reference library's ore, ice, gas and moon guides: the
// ISK a cubic metre is worth at the Jita bid, shown only when the bids agree
// with ESI's market-wide averages; otherwise left blank with a left-out line.
#pragma once
#include "domain/library/check_context.hpp"
#include "domain/library/facts.hpp"

#include <boost/json/value.hpp>

#include <span>
#include <string_view>

namespace vantrel::domain::library {

inline constexpr std::string_view kPriceNotTrusted = "Price not trustworthy, left blank";

// The bid value of the items per m³ of `volume` when every item has a bid
// above 0 and the bid value is within 0.6 to 1.4 times the average value
// (ends included): under 10 as a number with one decimal (9.96 gives 10.0),
// else a whole number. Otherwise "" and `name` recorded under
// kPriceNotTrusted.
boost::json::value trusted_isk_per_m3(CheckContext& ctx, std::span<const TypeQuantity> items, double volume,
                                      std::string_view name);

}  // namespace vantrel::domain::library
