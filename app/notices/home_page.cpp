/*
 * Gathers the stored figures into one HomeSources value and turns that value into the home page's
 * HTML. read_home_sources does the loading, and render_home_page takes its figures from that value
 * alone, so prepared sources render the same way as live ones. Missing characters or finance data
 * don't stop the render: the totals stay at zero and the earnings panel drops out. The pilot list
 * is read first because the finance and brief loads need its ids.
 */
#include "app/notices/home_page.hpp"

#include "app/notices/attention.hpp"
#include "app/notices/best_moves.hpp"
#include "app/notices/home_tiles.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/home_summaries.hpp"
#include "app/pagekit/page_clock.hpp"
#include "app/planetary/pi_settings.hpp"
#include "app/readmodel/finance_reads.hpp"
#include "app/wormhole/universe_map_loader.hpp"
#include "core/db/db.hpp"
#include "core/storage/character_store.hpp"
#include "domain/access/scope_groups.hpp"
#include "domain/finance/small_trade_rules.hpp"
#include "platform/desktop/game_clients.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace vantrel::app {

namespace {

constexpr int kTileDays = 30;
constexpr std::string_view kRowBreak = "\n        ";

// Gives no rows when the characters couldn't be read, so the page still renders and the wallets
// tile counts 0 pilots.
std::vector<PilotSummary> pilot_rows(const HomeSources& s) {
    std::vector<PilotSummary> rows;
    if (!s.characters) return rows;
    rows.reserve(s.characters->size());
    for (const core::Character& c : *s.characters) rows.push_back(pilot_summary_from_character(c));
    return rows;
}

// Without finance data the sums stay 0 and both series stay empty; the tiles are still rendered,
// and the net worth and earnings tiles have their own text for an empty series.
std::string figure_tiles(const HomeSources& s, size_t pilots) {
    double total = 0, in_wallets = 0, sell_orders = 0;
    std::vector<double> history, earnings;
    if (s.finance) {
        total = domain::pilots_net_worth_total(*s.finance);
        for (const auto& p : s.finance->pilots) {
            in_wallets += p.figures.wallet;
            sell_orders += p.figures.sell_orders;
        }
        const auto& worth = s.finance->net_worth;
        // Starts at the last 30 entries: with 45 snapshots i runs from 15 to 44, with 12 it starts
        // at 0. The size is compared first because the unsigned subtraction would wrap on a
        // shorter list.
        for (size_t i = worth.size() > kTileDays ? worth.size() - kTileDays : 0; i < worth.size(); ++i)
            history.push_back(worth[i].value);
        earnings = domain::daily_net_income(s.finance->days, s.today, kTileDays);
    }
    // Outbid orders are counted from the saved notices by key prefix, so this figure is as old as
    // the notifier's last written state.
    const size_t outbid = static_cast<size_t>(
        std::count_if(s.notices.begin(), s.notices.end(), [](const NotifyItem& n) { return n.key.starts_with("order:"); }));
    std::string out;
    for (const FigureTile& tile :
         {net_worth_tile(total, history), earned_today_tile(earnings), in_wallets_tile(in_wallets, pilots),
          sell_orders_tile(sell_orders, outbid), industry_slots_tile(s.industry), colonies_tile(s.pi, s.lead_hours)})
        out += render_tile(tile);
    return out;
}

// The requested text is resolved to a table entry first, so the days shown and the link marked as
// chosen come from the same entry.
std::string earnings_panel(const HomeSources& s, std::optional<std::string_view> range) {
    if (!s.finance) return {};
    const RangeChoice& chosen = chosen_range(range);
    return with_range_links(render_earnings_by_source(*s.finance, chosen.days),
                            render_range_links(kEarningsRanges, chosen.value));
}

}  // namespace

