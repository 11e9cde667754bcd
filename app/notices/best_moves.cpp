/*
 * Converts the results of several scans into one record type, so that they can be ranked together
 * and drawn as one list. The best_move_of overloads do the conversion, best_moves_now collects and
 * sorts, and the render functions print the leading entries. Nothing is fetched or stored here;
 * the data arrives through the arguments.
 */
#include "app/notices/best_moves.hpp"

#include "app/pagekit/format.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace vantrel::app {

// The values are matched to BestMove's fields by position. Five neighbouring fields are strings,
// so reordering them in the struct would still compile but mix up the texts.
BestMove best_move_of(const SummaryLine& line) {
    return {line.value, line.title, line.detail, line.place, line.link, line.group, line.flag};
}

// The last value marks the profit as earned once, not per day. A missing place becomes an empty
// text, which the renderer leaves out along with its separator.
BestMove best_move_of(const LpHomeLine& line) {
    return {line.profit, line.title, line.detail, line.place.value_or(""), line.link, line.label, false};
}

std::optional<BestMove> best_move_of(const PiSummary& pi) {
    if (!pi.notice) return std::nullopt;
    return BestMove{std::nullopt, pi.notice->title, pi.notice->detail, pi.extra, pi.link, pi.label, pi.flag};
}

std::vector<BestMove> best_moves_now(const std::optional<IndustrySummary>& industry, const MarketSummary& flips,
                                     const HaulSummary& haul, const std::optional<LpBestOffer>& lp,
                                     const PiSummary& pi) {
    std::vector<BestMove> moves;
    if (industry && industry->best) moves.push_back(best_move_of(*industry->best));
    for (const SummaryLine& line : flips.lines) moves.push_back(best_move_of(line));
    if (haul.line) moves.push_back(best_move_of(*haul.line));
    if (lp && lp->line) moves.push_back(best_move_of(*lp->line));
    if (auto planets = best_move_of(pi)) moves.push_back(std::move(*planets));
    // A missing amount compares as the lowest double and so ends up last. Amounts of 5, none, 5
    // and 8 come out as 8, 5, 5, none, and the stable sort keeps the two fives in the order they
    // were added. per_day plays no part in the ranking.
    std::stable_sort(moves.begin(), moves.end(), [](const BestMove& a, const BestMove& b) {
        const double lowest = std::numeric_limits<double>::lowest();
        return a.amount.value_or(lowest) > b.amount.value_or(lowest);
    });
    return moves;
}

// `start` shifts only the printed rank and doesn't skip any moves: with a start of 6 the first
// entry is numbered "07". A count beyond the list is cut to its size.
std::string render_best_moves(std::span<const BestMove> moves, size_t count, size_t start) {
    std::string out;
    const size_t shown = std::min(count, moves.size());
    for (size_t i = 0; i < shown; ++i) {
        const BestMove& m = moves[i];
        std::string figure;
        // A move without an amount keeps an empty figure cell, so its per_day flag is never shown.
        if (m.amount)
            figure = fmt::format("<b class=\"good\">+{}</b><span class=\"muted small\">{}</span>",
                                 html_escape(format_short_amount(*m.amount)), m.per_day ? "/day" : "once");
        out += fmt::format(
            "<li><span class=\"rank\">{:02}</span><div><a href=\"{}\"><b>{}</b></a><span class=\"muted small\">"
            "<span class=\"src\">{}</span> {}{}</span></div><div class=\"fig\">{}</div></li>",
            start + i + 1, html_escape(m.href), html_escape(m.title), html_escape(m.source), html_escape(m.detail),
            m.extra.empty() ? std::string() : " \u00B7 " + html_escape(m.extra), figure);
    }
    return out;
}

std::string render_best_moves_panel(std::span<const BestMove> moves) {
    const std::string items = moves.empty() ? fmt::format("<p class=\"muted empty-state\">{}</p>", kNoMovesText)
                                            : render_best_moves(moves, kShownMoves, 0);
    return "<section class=\"panel\"><header><h2>Best moves now</h2><span class=\"sub\">ISK / day</span></header>"
           "<div class=\"scroll\"><ol class=\"moves\">" +
           items + "</ol></div></section>";
}

}  // namespace vantrel::app
