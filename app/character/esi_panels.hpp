// The character page's tabs that are one ESI route each (assets, alerts,
// loyalty, contracts): the route read as the pilot, and its reply turned into
// the tab's panel by the tab's body renderer. render_character_page calls it.
#pragma once
#include "core/esi/esi_client.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

// Gives a tab's body HTML from the pilot's client and the route's reply; never fails.
using BodyRenderer = std::string (*)(const core::EsiClient& client, const boost::json::value& reply);

// One panel: "/characters/{id}{suffix}" (every page joined for "/assets" and
// "/contracts") through `render`. A client that can't be made or a failed read
// is its text in the panel, so a pilot without the route's scope sees why there.
std::string render_esi_panel(int64_t character_id, std::string_view title, std::string_view suffix, BodyRenderer render);

// The panel of one of the four tabs by its key; nothing for any other key.
std::optional<std::string> render_esi_tab(int64_t character_id, std::string_view tab);

}  // namespace vantrel::app
