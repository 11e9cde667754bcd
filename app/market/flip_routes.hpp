// The flip finder's screens ("flips", "orders") and action routes: POST
// /flips/rescan, the trader fees form POST /flips/fees and the trade hub picker
// POST /flips/hub, each redirecting back to the posted tab, and the marks
// (/flips/placed and /flips/repriced answer JSON, /flips/unmark redirects). The
// route table adds them; the loyalty-point, industry and hauling features
// register their starters.
#pragma once
#include "app/pagekit/screens.hpp"
#include "app/server/router.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kFeesNotSavedText = "Couldn't save the fees.";
inline constexpr std::string_view kMarkNotSavedText = "Couldn't save that.";
inline constexpr std::string_view kMarkTakenBackText = "Mark taken back.";

// "deals", "orders", "staples" and "haul" stay (byte for byte); anything else is "flips".
std::string_view normalised_flip_tab(std::string_view tab);
// "/flips?tab=" and the normalised tab.
std::string flip_tab_address(std::string_view tab);

// The scans whose figures follow the trader's fees and the trade hub, in the
// order the fee and hub forms start them. Rescan on the "haul" tab starts Haul.
enum class FeeFollower : size_t { LoyaltyPoints, Industry, Haul, Count };
// Registers (or with an empty function removes) a scan's starter.
void set_fee_follower(FeeFollower scan, std::function<void()> start);

// Also installs the market worker with the jobs it belongs to.
void add_flip_routes(Router& router, ScreenTable& screens);

}  // namespace vantrel::app
