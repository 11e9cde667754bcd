/*
 * Renders the finances page and a character's wallet tab as HTML from the summary that
 * load_networth builds for a list of pilots. Each window's raw totals pass through derive, so the
 * tiles, the period table and the wallet tab share one definition of what was earned. Renders of
 * the finances page can be kept between requests: finances_stamp names the state of the data they
 * rest on, and the render itself registers the condition that the UTC day hasn't changed. A new
 * input to the page therefore has to go into the stamp as well.
 */
#include "app/finance/finance_screens.hpp"

#include "app/pagekit/charts.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/home_summaries.hpp"
#include "app/pagekit/kept_render.hpp"
#include "app/pagekit/small_charts.hpp"
#include "app/readmodel/finance_reads.hpp"
#include "base/probe_cache.hpp"
#include "base/utf8.hpp"
#include "core/db/db.hpp"
#include "core/db/db_pool.hpp"
#include "core/esi/static_cache.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "core/storage/own_changes.hpp"
#include "domain/finance/small_trade_rules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <unordered_map>

namespace vantrel::app {
namespace {

using domain::FinanceSummary;
using domain::FlowTotals;

constexpr std::string_view kIndustryTitle =
    "Sales of what you built (industry jobs, matched first in, first out) minus build cost. Sales fees are in the "
    "trading columns.";
constexpr std::string_view kPlanetsTitle =
    "Planetary goods sold that you never bought: your colonies' output, at sale value. Sales fees are in the trading "
    "columns.";
constexpr std::string_view kNetWorthChartTitle = "Net worth over time";

// Figures worked out from one window's totals; they are computed where needed and stored nowhere
// here.
struct Derived {
    double trading = 0, open_fees = 0, earned = 0, net = 0;
};

// Spending carries its own minus sign, which is why net adds it. With gross 100, tax 5,
// broker_matched 3 and broker_paid 10, trading is 92 and open_fees is -7. If the other sources are
// zero, earned is 85, and spending of -20 leaves a net of 65. broker_matched cancels out between
// trading and open_fees, so earned bears the broker fees paid in full, whichever part of them is
// matched.
Derived derive(const FlowTotals& t) {
    Derived d;
    d.trading = t.trading_gross - (t.tax_paid + t.broker_matched);
    d.open_fees = t.broker_matched - t.broker_paid;
    d.earned = t.missions + d.trading + t.industry + t.planets + d.open_fees + t.other_income;
    d.net = d.earned + t.spending;
    return d;
}

// A window missing from the summary reads as all zeros, so callers need no check of their own.
FlowTotals window_of(const FinanceSummary& s, std::string_view name) {
    auto it = s.windows.find(name);
    return it == s.windows.end() ? FlowTotals{} : it->second;
}

std::string amount(double v) { return format_short_amount(v); }

// The By pilot table and the wallet tab both take a pilot's worth from here, so the two can't
// disagree on what counts.
double worth_of(const domain::PilotFigures& f) { return f.wallet + f.assets + f.sell_orders + f.buy_escrow; }

std::string kpi_blocks(const FinanceSummary& s, const std::string& today) {
    const FlowTotals day = window_of(s, domain::kToday), week = window_of(s, domain::k7Days),
                     month = window_of(s, domain::k30Days);
    const double earned_day = derive(day).earned, earned_week = derive(week).earned,
                 earned_month = derive(month).earned;

    // Takes the last 30 net worth points, fewer when there are fewer: with 45 points, from is 15
    // and indexes 15 to 44 are used. The size test must come before the subtraction, because
    // size_t would wrap round to a huge start for a short history.
    std::vector<double> history;
    const size_t from = s.net_worth.size() > 30 ? s.net_worth.size() - 30 : 0;
    for (size_t i = from; i < s.net_worth.size(); ++i) history.push_back(s.net_worth[i].value);
    // Only the two ends of the history count, not what lies between. A level, single-point or
    // empty history gets "good"; the emptiness test also keeps front and back from being called on
    // an empty vector.
    const std::string_view trend = !history.empty() && history.front() > history.back() ? "bad" : "good";

    std::string out = "<div class=\"kpis\">\n";
    out += fmt::format("<div class=\"kpi\"><h3>Net worth</h3><div class=\"big\">{}</div><p class=\"muted small\">"
                       "wallets + assets + orders</p>{}</div>\n",
                       amount(domain::pilots_net_worth_total(s)), render_sparkline(history, trend));
    out += fmt::format("<div class=\"kpi\"><h3>Earned today</h3><div class=\"big {}\">{}</div><p class=\"muted "
                       "small\">{}</p>{}</div>\n",
                       sign_class(earned_day), amount(earned_day), spent_label(day.spending),
                       render_sparkline(domain::daily_net_income(s.days, today, 30), ""));
    // The averages here and in the next tile divide by the length of the window, not by the number
    // of days that have entries: 70 earned in one day of the seven still shows as 10 per day.
    out += fmt::format("<div class=\"kpi\"><h3>Earned, 7 days</h3><div class=\"big {}\">{}</div><p class=\"muted "
                       "small\">{} per day · {}</p></div>\n",
                       sign_class(earned_week), amount(earned_week), amount(earned_week / 7),
                       spent_label(week.spending));
    out += fmt::format("<div class=\"kpi\"><h3>Earned, 30 days</h3><div class=\"big {}\">{}</div><p class=\"muted "
                       "small\">{} per day · {}</p></div>\n",
                       sign_class(earned_month), amount(earned_month), amount(earned_month / 30),
                       spent_label(month.spending));
    out += "</div>\n";
    return out;
}

// The window names serve both as lookup keys and as the labels of the first column. A window the
// summary lacks still gets its row, filled with zeros. Spending is toned "bad" whatever its value,
// while missions, open fees and other income carry no tone.
std::string period_rows(const FinanceSummary& s) {
    std::string out;
    for (std::string_view name : {domain::kToday, domain::k7Days, domain::k30Days, domain::kAllTime}) {
        const FlowTotals t = window_of(s, name);
        const Derived d = derive(t);
        out += fmt::format("<tr><td>{}</td><td class=\"num\">{}</td><td class=\"num {}\">{}</td><td class=\"num {}\">{}"
                           "</td><td class=\"num {}\">{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td><td "
                           "class=\"num bad\">{}</td><td class=\"num {}\"><b>{}</b></td></tr>",
                           html_escape(name), amount(t.missions), sign_class(d.trading), amount(d.trading),
                           sign_class(t.industry), amount(t.industry), sign_class(t.planets), amount(t.planets),
                           amount(d.open_fees), amount(t.other_income), amount(t.spending), sign_class(d.net),
                           amount(d.net));
    }
    return out;
}

std::string type_section(const FinanceSummary& s) {
    // The groups decide whether the section appears at all; without them the largest entries
    // aren't shown either.
    if (s.flow_groups.empty()) return {};
    // Holds pointers to the names inside the summary, which stays unchanged for the whole call. If
    // an id came twice, emplace would keep the first name.
    std::unordered_map<int64_t, const std::string*> names;
    for (const auto& p : s.pilots) names.emplace(p.character_id, &p.name);
    std::string types, entries;
    for (const auto& g : s.flow_groups)
        types += fmt::format("<tr><td>{}</td><td class=\"num\">{}</td><td class=\"num {}\">{}</td></tr>",
                             html_escape(domain::humanize_snake(g.ref_type)), g.count, sign_class(g.sum), amount(g.sum));
    // An entry can belong to a character who is no longer among the summary's pilots. It is still
    // listed, under kRemovedPilot, so that the money in it doesn't vanish from the table.
    for (const auto& e : s.flow_entries) {
        auto it = names.find(e.character_id);
        const std::string_view pilot = it == names.end() ? kRemovedPilot : std::string_view(*it->second);
        entries += fmt::format("<tr><td>{}</td><td>{}</td><td>{}</td><td class=\"num {}\">{}</td></tr>",
                               html_escape(e.day), html_escape(pilot), html_escape(domain::humanize_snake(e.ref_type)),
                               sign_class(e.amount), amount(e.amount));
    }
    return "<section class=\"panel\"><details><summary><h2>What \u201COther\u201D and \u201CSpending\u201D are</h2>"
           "<span class=\"sub\">last 30 days, by wallet journal type</span></summary><div class=\"scroll\">"
           "<table class=\"sortable\"><thead><tr><th>Type</th><th class=\"num\">Entries</th><th class=\"num\">ISK</th>"
           "</tr></thead><tbody>" +
           types +
           "</tbody></table><h3>Largest entries</h3><table><thead><tr><th>Day</th><th>Pilot</th><th>Type</th><th "
           "class=\"num\">ISK</th></tr></thead><tbody>" +
           entries + "</tbody></table></div></details></section>\n";
}

// Rows keep the summary's order. A pilot without a snapshot is listed with zero figures here,
// whereas the wallet tab shows dashes for one.
std::string pilot_rows(const FinanceSummary& s) {
    std::string out;
    for (const auto& p : s.pilots)
        out += fmt::format("<tr><td><a href=\"/character/{}\">{}</a></td><td>{}</td><td class=\"num\">{}</td><td "
                           "class=\"num\">{}</td><td class=\"num\"><b>{}</b></td></tr>",
                           p.character_id, html_escape(p.name), html_escape(p.account), amount(p.figures.wallet),
                           amount(p.figures.assets), amount(worth_of(p.figures)));
    return out;
}

// The net worth chart gets the whole history, unlike the sparkline in the first tile, which stops
// at 30 points. The earnings chart is asked for 30 days.
std::string charts(const FinanceSummary& s) {
    std::vector<ChartPoint> points;
    points.reserve(s.net_worth.size());
    for (const auto& p : s.net_worth) points.push_back({p.date, p.value});
    return render_earnings_by_source(s, 30) + render_price_chart(kNetWorthChartTitle, points, {}, {});
}

// The same today that was used to load the summary has to be passed in, as the daily sparkline is
// reckoned from it.
std::string finances_page(const FinanceSummary& s, const std::string& today) {
    std::string out = kpi_blocks(s, today);
    out += "<div class=\"btn-row\"><form method=\"post\" action=\"/finances/sync\" class=\"inline\"><button class=\"btn "
           "sm\">Sync now</button></form><p class=\"muted small\">Synced " +
           html_escape(last_sync_text(s.last_sync)) + " EVE time</p></div>\n";
    out += charts(s);
    // The two long explanations land inside title attributes, so they are escaped like text from
    // the data; period_rows is inserted as it is because it is already HTML.
    out += fmt::format("<section class=\"panel\"><header><h2>What you earned</h2></header><div class=\"scroll\"><table>"
                       "<thead><tr><th></th><th class=\"num\">Missions</th><th class=\"num\">Trading</th><th "
                       "class=\"num\" title=\"{}\">Industry</th><th class=\"num\" title=\"{}\">Planets</th><th "
                       "class=\"num\">Open fees</th><th class=\"num\">Other</th><th class=\"num\">Spending</th><th "
                       "class=\"num\">Net</th></tr></thead><tbody>{}</tbody></table></div></section>\n",
                       html_escape(kIndustryTitle), html_escape(kPlanetsTitle), period_rows(s));
    out += type_section(s);
    out += "<section class=\"panel\"><header><h2>By pilot</h2></header><div class=\"scroll\"><table><thead><tr><th>"
           "Pilot</th><th>Account</th><th class=\"num\">Wallet</th><th class=\"num\">Assets</th><th class=\"num\">"
           "Worth</th></tr></thead><tbody>" +
           pilot_rows(s) + "</tbody></table></div></section>\n";
    return out;
}

// Appends the number's raw eight bytes. The fixed width keeps neighbours apart: written as digits,
// 1 followed by 23 would look the same as 12 followed by 3.
void stamp_add(std::string& stamp, uint64_t v) { stamp.append(reinterpret_cast<const char*>(&v), sizeof v); }

// What the finances page rests on besides the day: the user database (the
// archive, the sync time, the typed fees and the hub they are for), the
// characters file (the pilots, and the trader whose skills give the fees), the
// static cache (fees worked out from those skills; the entry's expiry comes
// with the render) and the universe file (which goods are planetary). Asked
// for every answer, so each input is a counter or a number kept of a look at a
// file, never a file read.
std::optional<std::string> finances_stamp(const ScreenRequest&) {
    std::filesystem::path db_file, characters_file;
    core::StaticCache static_cache;
    {
        // The paths are copied out inside this block, so the handle on the settings is let go
        // before the counters and files are asked about.
        const auto cfg = core::config();
        db_file = cfg->db_file;
        characters_file = cfg->characters_file;
        static_cache.path = cfg->static_cache_file;
    }
    const uint64_t user_db = core::user_db_generation(db_file);
    const uint64_t cache = core::static_cache_generation(static_cache);
    // A zero from either counter gives no stamp at all. Put into the stamp, it would make two
    // different states of the data look alike.
    if (user_db == 0 || cache == 0) return std::nullopt;
    // Made on the first call and never destroyed, so what it has learned about the universe file
    // can serve later calls; one made anew for each call would have nothing to reuse.
    static ProbeCache* universe_probes = new ProbeCache(core::kOtherProgramsShowWithin);
    const std::filesystem::path universe_file = core::universe_db_path();
    // The paths go in beside the counters so that pointing the settings at another file changes
    // the stamp even if the numbers happen to agree. A path can't contain a zero byte, which makes
    // it a clear divider: "a" then "bc" can't be mistaken for "ab" then "c".
    std::string stamp = db_file.native();
    stamp.push_back('\0');
    stamp += characters_file.native();
    stamp.push_back('\0');
    stamp += universe_file.native();
    stamp.push_back('\0');
    stamp_add(stamp, user_db);
    stamp_add(stamp, cache);
    stamp_add(stamp, core::static_cache_writes());
    stamp_add(stamp, core::characters_file_version(characters_file));
    stamp_add(stamp, core::file_version(universe_file, *universe_probes));
    return stamp;
}

}  // namespace

// The sign is turned so that the text reads "spent" with a positive amount. Zero and positive
// totals both count as nothing spent.
std::string spent_label(double spending) {
    if (spending < 0) return "spent " + format_short_amount(-spending);
    return "nothing spent";
}

// The narrow band round zero keeps the tiny remainders of floating-point sums from being coloured:
// 0.004 gets no class, -0.01 gets "bad".
std::string_view sign_class(double x) {
    if (std::abs(x) < 0.005) return "";
    return x > 0 ? "good" : "bad";
}

// Sixteen characters of an ISO time reach to the minutes, so seconds and zone fall away. A stored
// but empty time gives empty text, not "never".
std::string last_sync_text(const std::optional<std::string>& synced_at) {
    if (!synced_at) return "never";
    std::string text = truncate_chars(*synced_at, 16);
    std::replace(text.begin(), text.end(), 'T', ' ');
    return text;
}

std::string render_finances_screen() {
    // The day is read once and used for loading, for rendering and for the hold condition, so a
    // render that runs across midnight doesn't mix two days. The lambda keeps its own copy because
    // it can be called after this function has returned.
    const std::string today = today_utc_date_f64();
    // Today's, 7 days' and 30 days' figures turn over at midnight UTC.
    render_holds_while([today] { return today_utc_date_f64() == today; });
    const auto pilots = signed_in_pilots();
    auto summary = load_networth(core::db_path(), pilots, today);
    if (!summary) return panel_html("Finances", error_body_html(summary.error().text));
    return finances_page(*summary, today);
}

std::string render_wallet_tab(const WalletPilot& pilot) {
    // Every signed-in pilot goes in, not this one alone: the summary tells ISK moved
    // between the player's own pilots from income by who they are, and with one
    // pilot a donation from an alt would count as earned.
    std::vector<domain::PilotRef> pilots = signed_in_pilots();
    // The tab can be opened for a character who isn't signed in, and the summary needs that pilot
    // in the list to work out a row. The test by id keeps a signed-in pilot from being counted
    // twice.
    if (std::none_of(pilots.begin(), pilots.end(), [&](const auto& p) { return p.character_id == pilot.character_id; }))
        pilots.push_back({pilot.name, pilot.character_id, pilot.account});
    auto summary = load_networth(core::db_path(), pilots, today_utc_date_f64());
    if (!summary) return panel_html("Wallet", kWalletReadFailedHtml);
    // The dashes stay when the loop finds no dated snapshot, which sets an unknown balance apart
    // from a real zero.
    std::string wallet = "-", worth = "-";
    for (const auto& p : summary->pilots) {
        // A pilot without a snapshot has a row of zeros with no date.
        if (p.character_id != pilot.character_id || p.figures.date.empty()) continue;
        wallet = amount(p.figures.wallet);
        worth = amount(worth_of(p.figures));
        break;
    }
    // Without an entry for this pilot the totals stay zero, so earned shows as a zero amount, not
    // as a dash.
    FlowTotals month;
    if (auto it = summary->pilots_30_days.find(pilot.character_id); it != summary->pilots_30_days.end())
        month = it->second;
    const double earned = derive(month).earned;
    return fmt::format("<div class=\"kpis\">\n<div class=\"kpi\"><h3>Wallet</h3><div class=\"big\">{}</div></div>\n"
                       "<div class=\"kpi\"><h3>Worth</h3><div class=\"big\">{}</div></div>\n<div class=\"kpi\"><h3>"
                       "Earned, 30 days</h3><div class=\"big {}\">{}</div></div>\n</div>\n<p class=\"muted small\">"
                       "From the local journal archive for {}.</p>",
                       wallet, worth, sign_class(earned), amount(earned), html_escape(pilot.name));
}

void add_finance_routes(Router&, ScreenTable& screens) {
    screens.add("finances", [](const ScreenRequest&) { return render_finances_screen(); });
    // The name must match the one the screen was added under. The wallet tab is given no stamp
    // here.
    keep_renders_of("finances", finances_stamp);
    screens.add("character:wallet", [](const ScreenRequest& request) {
        WalletPilot pilot;
        pilot.character_id = request.character_id.value_or(0);
        // If the store can't be loaded or doesn't know the character, the tab is still rendered,
        // with the id alone and an empty name and account. A request without an id goes on with 0.
        // What c refers to is copied while store is still in scope.
        if (auto store = core::load_characters())
            if (auto c = core::get_character(*store, pilot.character_id)) {
                pilot.name = c->name;
                pilot.account = c->account;
            }
        return render_wallet_tab(pilot);
    });
}

}  // namespace vantrel::app
