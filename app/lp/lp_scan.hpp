// One loyalty-point scan: the pilots' balances, their stores' offers, the
// corporations' factions and nearest high-sec stations, the items, the hub's
// prices and history, ranked into one snapshot. The LP worker runs it; the
// public reads go through the time-limited cache.
#pragma once
#include "app/lp/lp_state.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kLpScope = "esi-characters.read_loyalty.v1";
inline constexpr std::string_view kNoLpText =
    "None of your pilots hold loyalty points (or none granted the loyalty scope on EVE access).";
inline constexpr double kLpFactionsSeconds = 604'800;
inline constexpr double kLpCorporationSeconds = 604'800;
inline constexpr double kLpOffersSeconds = 86'400;

// "Couldn't read {hub} prices from Fuzzwork. Try Rescan in a minute."
std::string lp_no_prices_text(std::string_view hub);

// A public ESI body through the time-limited cache; a 404 is kept as an empty
// list for the same lifetime.
std::expected<boost::json::value, std::string> cached_public_get(std::string_view key, double lifetime,
                                                                 std::string_view route);

std::expected<LpSnapshot, std::string> build_lp_snapshot();

}  // namespace vantrel::app
