// The star map download as the dashboard runs it: download_star_map_task keeps the
// static-data database current, says how it went in the status line and, after a
// first install, starts the features' work that needs a star map, in a fixed order.
// Called by the start-up warm-up and the EVE access routes (through the two
// starters); the features fill their follow-up slot when they start.
#pragma once
#include "base/result.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kStarMapDownloadingText = "Downloading the star map\u2026";
inline constexpr std::string_view kStarMapThreadFailedText = "Couldn't start a thread for the star map download.";

// "Star map ready (build {build})".
std::string star_map_ready_text(int64_t build);

// The work started after the first install, in this order.
enum class StarMapFollowUp { Industry, PlanetaryView, LoyaltyPoints, Library };
inline constexpr size_t kStarMapFollowUps = 4;
// Fills (or with an empty function clears) a slot; gives back what it held.
std::function<void()> set_star_map_follow_up(StarMapFollowUp slot, std::function<void()> start);

// Checks and, when needed, downloads the star map (`force` downloads the current
// build again). Blocking; reports only through the status line.
void download_star_map_task(bool force);

// The "Download star map" action: a forced download on a thread of its own.
Status force_star_map_download();
// After the EVE access settings were saved without a star map: "Downloading the
// star map…", then the unforced download, on a thread of its own.
Status start_star_map_download();

}  // namespace vantrel::app
