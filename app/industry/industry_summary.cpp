/*
 * Condenses one industry scan into the home page's card: the best idea that passes the filters,
 * and the busy and total manufacturing slots. summarize_industry_scan works from the scan and
 * settings it is given, while industry_summary feeds it the last scan and the stored settings.
 */
#include "app/industry/industry_summary.hpp"

#include "app/industry/idea_rows.hpp"
#include "app/industry/make_tab.hpp"
#include "app/industry/slot_board.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/home_summaries.hpp"
#include "domain/industry/industry_formulas.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <compare>

namespace vantrel::app {

namespace {

// What a day asks for, in whole runs; unlike the Make tab's runs no copy limits it.
int64_t day_quantity(const MakeIdea& idea) {
    // A stored 0 units per run counts as 1. Three runs of 100 units give 300, and a product too
    // large for the type stops at its limit instead of overflowing.
    return domain::saturating_mul(idea_day_runs(idea), std::max<int64_t>(idea.units_per_run, 1));
}

// A missing builder or station name leaves its text empty rather than dropping the line. The
// margin is a fraction, so 0.23 shows as 23%.
SummaryLine best_move_line(const MakeIdea& idea, const IndustryScan& scan) {
    const auto station = scan.names.find(scan.build_station);
    return SummaryLine{
        .value = idea.isk_per_day,
        .title = fmt::format("Build {} × {}", day_quantity(idea), idea.name),
        .detail = fmt::format("{} · margin {}% · {} {}/day", idea.builders.empty() ? std::string{} : idea.builders.front(),
                              format_decimal(idea_margin(idea) * 100, 0), scan.sell_hub.name,
                              format_decimal(idea.hub_daily_units, 0)),
        .place = station == scan.names.end() ? std::string{} : station->second,
        .link = fmt::format("/industry?tab=ideas&type_id={}", idea.product_type_id),
        .group = std::string(kIndustryGroup),
        .flag = true};
}

}  // namespace

IndustrySummary summarize_industry_scan(const IndustryScan& scan, const MakeFilters& filters,
                                        const SlotSettings& slots, const std::set<std::string, std::less<>>& hidden) {
    IndustrySummary out;
    out.scanned_at = scan.scanned_at;
    const MakeIdea* best = nullptr;
    // std::strong_order ranks every double, NaN included, so the comparison always has an answer.
    // Scores 5, 9, 9 pick the third idea.
    for (const MakeIdea* idea :
         best_move_candidates(scan.ideas, hidden, filters.min_margin, filters.min_daily, slots.bp_max))
        // Of equal scores the later idea wins.
        if (!best || std::strong_order(idea->isk_per_day, best->isk_per_day) >= 0) best = idea;
    if (best) out.best = best_move_line(*best, scan);
    for (const ScanPilot& pilot : scan.pilots) {
        // A skipped pilot adds neither slots nor jobs, so both totals cover the same pilots.
        if (!slot_pilot_counted(pilot, scan.skill_index, slots.skip)) continue;
        const int64_t n = scan_pilot_mfg_slots(pilot, scan.skill_index);
        out.slots = domain::saturating_add(out.slots, n);
        // Jobs are held between 0 and the pilot's own slots, so one pilot's surplus can't fill
        // another's free slots. With 12 jobs on 10 slots and 1 job on 5, the card shows 11 of 15.
        out.busy = domain::saturating_add(out.busy, std::min<int64_t>(std::max<int32_t>(pilot.running_mfg_jobs, 0), n));
    }
    out.has_slots = out.slots != 0;
    return out;
}

std::optional<IndustrySummary> industry_summary() {
    // The scan is shared and never changed, so the pointer taken under the lock
    // is one consistent scan for the whole computation.
    const IndustryView view = industry_view();
    if (!view.last_scan) return std::nullopt;
    // The settings are loaded on each call, so a changed filter shows without a new scan.
    return summarize_industry_scan(*view.last_scan, load_make_filters(), load_slot_settings(), load_hidden_kinds());
}

void install_industry_summary() {
    // The reader fetches the view each time it is asked, so it needs no renewal after a scan.
    set_scan_finished_reader(ScanAge::Industry, []() -> std::optional<double> {
        const IndustryView view = industry_view();
        if (!view.last_scan) return std::nullopt;
        return view.last_scan->scanned_at;
    });
}

}  // namespace vantrel::app
