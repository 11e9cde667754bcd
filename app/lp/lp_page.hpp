// The loyalty-point page (/lp): its tab bar with the Rescan form and the scan's
// status, and the tab's body from the last snapshot. The screen table renders it
// through the "lp" screen; the Rescan route normalises the tab it posts.
#pragma once
#include "app/lp/lp_state.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kLpNoScanText =
    "No scan yet: Rescan reads your LP and the stores (about a minute the first time).";
inline constexpr std::string_view kLpFirstScanText =
    "The first scan runs a minute after the app starts and every 30 minutes after that. Rescan starts one now.";

// "offers" and "points" select their tab; anything else is "buy".
std::string_view lp_page_tab(std::string_view tab);

// Renders the current LpState under its lock.
std::string lp_offers_render(std::string_view tab, std::optional<int64_t> offer);
// The same over a state the caller holds (its lock taken).
std::string lp_offers_render_state(const LpState& state, std::string_view tab, std::optional<int64_t> offer);

}  // namespace vantrel::app
