/*
 * Builds two plain-text reports that set computed money figures beside the database rows behind
 * them. The first prints the day totals of a loaded summary and then the journal grouped by day
 * and type. The second walks the stored snapshots, the large trades and the large journal entries,
 * then values each pilot's current assets. Both report builders take their data as parameters,
 * while finance_check and networth_check open the database and supply the real sources. The
 * database must stay open for as long as a builder runs, since it is handed over as a bare
 * pointer.
 */
#include "app/bin/finance_commands.hpp"

#include "app/readmodel/finance_reads.hpp"
#include "app/readmodel/market_types.hpp"
#include "app/records/settings_records.hpp"
#include "app/records/settings_values.hpp"
#include "app/sync/hub_valuation.hpp"
#include "base/json_text.hpp"
#include "core/db/db.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/storage/character_store.hpp"
#include "domain/trade/dates.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <compare>
#include <map>

namespace vantrel::app::cli {

namespace {

// Counts entries of the summary, while the journal query below has its own window in calendar
// days, so the two parts need not cover the same dates.
constexpr size_t kDaysShown = 21;
constexpr size_t kItemsShown = 12;
constexpr double kBillion = 1e9;

// The callback reads the columns by position, so a change to the SELECT order must be made there
// too. Within a day the sums ascend, which puts the largest outflow first.
constexpr std::string_view kJournalByDaySql =
    "SELECT substr(date, 1, 10) d, ref_type, SUM(amount), COUNT(*) FROM journal\n"
    "         WHERE date >= date('now', '-21 days') GROUP BY d, ref_type ORDER BY d DESC, SUM(amount)";
constexpr std::string_view kNetworthSql =
    "SELECT date, character_id, wallet, assets, sell_orders, buy_escrow FROM networth ORDER BY date, character_id";
// The limit applies to the whole trade, not the unit price: 1000 units at 600000 make 6e8 and are
// listed.
constexpr std::string_view kBigTradesSql =
    "SELECT date, type_id, quantity, unit_price, is_buy FROM transactions\n"
    "         WHERE quantity * unit_price >= 5e8 ORDER BY date";
// abs() lets large payments out through as well as large income.
constexpr std::string_view kBigJournalSql =
    "SELECT date, character_id, ref_type, amount, description FROM journal\n"
    "         WHERE abs(amount) >= 5e8 ORDER BY date";

// Every row the statement gives until one can't be read.
template <class Row>
void each_row(core::DbConn& db, std::string_view sql, Row row) {
    // A statement that can't be prepared gives no rows, so its section stays empty and the rest of
    // the report still prints.
    auto st = db.prepare(sql);
    if (!st) return;
    for (;;) {
        auto more = st->step();
        if (!more || !*more) return;
        row(*st);
    }
}

std::vector<std::string> journal_lines(core::DbConn& db) {
    std::vector<std::string> out;
    each_row(db, kJournalByDaySql, [&](core::Stmt& st) {
        out.push_back(fmt::format("JOURNAL {} {} {} x{}\n", st.col_text(0), st.col_text(1),
                                  isk_millions(st.col_double(2)), st.col_int(3)));
    });
    return out;
}

void trade_lines(std::string& out, const NetworthSources& sources) {
    struct Trade {
        std::string date;
        int64_t type_id, quantity;
        double unit_price;
        bool bought;
    };
    // The trades are collected before anything is printed, so that the names can be asked for in
    // one call for all of them.
    std::vector<Trade> trades;
    each_row(*sources.user, kBigTradesSql, [&](core::Stmt& st) {
        trades.push_back({st.col_text(0), st.col_int(1), st.col_int(2), st.col_double(3), st.col_int(4) == 1});
    });
    std::vector<int64_t> ids;
    for (const auto& t : trades) ids.push_back(t.type_id);
    // The lookup is skipped when there is nothing to name. A type without a name is printed as its
    // id.
    const auto names = trades.empty() ? std::unordered_map<int64_t, std::string>{} : sources.type_names(ids);
    for (const auto& t : trades) {
        auto name = names.find(t.type_id);
        out += fmt::format("TRADE {} {} {} x {} at {:.0f}\n", t.date, t.bought ? "bought" : "sold", t.quantity,
                           name != names.end() ? name->second : std::to_string(t.type_id), t.unit_price);
    }
}

void asset_lines(std::string& out, const NetworthSources& sources, int64_t character_id) {
    auto items = sources.assets(character_id);
    // Without an asset list the pilot gets no block at all, so a failed read can't be mistaken for
    // a pilot worth 0.
    if (!items) return;
    // Adds the stacks of a type together: stacks of 300 and 200 become one line of 500. Blueprint
    // copies are left out, and the ids come out ascending.
    std::map<int64_t, int64_t> quantities;
    for (const auto& item : *items)
        if (!item.is_blueprint_copy) quantities[item.type_id] += item.quantity;
    std::vector<int64_t> ids;
    for (const auto& [type_id, n] : quantities) ids.push_back(type_id);
    const auto prices = sources.unit_prices(ids);
    const auto names = ids.empty() ? std::unordered_map<int64_t, std::string>{} : sources.type_names(ids);
    struct Line {
        int64_t type_id, quantity;
        double unit_price, value;
    };
    std::vector<Line> lines;
    double total = 0;
    for (const auto& [type_id, n] : quantities) {
        auto price = prices.find(type_id);
        // A type without a price counts as 0. It adds nothing to the total but keeps its place in
        // the list.
        const double unit = price != prices.end() ? price->second : 0;
        lines.push_back({type_id, n, unit, static_cast<double>(n) * unit});
        total += lines.back().value;
    }
    // Largest value first. The sort is stable, so equal values stay in ascending type id, and
    // strong_order gives even a NaN a fixed place, which keeps the comparison valid for the sort.
    std::ranges::stable_sort(lines, [](const Line& a, const Line& b) { return std::strong_order(a.value, b.value) > 0; });
    out += fmt::format("PILOT {} assets now {:.2f}B\n", pilot_digits(character_id), total / kBillion);
    // The total above covers every type; only the printed lines are cut to the top ones.
    for (size_t i = 0; i < std::min(lines.size(), kItemsShown); ++i) {
        const Line& l = lines[i];
        auto name = names.find(l.type_id);
        out += fmt::format("   {:<40} {:>10} x {:>16.2f} = {:>8.3f}B\n",
                           name != names.end() ? name->second : std::to_string(l.type_id), l.quantity, l.unit_price,
                           l.value / kBillion);
    }
}

std::vector<domain::PilotRef> stored_pilots() {
    std::vector<domain::PilotRef> out;
    // When the store can't be loaded the list is empty, and the callers go on without pilots.
    if (auto store = core::load_characters())
        for (const auto& c : core::list_characters(*store)) out.push_back({c.name, c.character_id, c.account});
    return out;
}

}  // namespace

std::string isk_millions(double amount) { return fmt::format("{:9.1f}M", amount / 1e6); }

// Leading zeros are lost because the result is a number: an id ending in 0042 prints as 42.
int64_t pilot_digits(int64_t character_id) { return character_id % 10000; }

std::string finance_check_report(const domain::FinanceSummary& summary, core::DbConn* user) {
    std::string out = fmt::format("synced {}\n", summary.last_sync.value_or(""));
    for (size_t i = 0; i < std::min(summary.days.size(), kDaysShown); ++i) {
        const auto& [date, d] = summary.days[i];
        const double trading = d.trading_gross - (d.tax_paid + d.broker_paid);
        // Broker fees not matched yet are added back, so earned bears only the matched ones. With
        // gross 100, tax 5, broker 10 and matched 4, trading is 85, open fees are 6, and the two
        // add 91 to earned.
        const double open_fees = d.broker_paid - d.broker_matched;
        const double earned = open_fees + (trading + d.missions + d.industry + d.planets) + d.other_income;
        // Spending is added, so an outflow has to arrive as a negative figure to lower the net.
        const double net = earned + d.spending;
        out += fmt::format(
            "DAY {} earned {} net {} = missions {} trading {} industry {} planets {} open fees {} other {} spending {}\n",
            date, isk_millions(earned), isk_millions(net), isk_millions(d.missions), isk_millions(trading),
            isk_millions(d.industry), isk_millions(d.planets), isk_millions(open_fees), isk_millions(d.other_income),
            isk_millions(d.spending));
    }
    if (user)
        for (const auto& line : journal_lines(*user)) out += line;
    return out;
}

Result<std::string> finance_check() {
    const auto pilots = stored_pilots();
    const std::string today = domain::today_utc_date();
    const domain::FinanceSummary summary = TRY(load_networth(core::db_path(), pilots, today));
    // This second opening serves the journal part only. If it fails, the day figures are still
    // reported without it.
    auto user = core::open_db(core::db_path());
    return finance_check_report(summary, user ? &*user : nullptr);
}

std::string networth_check_report(const NetworthSources& sources) {
    std::string out;
    // The user pointer is used without a test here, so the caller must set it, unlike in
    // finance_check_report where null is allowed.
    each_row(*sources.user, kNetworthSql, [&](core::Stmt& st) {
        out += fmt::format("{} pilot {} wallet {:>8.2f}B assets {:>8.2f}B selling {:>6.2f}B escrow {:>6.2f}B\n",
                           st.col_text(0), pilot_digits(st.col_int(1)), st.col_double(2) / kBillion,
                           st.col_double(3) / kBillion, st.col_double(4) / kBillion, st.col_double(5) / kBillion);
    });
    trade_lines(out, sources);
    out += fmt::format("PLEX vault typed in: {}\n", json_text(sources.plex_vault));
    each_row(*sources.user, kBigJournalSql, [&](core::Stmt& st) {
        out += fmt::format("BIG {} pilot {} {:+.2f}B {} {}\n", st.col_text(0), pilot_digits(st.col_int(1)),
                           st.col_double(3) / kBillion, st.col_text(2), st.col_text(4));
    });
    for (int64_t id : sources.characters) asset_lines(out, sources, id);
    return out;
}

Result<std::string> networth_check() {
    auto user = core::open_db(core::db_path());
    if (!user) return std::unexpected(Error{std::string(kCouldntOpenDatabase)});
    // The sources point into the connection above, which therefore has to outlive the report call
    // at the end.
    NetworthSources sources{
        .user = &*user,
        .type_names = [](std::span<const int64_t> ids) { return type_names_for_ids(ids); },
        .plex_vault = settings_get(kPlexVaultKey),
        .assets = [](int64_t id) -> std::optional<std::vector<domain::AssetItem>> {
            auto client = core::esi_client_for_character(id);
            if (!client) return std::nullopt;
            auto reply = core::esi_get_paged(*client, fmt::format("/characters/{}/assets", id));
            if (!reply) return std::nullopt;
            return domain::assets_from_json(*reply);
        },
        .unit_prices = [](std::span<const int64_t> ids) { return value_items_at_hub(ids).unit_prices; },
    };
    // The blocks of assets follow the order in which the pilots are pushed here.
    for (const auto& p : stored_pilots()) sources.characters.push_back(p.character_id);
    return networth_check_report(sources);
}

int run_finance_check(Args, Streams io) { return print_report(io, finance_check()); }
int run_networth_check(Args, Streams io) { return print_report(io, networth_check()); }

}  // namespace vantrel::app::cli
