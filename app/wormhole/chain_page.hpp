// The Map page (`/map`, screen "map"): every chain the pilots flew drawn as a
// tree from its entrance, the panel of the selected system and EVE-Scout's
// nearest Thera and Turnur connections, drawn afresh on every request from
// the stores, the tracker's state and the star map. add_wormhole_routes puts
// render_wormhole_chain in the screen table; main_pilot_system also tells
// other pages where the player is.
#pragma once
#include "app/wormhole/chain_blocks.hpp"
#include "domain/wormhole/bookmarks.hpp"
#include "domain/wormhole/chains.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace vantrel::app {

inline constexpr std::string_view kNoChainText =
    "No wormhole chain yet. With the app open, jump a hole and it is added here.";
inline constexpr std::string_view kSelectSystemText = "Select a system in the list.";
inline constexpr std::string_view kStarmapNoteText = "The local starmap isn't loaded, so systems are shown by id.";
// What the page tells the page cache about the selected system's scan state.
inline constexpr double kScannerStateSeconds = 10;

// Where the main pilot (else the first pilot) was last seen, else any tracked
// pilot with a location; none before the tracker's first run or when the
// characters file can't be read.
std::optional<int64_t> main_pilot_system();

// The tracked pilots with a location, by system; copied under the tracker's lock.
PilotsBySystem pilots_by_system();

// `asked` when above 0; else the first system of the chains, in order, with a
// pilot; else what `fallback` gives (main_pilot_system on the page).
std::optional<int64_t> pick_selected_system(std::optional<int64_t> asked, std::span<const domain::wormhole::Chain> chains,
                                            const PilotsBySystem& pilots,
                                            const std::function<std::optional<int64_t>()>& fallback);

// A text of everything the panel shows of a system's scans (its signatures,
// the anomalies the screen reading saw, the scan watch's rows for it and its
// d-scans) that differs whenever any of them does.
std::string scanner_state_text(int64_t system, std::span<const domain::wormhole::Sig> signatures, double now);

// Appends the page. `selected` is the query's `sys`; 0 or below counts as none.
void render_wormhole_chain(std::string& out, std::optional<int64_t> selected);

}  // namespace vantrel::app
