// The home page "/" (Fleet overview): the access warning, Get started, six
// figure tiles, Earnings by source with its range links, Needs attention, the
// Pilots table and Best moves now, built in one pass from what background work
// keeps (net-worth snapshots, the scans' summaries, the notifier's state file,
// the pilot status cache). It calls no remote service and writes nothing.
// The dashboard screen calls attention_panel_render; tests and the benchmark
// render prepared sources with render_home_page.
#pragma once
#include "app/character/pilot_briefs.hpp"
#include "app/industry/industry_summary.hpp"
#include "app/login/setup_checklist.hpp"
#include "app/lp/lp_home_line.hpp"
#include "app/market/market_summary.hpp"
#include "app/notices/notify_state.hpp"
#include "app/notices/pilots_panel.hpp"
#include "app/planetary/pi_summary.hpp"
#include "core/storage/characters_file.hpp"
#include "domain/finance/finance_summary.hpp"
#include "domain/wormhole/universe_map.hpp"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kGetStartedButtonText = "Open EVE access";

// Everything one render reads, each source once.
struct HomeSources {
    std::optional<std::vector<core::Character>> characters;   // none when the file can't be read
    std::optional<domain::FinanceSummary> finance;             // none when the archive can't be read
    std::string today;                                         // UTC, YYYY-MM-DD
    std::map<int64_t, PilotBrief> briefs;
    std::optional<IndustrySummary> industry;
    PiSummary pi;
    MarketSummary flips;
    HaulSummary haul;
    std::optional<LpBestOffer> lp;
    std::vector<NotifyItem> notices;   // newest first
    double lead_hours = 6;             // the colonies' restart lead
    std::set<std::string, std::less<>> read_marks;
    ClientNames clients;
    std::shared_ptr<const domain::wormhole::UniverseMap> map;
    std::vector<SetupStep> steps;
    double now = 0;   // seconds since 1970
};

// Reads every source now; never fails (an unreadable source is left empty).
HomeSources read_home_sources();

// "<p class=\"warnc\"><a href=\"/access\">EVE access</a> is incomplete for {n} pilots.</p>"
// for the pilots that must log in again or lack a scope group; empty when none do.
std::string render_access_warning(std::span<const core::Character> characters);
// The checklist panel; empty when every step is done.
std::string render_get_started(std::span<const SetupStep> steps);

// The page body for the query's `range` (absent when the query has none).
std::string render_home_page(const HomeSources& sources, std::optional<std::string_view> range);
std::string attention_panel_render(std::optional<std::string_view> range);

}  // namespace vantrel::app
