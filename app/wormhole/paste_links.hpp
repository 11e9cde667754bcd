// What a signature paste does to the chain links of the pasted system: a
// shortened signature id on a link becomes the whole one, a hole the tracker
// recorded without its signature gets the one that fits (and "K162" on its
// exit side), new holes and holes gone from a full paste raise desktop
// notices, and a hole marked probably collapsed that shows again loses the
// mark. The signature paste (app/wormhole/signature_paste) calls these in its
// fixed order; links of other systems are never touched.
#pragma once
#include "base/result.hpp"
#include "domain/wormhole/bookmarks.hpp"
#include "domain/wormhole/links.hpp"
#include "domain/wormhole/universe_map.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

using domain::wormhole::Link;
using domain::wormhole::LinkMap;
using domain::wormhole::Sig;
using domain::wormhole::UniverseMap;

// (title, body, sound), as platform::show_toast takes them; tests record them.
using ChainNotice = std::function<void(std::string_view title, std::string_view body, std::string_view sound)>;

inline constexpr std::string_view kNewWormholeTitle = "New wormhole";
inline constexpr std::string_view kHoleCollapsedTitle = "Hole probably collapsed";

// "{ids} in {label}."
std::string new_wormhole_body(std::span<const std::string> ids, std::string_view label);
// "{labels} is missing from the scanner."
std::string hole_missing_body(std::span<const std::string> labels);

// Every link of the system holding `old_id` on its side gets `new_id` there.
// Stops at the first save that fails.
Status rename_link_signatures(const std::filesystem::path& db_path, int64_t system_id, std::string_view old_id,
                              std::string_view new_id, double now);

// Ties each of the system's links without a signature on its side to the one
// stored wormhole signature that fits, with the signature's code (or "K162",
// also stored on the signature, when this is the hole's exit side). Gives the
// ids tied, in order; a failing write only leaves its id out.
std::vector<std::string> link_unsigned_holes(const std::filesystem::path& db_path, int64_t system_id, double now,
                                             const UniverseMap& map);

// The merged "Wormhole" rows that weren't stored as one, in order, with one
// silent notice naming them and the system (by name, or its id without a map).
std::vector<std::string> announce_new_wormholes(int64_t system_id, std::span<const Sig> stored,
                                                std::span<const Sig> merged, const UniverseMap* map,
                                                const ChainNotice& notice);

// Clears "probably-collapsed" from the system's links whose signature on its
// side was pasted again; `links` follows. Stops at the first save that fails.
Status restore_reappeared_links(const std::filesystem::path& db_path, int64_t system_id, std::span<const Sig> merged,
                                LinkMap& links);

// Marks "probably-collapsed" each of the system's links whose coded signature
// on its side a full paste lacked (never one noted "wh-gone" or marked
// already), in pair order, then one silent notice naming their signatures.
// Gives those signatures; `links` follows. A failing save ends it, with no notice.
Result<std::vector<std::string>> mark_collapsed_holes(const std::filesystem::path& db_path, int64_t system_id,
                                                      std::span<const Sig> missing, LinkMap& links,
                                                      const ChainNotice& notice);

}  // namespace vantrel::app
