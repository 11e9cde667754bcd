// The Map page's hand edits of the chain: one link's marks, kind, signature or
// removal (`wh_chain_edit_task`, the `/map/link` form), removing a whole chain
// (`wh_link_delete`) and the "WH gone" button (`wh_link_action`), which keeps
// the known-space side of each hole and drops the wormhole beyond. A chain
// change runs in one transaction; the tracker's links are reloaded after a
// success only. Each gives the player's note, or the failure's text.
#pragma once
#include "base/result.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kLinkNotInChainText = "That link isn't in the chain.";
inline constexpr std::string_view kChainUpdatedText = "Chain updated.";
inline constexpr std::string_view kMassMarkClearedText = "Mass mark cleared.";
inline constexpr std::string_view kMarkedCriticalText = "Marked critical.";
inline constexpr std::string_view kMarkedReducedText = "Marked reduced.";
inline constexpr std::string_view kPickSignatureText = "Pick the signature.";
inline constexpr std::string_view kChainGoneText = "That chain is already gone.";
inline constexpr std::string_view kNoWormholeToDropText = "That chain has no wormhole to drop.";

// Where a test can make the next delete of a chain change fail.
inline constexpr std::string_view kChainDeleteFaultPoint = "chain-edit:delete";

// "Unknown link action {action}."
std::string unknown_link_action_text(std::string_view action);
// "Removed the chain, {n} link(s)."
std::string chain_removed_text(size_t links);
// "Kept the k-space side(s). The wormhole is off this chain."
std::string wh_gone_text(size_t kept);

// The link between `a` and `b` (either order). Actions: "eol", "crit",
// "reduced", "fresh", "confirm", "sig" (the signature `sig_id` of `system`,
// which must be one of the link's ends, with its code) and "delete".
Result<std::string> wh_chain_edit_task(int64_t a, int64_t b, std::string_view action, int64_t system,
                                       std::string_view sig_id);

// Deletes every link of the chain that holds `root`.
Result<std::string> wh_link_delete(int64_t root);

// Drops the chain's holes between two wormhole systems and notes "wh-gone" on
// those with a known-space end.
Result<std::string> wh_link_action(int64_t root);

}  // namespace vantrel::app
