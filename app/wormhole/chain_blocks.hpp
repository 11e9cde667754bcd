// The Map page's drawing of one chain: its tools line (age, time left, Copy,
// WH gone, Remove), its parts, each with the way out and the tree of systems,
// every system a link that selects it with its kind of space and the pilots
// in it. app/wormhole/chain_page draws every chain with render_chain.
#pragma once
#include "domain/wormhole/chain_parts.hpp"
#include "domain/wormhole/chains.hpp"
#include "domain/wormhole/links.hpp"
#include "domain/wormhole/universe_map.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

// System id to the names of the tracked pilots last seen there, names in
// ascending byte order.
using PilotsBySystem = std::map<int64_t, std::vector<std::string>>;

// What every block of one page draw reads.
struct ChainView {
    const domain::wormhole::UniverseMap* map = nullptr;   // none while the star map isn't loaded
    const PilotsBySystem* pilots = nullptr;
    std::vector<int64_t> pilot_systems;                   // the keys of `pilots`, ascending
    std::optional<int64_t> selected;
    double now = 0;
};

// From an hour up, hours with one decimal below ten («3.5h», «10.0h» for 9.96
// hours) and none from ten («16h»); below, whole minutes rounded half away
// from zero («45m»).
std::string chain_duration_text(double seconds);

struct ChainLife {
    std::string css_class;   // "muted", or "muted " and the colour
    std::string text;        // «just now, 23h left», «3.5h old, 45m left»
};
// Age since the oldest link was first seen and time left until the first one
// expires: "bad" under an hour left, "warnc" under four hours or with a link
// at end of life. The links must not be empty.
ChainLife chain_life(std::span<const domain::wormhole::Link> links, double now);

// `<a class="node …">` for the system: its name (or id), its class of space or
// security, and the pilots in it.
void render_chain_system(std::string& out, int64_t system, const ChainView& view);
// The node's branch: its system, coloured by the hole it is reached through,
// with its children nested below.
void render_chain_node(std::string& out, const domain::wormhole::ChainNode& node, const ChainView& view);

// The hop's bookmark, else "to {system}", else "next hole".
std::string way_hop_label(const domain::wormhole::WayHop& hop);
// Every hop's label joined by " → ".
std::string way_path_text(const domain::wormhole::WayOut& way);
// The way-out line, or the note that no exit is mapped yet.
void render_way_out(std::string& out, const std::optional<domain::wormhole::WayOut>& way);

// The chain's `one-chain` blocks, one per part (chain_parts of the chain); the
// tools line heads the first when the chain has a link.
void render_chain(std::string& out, const domain::wormhole::Chain& chain,
                  std::span<const domain::wormhole::Chain> parts, const ChainView& view);

}  // namespace vantrel::app
