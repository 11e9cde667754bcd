// The bodies of the Loyalty and Contracts tabs: a pilot's loyalty-point
// balances by corporation and its contracts, each a plain table of one ESI
// list. The character page calls them with the route's reply.
#pragma once
#include "core/esi/esi_client.hpp"

#include <boost/json/value.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr size_t kContractsShown = 40;
// A corporation whose name can't be had.
inline constexpr std::string_view kUnnamedCorporationText = "corp";

// One row per balance in ESI's order, named through `client`; never fails.
std::string render_loyalty_panel(const core::EsiClient& client, const boost::json::value& reply);
// The first 40 contracts of the joined pages, in ESI's order; never fails.
std::string render_contracts_panel(const core::EsiClient& client, const boost::json::value& reply);

}  // namespace vantrel::app
