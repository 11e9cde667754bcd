/*
 * Builds the PLEX page as HTML text and takes the vault form's post. A render reads the trader's
 * fees, loads the advice with them and draws either the figures and the chart or a panel saying
 * why there are none, then adds the vault form. The form is filled from the stored settings; its
 * post hands the typed pairs to the save task and on success redirects to the page, which reads
 * the settings again. No state is kept here between requests.
 */
#include "app/plex/plex_screen.hpp"

#include "app/market/trader_fees.hpp"
#include "app/pagekit/charts.hpp"
#include "app/pagekit/fragments.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/handler_frame.hpp"
#include "app/plex/plex_history.hpp"
#include "app/records/form_actions.hpp"
#include "app/records/settings_records.hpp"
#include "app/records/settings_values.hpp"
#include "base/utf8.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "core/storage/logger.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <limits>
#include <set>

namespace vantrel::app {

namespace {

// Caps the Lot marks in the chart; the backtest's Buy and Sell marks don't count against it.
constexpr size_t kLotMarkLimit = 24;
constexpr std::string_view kPlexLogTarget = "vantrel::plex";

// The text after the headline's first ": ", or the whole headline.
std::string_view explanation_of(std::string_view headline) {
    const auto at = headline.find(": ");
    // The two characters skipped are the colon and the space; a later pair stays, so "Wait: range:
    // wide" gives "range: wide".
    return at == std::string_view::npos ? headline : headline.substr(at + 2);
}

// Text from the advice is escaped as it goes in, but reasons is already markup and goes in raw, so
// each line must be escaped while the list is built. A percentile of 0.25 shows as 25.
std::string kpi_block(const domain::PlexAdvice& a) {
    std::string reasons;
    for (const auto& line : a.lines) reasons += "<li>" + html_escape(line) + "</li>";
    return fmt::format(
        "<div class=\"kpis\">"
        "<div class=\"kpi\"><h3>Call</h3><div class=\"big\">{}</div><p class=\"muted small\">{}</p></div>"
        "<div class=\"kpi\"><h3>Price</h3><div class=\"big\">{}</div><p class=\"muted small\">percentile {:.0f}</p></div>"
        "<div class=\"kpi\"><h3>90-day average</h3><div class=\"big\">{}</div></div>"
        "<div class=\"kpi\"><h3>Buy below</h3><div class=\"big\">{}</div><p class=\"muted small\">sell target {}</p></div>"
        "</div>"
        "<section class=\"panel fit\"><header><h2>{}</h2></header><div class=\"scroll\"><ul>{}</ul>"
        "<p class=\"muted small\">{} days of history, {} to {}. This is the range the archive has seen, not a "
        "forecast.</p></div></section>",
        html_escape(capitalize_first(a.call)), html_escape(capitalize_first(explanation_of(a.advice))),
        format_short_amount(a.today), a.percentile * 100, format_short_amount(a.mean_90),
        format_short_amount(a.buy_below), format_short_amount(a.sell_target), html_escape(a.advice), reasons, a.days,
        html_escape(a.first_date), html_escape(a.last_date));
}

std::string price_chart(const domain::PlexAdvice& a) {
    std::vector<ChartPoint> series;
    series.reserve(a.history.size());
    for (const auto& d : a.history) series.push_back({d.date, d.average});
    const std::vector<ChartLevel> levels = {{"good", "buy below", a.buy_below}, {"warn", "sell target", a.sell_target}};
    std::vector<ChartMark> marks;
    for (const auto& t : a.backtest.trades) {
        marks.push_back({t.buy_date, t.buy_price, MarkKind::Buy});
        // A backtest trade without a sale date or price gets a Buy mark alone.
        if (t.sell_date && t.sell_price) marks.push_back({*t.sell_date, *t.sell_price, MarkKind::Sell});
    }
    const size_t lots = std::min(a.lots.size(), kLotMarkLimit);
    for (size_t i = 0; i < lots; ++i) {
        // Counts back from the end of the list, so 30 lots give marks for indices 29 down to 6.
        const auto& lot = a.lots[a.lots.size() - 1 - i];
        marks.push_back({lot.date, lot.unit_price, MarkKind::Lot});
    }
    std::string chart = render_price_chart("PLEX price", series, levels, marks);
    // Swaps the class in the finished markup, at its first occurrence only; markup without that
    // exact text goes out unchanged.
    if (const auto at = chart.find("class=\"chart\""); at != std::string::npos)
        chart.replace(at, std::string_view("class=\"chart\"").size(), "class=\"chart tall\"");
    return chart;
}

// A count typed for an account: an integer that fits 64 signed bits, else 0.
int64_t vault_count(const boost::json::value& vault, std::string_view account) {
    const auto* o = vault.if_object();
    if (!o) return 0;
    const auto* v = o->if_contains(account);
    if (!v) return 0;
    // A fraction, a string or a number above the signed range isn't held as int64 and so counts as
    // 0.
    if (const auto* i = v->if_int64()) return *i;
    return 0;
}

// Typed counts may reach the 64-bit limit, so the sum holds there.
int64_t saturating_add(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    // Two numbers overflow only when their signs agree, so the sign of b alone tells which limit
    // was passed: the maximum plus 1 stays the maximum.
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

}  // namespace

std::string render_plex_advice(const domain::PlexAdvice& advice) { return kpi_block(advice) + price_chart(advice); }

std::string render_plex_vault() {
    auto store = core::load_characters();
    if (!store) return {};
    std::set<std::string> accounts;
    // The set folds pilots of one account into one field and sorts the fields by name; pilots
    // without an account share one entry.
    for (const auto& c : core::list_characters(*store))
        accounts.insert(c.account.empty() ? std::string(kUnassignedAccount) : c.account);
    const auto vault = settings_get(kPlexVaultKey);
    int64_t total = 0;
    std::string labels;
    for (const auto& account : accounts) {
        const int64_t count = vault_count(vault, account);
        total = saturating_add(total, count);
        const std::string name = html_escape(account);
        // The account is also part of the field's name, inside a quoted attribute, hence the
        // escaping. A count of 0 shows as an empty field.
        labels += fmt::format("<label>{} <input name=\"vault:{}\" value=\"{}\" inputmode=\"numeric\"></label>", name,
                              name, count > 0 ? fmt::format("{}", count) : std::string());
    }
    return fmt::format(
        "<section class=\"panel\"><header><h2>Vault</h2></header><div class=\"scroll\">"
        "<p class=\"muted small\">PLEX in each account's vault. The app can't read the vault, so type it here. {} PLEX "
        "recorded.</p><form method=\"post\" action=\"/plex/vault\" class=\"vault-form\">{}"
        "<button class=\"btn sm\">Save vault</button></form></div></section>",
        total, labels);
}

std::string render_plex_screen() {
    const auto db_file = core::config()->db_file;
    const auto [broker_pct, sales_tax_pct] = trader_fees(db_file);
    std::string content;
    auto advice = market_history_load(db_file, broker_pct, sales_tax_pct);
    // The outer result must be tested before the inner optional, because a failed result holds no
    // optional to read.
    if (!advice)
        content = panel_html(kPlexPanelTitle, error_body_html(advice.error().text));
    else if (!*advice)
        content = panel_html(kPlexPanelTitle, kPlexTooShortHtml);
    else
        content = render_plex_advice(**advice);
    return content + render_plex_vault();
}

void add_plex_routes(Router& router, ScreenTable& screens) {
    screens.add("plex", [](const ScreenRequest&) { return render_plex_screen(); });
    router.post("/plex/vault", [](Request request, const ServerState&) -> Reply {
        auto pairs = read_form_pairs_input(request);
        if (!pairs) return std::move(pairs.error());
        // The pairs move into the job, which therefore doesn't depend on the request outliving
        // this handler.
        return Reply::blocking([pairs = std::move(*pairs)]() -> Response {
            try {
                // A refusal by the task is answered with its own text; an exception's details go
                // to the log and the reply is the fixed text below.
                if (auto stored = plex_vault_task(pairs); !stored) return plain_text(400, stored.error().text);
                return redirect_with_note("/plex", "", true);
            } catch (const std::exception& e) {
                core::log_error(kPlexLogTarget, "saving the vault failed: {}", e.what());
            } catch (...) {
                core::log_error(kPlexLogTarget, "saving the vault failed");
            }
            return plain_text(400, std::string(kVaultSaveFailedText));
        });
    });
}

}  // namespace vantrel::app
