// The home page's "Best moves now": the scans' best candidate actions (the
// industry idea, the best flips, the best haul, the LP store offer and the
// colonies' restart reminder) as BestMove records, ranked by what they are
// worth, and their panel. The home page calls these.
#pragma once
#include "app/industry/industry_summary.hpp"
#include "app/lp/lp_home_line.hpp"
#include "app/market/market_summary.hpp"
#include "app/planetary/pi_summary.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr size_t kShownMoves = 6;
inline constexpr std::string_view kNoMovesText =
    "The scans fill this in: Flip finder, Industry, Hauling, LP store and Planets each add their best move once they "
    "have run.";

struct BestMove {
    std::optional<double> amount;   // ISK; none for a move without a figure
    std::string title;
    std::string detail;
    std::string extra;   // shown after " · " when not empty
    std::string href;
    std::string source;
    bool per_day = false;   // the amount is ISK per day, else earned once
    bool operator==(const BestMove&) const = default;
};

BestMove best_move_of(const SummaryLine& line);
BestMove best_move_of(const LpHomeLine& line);
// The restart reminder; none while no colony is stopped or due.
std::optional<BestMove> best_move_of(const PiSummary& pi);

// Industry, the flips in their order, the haul, LP, planets (each when there),
// then ordered by amount, largest first; equal amounts keep that order and a
// move without an amount comes last.
std::vector<BestMove> best_moves_now(const std::optional<IndustrySummary>& industry, const MarketSummary& flips,
                                     const HaulSummary& haul, const std::optional<LpBestOffer>& lp,
                                     const PiSummary& pi);

// One <li> for each of the first `count` moves, ranked from `start` + 1 as "01".
std::string render_best_moves(std::span<const BestMove> moves, size_t count, size_t start);
// The panel with at most six moves, or the sentence of an empty list.
std::string render_best_moves_panel(std::span<const BestMove> moves);

}  // namespace vantrel::app
