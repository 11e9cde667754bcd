// The Assets tab's body: a pilot's items place by place, valued at the chosen
// trade hub, with sell-here-or-haul advice for items in another hub's station.
// The character page calls it with every page of ESI's assets list joined.
#pragma once
#include "core/esi/esi_client.hpp"

#include <boost/json/value.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel::app {

// Item rows shown (and judged) per place; the rest share one row.
inline constexpr size_t kAssetRowsPerPlace = 25;
inline constexpr std::string_view kNoAssetsText = "No assets.";

// Never fails: unpriced items show "-", unknown names "type", and a hub that
// can't be priced says so in its place's heading.
std::string render_assets_panel(const core::EsiClient& client, const boost::json::value& reply);

}  // namespace vantrel::app
