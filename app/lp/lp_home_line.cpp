/*
 * Picks the offer with the highest ISK per LP that some pilot can redeem now and whose store can
 * be reached, then words it as one line for the home page. The choice works on a snapshot passed
 * in, and the wrapper supplies the shared one while holding the LP state's lock.
 */
#include "app/lp/lp_home_line.hpp"

#include "app/pagekit/format.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>

namespace vantrel::app {

std::optional<LpHomeLine> lp_best_offer_line_of(const LpSnapshot& s) {
    const domain::lp::LpOfferLine* best = nullptr;
    double best_per_lp = 0;
    for (const auto& o : s.offers) {
        const double per_lp = domain::lp::lp_isk_per_lp(o);
        // Written as a negated comparison so that a NaN figure is skipped too.
        if (o.lp_cost <= 0 || !(per_lp > 0)) continue;
        if (std::none_of(o.buyers.begin(), o.buyers.end(), [](const auto& b) { return b.affordable >= 1; })) continue;
        auto c = s.corporations.find(o.corporation_id);
        if (c == s.corporations.end() || !c->second.nearest_store || !c->second.hub_jumps) continue;
        // Of equal figures the last in list order wins.
        if (!best || per_lp >= best_per_lp) {
            best = &o;
            best_per_lp = per_lp;
        }
    }
    if (!best) return std::nullopt;
    int64_t affordable = 0, points = 0;
    for (const auto& b : best->buyers) {
        affordable = domain::lp::saturating_add(affordable, b.affordable);
        points = std::max(points, b.points);
    }
    // Capped by a week's figure, but never by less than one: 12 affordable with 5 per week gives
    // 5, and with 0 per week gives 1.
    const int64_t n = std::min(affordable, std::max<int64_t>(best->per_week, 1));
    const auto& corp = s.corporations.at(best->corporation_id);
    LpHomeLine line;
    line.title = fmt::format("Spend {} LP on {}", format_int_grouped(points), best->item_name);
    line.detail = fmt::format("{} ISK/LP · {} redemption{}", format_decimal(best_per_lp, 0), n, n == 1 ? "" : "s");
    line.profit = static_cast<double>(n) * (best->value - domain::lp::lp_line_cost(*best));
    line.place = corp.nearest_store ? *corp.nearest_store : corp.name;
    return line;
}

std::optional<LpBestOffer> lp_best_offer_line() {
    // Held until the line is built, because the snapshot is read by reference.
    std::scoped_lock lock(lp_state_lock());
    const auto& snap = lp_state().snapshot;
    if (!snap) return std::nullopt;
    return LpBestOffer{snap->scanned_at, lp_best_offer_line_of(*snap)};
}

}  // namespace vantrel::app
