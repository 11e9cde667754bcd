// The signature table of the system panel: one row per signature of the system
// with its group, its name (linked to the Library, with a gas site's worth at
// the player's hub), the form for a wormhole's code, where the hole leads, the
// buttons that tie an untied wormhole to a known link and the bookmark name to
// copy into the game; and "Remove missing" when the last full paste left rows
// out. The panel calls these with the way out it worked out.
#pragma once
#include "app/wormhole/panel_way_out.hpp"
#include "domain/wormhole/bookmarks.hpp"
#include "domain/wormhole/links.hpp"
#include "domain/wormhole/universe_map.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vantrel::app {

inline constexpr std::string_view kNoSignaturesRow =
    "<tr><td colspan=\"6\" class=\"muted\">No signatures yet. They fill in from the Probe Scanner on your screen, or "
    "paste them.</td></tr>";

// The signature on this system's side of the hole the way out takes first,
// with the bookmark name the way out gives it.
struct WayOutHole {
    std::string sig_id;
    std::string bookmark;
    bool operator==(const WayOutHole&) const = default;
};
// Nothing without a first hop, a link for it, or a signature on this side.
std::optional<WayOutHole> way_out_hole(int64_t system, const PanelWayOut& way,
                                       std::span<const domain::wormhole::Link> links);

// What a gas site is worth at the hub's lowest ask, and the text that says how.
struct GasValue {
    double worth = 0;   // ISK
    std::string title;
    bool operator==(const GasValue&) const = default;
};
using GasValues = std::unordered_map<std::string, GasValue>;

// The gas sites among the signatures (group containing "Gas", a name) whose
// Library page lists gases worth something at the player's hub, by name.
// Empty whenever the Library, the static data or the prices can't be had.
GasValues gas_values(std::span<const domain::wormhole::Sig> signatures);

// The table's rows in the signatures' order, or the one "No signatures yet" row.
std::string render_signature_rows(int64_t system, std::span<const domain::wormhole::Sig> signatures,
                                  const domain::wormhole::UniverseMap* map,
                                  std::span<const domain::wormhole::Link> links, const std::optional<WayOutHole>& hole,
                                  const GasValues& gas);

// The "Remove missing" form when a signature is missing, else empty.
std::string render_remove_missing(int64_t system, std::span<const domain::wormhole::Sig> signatures);

}  // namespace vantrel::app
