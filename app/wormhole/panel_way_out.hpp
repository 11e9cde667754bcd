// The system panel's answers to "how do I get out of here": the pilot and hull
// in the system whose mass the holes are checked against, the "Out" line that
// names the next hole towards the chain's exit with its life, mass use, fit and
// the buttons that record what Show Info says, and the routes from the chain
// to the five trade hubs. All of them need the universe map. The panel and its
// signature table (which marks the way-out hole) call these.
#pragma once
#include "domain/wormhole/chains.hpp"
#include "domain/wormhole/link_mass.hpp"
#include "domain/wormhole/links.hpp"
#include "domain/wormhole/routes.hpp"
#include "domain/wormhole/universe_map.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

// The capsule: a pilot sitting in one is the last choice for the hull to check.
inline constexpr int64_t kCapsuleTypeId = 670;

inline constexpr std::string_view kNoKspaceExitText =
    "<p class=\"routes muted\">No k-space exit on this chain yet.</p>";
inline constexpr std::string_view kNoHubRouteText = "<p class=\"routes muted\">No route to a hub from this chain.</p>";
inline constexpr std::string_view kThisIsKspaceText =
    "<p class=\"home\">Out. This is k-space. Bookmark holes here with the <b>.</b> name.</p>";

struct PanelShip {
    std::string pilot;
    std::string ship;   // the hull's type name
    double mass = 0;    // kg; 0 when ESI gave no number
    bool operator==(const PanelShip&) const = default;
};

// A tracked pilot in the system with a known ship (one not in a capsule first,
// then by name in byte order), with the hull's name and mass from ESI's type
// route through the static store. Nothing without such a pilot, a public ESI
// client or a "name" text in the reply.
std::optional<PanelShip> ship_in_system(int64_t system);

// The five trade hubs the routes lead to, in the panel's order, each named by
// its station's first word.
std::vector<domain::wormhole::HubDestination> panel_hubs();

// The chain that holds the system among the chains of the live links, and its
// way out from the system.
struct PanelWayOut {
    std::optional<domain::wormhole::Chain> chain;
    std::optional<domain::wormhole::WayOut> way;
};
PanelWayOut panel_way_out(int64_t system, std::span<const domain::wormhole::Link> links, double now,
                          const domain::wormhole::UniverseMap& map);

// The first link, in order, between the two systems either way round.
const domain::wormhole::Link* link_joining(std::span<const domain::wormhole::Link> links, int64_t x, int64_t y);

// A hole's time left and its colour class: "12h", "2.5h" (with "warn"), "0h".
struct HoleTime {
    std::string text;
    std::string css;   // "bad", "warn" or empty
    bool operator==(const HoleTime&) const = default;
};
HoleTime hole_time_left(const domain::wormhole::Link& link, double now);

// The hole's mass use from its record (with a leading blank), empty without a
// record or a recorded jump.
std::string hole_mass_text(const domain::wormhole::LinkMass* record);

// Whether the ship fits the hole (with a leading blank); empty without a ship,
// a known limit or a mass on either side.
std::string hole_fit_badge(const domain::wormhole::LinkMass* record, const std::optional<PanelShip>& ship);

// The "Out" line: the first hop of the way out with its hole's state and
// buttons, "This is k-space" for the chain's exit, or empty.
std::string render_out_line(int64_t system, const PanelWayOut& way, std::span<const domain::wormhole::Link> links,
                            double now, const domain::wormhole::UniverseMap& map, const std::optional<PanelShip>& ship,
                            const domain::wormhole::LinkMasses& masses);

// The routes table from the chain of the system to each hub, or the text that
// says why there is none.
std::string render_hub_routes(int64_t system, std::span<const domain::wormhole::Link> links, double now,
                              const domain::wormhole::UniverseMap& map, const std::optional<PanelShip>& ship,
                              const domain::wormhole::LinkMasses& masses);

}  // namespace vantrel::app
