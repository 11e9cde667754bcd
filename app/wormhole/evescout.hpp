// The Map page's "Thera & Turnur" section: EVE-Scout's public list of the
// wormholes from Thera and Turnur (kept five minutes in the reply cache, and
// not asked again for two minutes after a failure), and for the industry home
// and each pilot online now the five nearest exits in known space by stargate.
// render_wormhole_chain appends evescout_section below the chains.
#pragma once
#include "base/result.hpp"
#include "domain/wormhole/scout_exits.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kEveScoutBase = "https://api.eve-scout.com";
inline constexpr std::string_view kEveScoutBaseVar = "VANTREL_EVESCOUT_BASE";
inline constexpr std::string_view kEveScoutSignaturesPath = "/v2/public/signatures";
// Where the section's credit points: EVE-Scout's own pages for players.
inline constexpr std::string_view kEveScoutSite = "https://www.eve-scout.com/";

inline constexpr std::string_view kEveScoutCacheKey = "evescout:signatures";
inline constexpr double kEveScoutKeepSeconds = 300;
// After a failure the service is left alone this long; its text is shown meanwhile.
inline constexpr double kEveScoutRetrySeconds = 120;
inline constexpr int32_t kEveScoutJumpLimit = 40;
inline constexpr size_t kEveScoutRows = 5;
// A pilot whose location was read longer ago than this is no origin.
inline constexpr double kEveScoutFreshLocation = 45;

inline constexpr std::string_view kEveScoutNoMapText = "The star map isn't loaded yet.";
inline constexpr std::string_view kEveScoutNoOriginText =
    "Set an Industry home or log a pilot in to see the nearest connections.";

// "EVE-Scout didn't answer: {why}"
std::string evescout_failure_text(std::string_view why);

// The list from the cache, else from EVE-Scout (unless it failed under two
// minutes before `now`); the text of why there is none.
Result<std::vector<domain::wormhole::ScoutSignature>> evescout_signatures(double now);

// "small" → "frigates, destroyers" … "capital" → "capitals"; any other as it is.
std::string ship_size_words(std::string_view max_ship_size);

// Appends the whole section. Never fails: a failure is shown in it.
void evescout_section(std::string& out);

// Tests: no remembered failure, as at start-up.
void reset_evescout_for_tests();
// Tests: the request's time limit in place of 15 s; gives back the one before.
std::chrono::milliseconds set_evescout_timeout_for_tests(std::chrono::milliseconds limit);

}  // namespace vantrel::app