HomeSources read_home_sources() {
    HomeSources s;
    if (auto store = core::load_characters()) s.characters = core::list_characters(*store);
    std::vector<domain::PilotRef> refs;
    std::vector<int64_t> ids;
    // A missing list becomes an empty one here, so the loads below still run, with no pilots.
    for (const core::Character& c : s.characters.value_or(std::vector<core::Character>{})) {
        refs.push_back({c.name, c.character_id, c.account});
        ids.push_back(c.character_id);
    }
    // Set before load_networth, which takes it; figure_tiles uses the same string later, so a
    // render across midnight UTC doesn't mix two days.
    s.today = today_utc_date_f64();
    if (auto finance = load_networth(core::db_path(), refs, s.today)) s.finance = std::move(*finance);
    s.briefs = cached_pilot_briefs(ids);
    s.industry = industry_summary();
    s.pi = pi_summary();
    s.flips = market_summary(2);
    s.haul = trading_state_summary();
    s.lp = lp_best_offer_line();
    s.notices = load_notify_state();
    s.lead_hours = colony_lead_hours(stored_restart_lead_hours());
    s.read_marks = read_attention_marks();
    const auto clients = platform::game_clients::list_top_level_windows();
    s.clients = collect_client_names(clients);
    s.map = load_universe_map();
    s.steps = render_esi_app_setup();
    // A clock set before 1970 counts as 0, so the time is never negative.
    s.now = std::max(page_now(), 0.0);
    return s;
}

std::string render_access_warning(std::span<const core::Character> characters) {
    // A pilot counts once, however many scope groups are missing.
    const auto incomplete = std::count_if(characters.begin(), characters.end(), [](const core::Character& c) {
        return !domain::missing_scope_groups(c.scopes, c.needs_relogin).empty();
    });
    if (incomplete == 0) return {};
    return fmt::format("<p class=\"warnc\"><a href=\"/access\">EVE access</a> is incomplete for {} pilots.</p>",
                       incomplete);
}

std::string render_get_started(std::span<const SetupStep> steps) {
    const auto done = std::count_if(steps.begin(), steps.end(), [](const SetupStep& step) { return step.done; });
    // Equal counts also cover an empty list, 0 of 0, which gives no panel.
    if (static_cast<size_t>(done) == steps.size()) return {};
    std::string items;
    for (const SetupStep& step : steps)
        items += fmt::format("<li class=\"{}\"><b>{}</b><span class=\"muted small\">{}</span></li>",
                             step.done ? "done" : "todo", html_escape(step.title), html_escape(step.detail));
    return fmt::format("<section class=\"panel fit\"><header><h2>Get started</h2><span class=\"sub\">{} of {} done"
                       "</span></header><div class=\"body\"><ol class=\"steps\">{}</ol><a class=\"btn sm primary\" "
                       "href=\"/access\">{}</a></div></section>",
                       done, steps.size(), items, kGetStartedButtonText);
}

std::string render_home_page(const HomeSources& s, std::optional<std::string_view> range) {
    const std::vector<PilotSummary> rows = pilot_rows(s);
    const std::vector<AttentionItem> open =
        open_attention_items(s.notices, s.now, own_attention_items(s.pi, s.industry), s.read_marks);
    const std::vector<BestMove> moves = best_moves_now(s.industry, s.flips, s.haul, s.lp, s.pi);

    std::string out;
    if (s.characters) out += render_access_warning(*s.characters);
    out += render_get_started(s.steps);
    out += "<div class=\"kpis cmd-kpis\">";
    out += figure_tiles(s, rows.size());
    out += "</div>";
    out += kRowBreak;
    out += "<div class=\"cmd-grid\">";
    out += earnings_panel(s, range);
    out += render_needs_attention(open);
    out += "</div>";
    out += kRowBreak;
    out += "<div class=\"cmd-grid\">";
    // The map goes in as a plain pointer; the shared_ptr in s keeps it alive while the panel is
    // rendered.
    out += render_pilots_panel({.rows = rows, .briefs = s.briefs, .clients = s.clients, .map = s.map.get()});
    out += render_best_moves_panel(moves);
    out += "</div>";
    return out;
}

// The temporary sources live until render_home_page has returned its own string, so the views and
// pointers taken from them stay valid during the render.
std::string attention_panel_render(std::optional<std::string_view> range) {
    return render_home_page(read_home_sources(), range);
}

}  // namespace vantrel::app
