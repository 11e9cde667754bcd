// The Map page's panel of the selected system: the "Signatures" section (what
// the system is and where its statics lead, the way out of the chain, the
// routes to the trade hubs, the signature table, the screen reading and the
// paste form), the "D-scan" section and, for a system of a known class, "Who
// lives here". It changes nothing: every change it offers is a form posted to
// a route handled elsewhere. The Map page calls render_system_panel.
#pragma once
#include "domain/wormhole/bookmarks.hpp"
#include "domain/wormhole/link_mass.hpp"
#include "domain/wormhole/links.hpp"
#include "domain/wormhole/universe_map.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vantrel::app {

// "Wolf-Rayet Star" is too long for the facts line.
inline constexpr std::string_view kWolfRayetEffect = "Wolf-Rayet Star";
inline constexpr std::string_view kWolfRayetShort = "Wolf-Rayet";

// The facts line of a wormhole system the map knows (label, effect, statics
// and where they lead, the Library's page), else empty.
std::string render_system_facts(int64_t system, const domain::wormhole::UniverseMap* map);

// "1 signature still unscanned" for the rows with no group that are not
// missing, empty for none.
std::string render_unscanned_count(std::span<const domain::wormhole::Sig> signatures);

// Appends the whole panel. `universe` is none while the star map isn't loaded;
// `links` are the live links, `masses` their mass records. Never fails: a
// source that can't be read leaves its part empty or says so.
void render_system_panel(std::string& out, int64_t system, std::string_view name,
                         std::span<const domain::wormhole::Sig> signatures,
                         const domain::wormhole::UniverseMap* universe,
                         std::span<const domain::wormhole::Link> links, double now,
                         const domain::wormhole::LinkMasses& masses);

}  // namespace vantrel::app
