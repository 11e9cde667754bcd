// The Fittings tab of the character page: the fits a pilot saved in the game,
// by hull and fit name, each with a form that opens it in the fit editor.
// render_character_page calls it for the "fittings" tab.
#pragma once
#include "app/pagekit/fragments.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kNoFitsText = "No fits saved in game.";

// By hull name (from `hulls`; an unknown hull is the empty name, so first),
// then by fit name, both byte by byte.
bool cmp_fittings_by_hull_and_name(const boost::json::value& a, const boost::json::value& b, const NameTable& hulls);

// The "Fittings" panel; a client or ESI failure is its text inside the panel.
std::string render_fittings_tab(int64_t character_id);

}  // namespace vantrel::app
