/*
 * Builds the HTML panel that sets each pilot's planned income beside the latest stored readings,
 * with a command-centre table and two charts below. render_plan_and_results opens one pooled
 * connection and hands it on as a plain pointer, and each reader takes a null pointer or a failed
 * statement as no data and returns what it has. Row builders return their numbers along with their
 * markup, so the totals are summed from figures and not from text. The command-centre table needs
 * the report alone, and works out needs, holdings and shortfalls first per pilot and then again
 * for all pilots together.
 */
#include "app/planetary/pi_plan_results.hpp"

#include "app/market/trader_fees.hpp"
#include "app/pagekit/charts.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/page_clock.hpp"
#include "core/db/db.hpp"
#include "core/db/db_pool.hpp"
#include "core/sde/sde_lookups.hpp"
#include "domain/planetary/planet_rules.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_set>

namespace vantrel::app {

namespace {

constexpr std::string_view kPlanChartTitle = "What your colonies are set to make, ISK a day";
constexpr std::string_view kProfitChartTitle = "PI profit by day: market sales after fees, minus customs tax";

// Takes the rows of the newest date in the table, whatever day that is. On an empty table MAX
// gives NULL, which equals nothing, so no row comes back.
constexpr std::string_view kLatestDailySql =
    "SELECT character_id, planet_id, value, units FROM pi_daily WHERE date = (SELECT MAX(date) FROM pi_daily)";
constexpr std::string_view kDailySumsSql = "SELECT date, SUM(value) FROM pi_daily GROUP BY date ORDER BY date";
constexpr std::string_view kPiGoodsSql = "SELECT id FROM type_info WHERE category_name = 'Planetary Commodities'";
// The first ten characters of the timestamp are its day, in the same form as the day keys the
// chart looks up. A full timestamp sorts after its own bare day, so the first day of the window
// counts whole.
constexpr std::string_view kSalesSql =
    "SELECT substr(date, 1, 10), type_id, quantity * unit_price FROM transactions WHERE is_buy = 0 AND date >= ?1";
// The sum keeps the sign the journal stores, and it is later added to the profit, not subtracted.
// GROUP BY 1 groups on the cut-down day, which gives one row a day.
constexpr std::string_view kCustomsTaxSql =
    "SELECT substr(date, 1, 10), SUM(amount) FROM journal WHERE ref_type IN ('planetary_export_tax', "
    "'planetary_import_tax') AND date >= ?1 GROUP BY 1";

// The sales window reaches one day further back than the chart draws.
constexpr double kSalesWindowSeconds = 7'776'000;
// 7,776,000 seconds divided by 86,400 is 90 days, while the oldest of the 90 points lies 89 days
// back, because today is one of them.
constexpr int kChartDays = 90;
constexpr double kDaySeconds = 86'400;

// This and the next constant are finished markup. They go into cells as they stand, and passing
// them through html_escape would show the tags as text.
constexpr std::string_view kAssetsNotReadable = R"(<span class="muted">assets not readable</span>)";
constexpr std::string_view kNoPiSkills = R"(<span class="muted">no PI skills</span>)";

// One character's sum over the newest readings: the value a day, and how many of its rows showed
// no units.
struct MakingNow {
    double value = 0;
    int64_t idle = 0;
};

using Counts = std::map<std::string, int64_t, std::less<>>;

using core::for_each_row;

// Groups the newest readings by character id. A character without a reading on the report's
// planets gets no entry at all, which pilot_row shows as "-", unlike an entry whose value is 0.
std::map<int64_t, MakingNow> read_making_now(core::DbConn* db, const PiReport& report) {
    std::map<int64_t, MakingNow> out;
    if (db == nullptr) return out;
    auto stmt = db->prepare(kLatestDailySql);
    if (!stmt) return out;
    std::unordered_set<int64_t> here;
    for (const PiPlanet& p : report.planets) here.insert(p.planet_id);
    for_each_row(*stmt, [&](core::Stmt& row) {
        // The test has to come before out[...], because that lookup creates the entry. The other
        // way round, a pilot with colonies elsewhere alone would show 0 in place of "-".
        if (!here.contains(row.col_int(1))) return;
        MakingNow& m = out[row.col_int(0)];
        m.value += row.col_double(2);
        // Idleness goes by the units and not by the value, so a row without units still adds its
        // value to the sum above.
        if (row.col_double(3) <= 0) ++m.idle;
    });
    return out;
}

// One point per stored day, oldest first as the query sorts them. A day whose date or sum can't be
// read is left out and not drawn as 0, unlike the profit chart, which fills its gaps.
std::vector<ChartPoint> read_daily_sums(core::DbConn* db) {
    std::vector<ChartPoint> points;
    if (db == nullptr) return points;
    auto stmt = db->prepare(kDailySumsSql);
    if (!stmt) return points;
    for_each_row(*stmt, [&](core::Stmt& row) {
        auto day = row.text_at(0);
        auto sum = row.real_at(1);
        if (day && sum) points.push_back({std::move(*day), *sum});
    });
    return points;
}

// The type ids come from the static database and the sales from the user's, so the two are matched
// through this set in memory and not by a join. When the set can't be read it stays empty, no sale
// matches, and the profit then consists of the customs sums alone.
std::unordered_set<int64_t> read_pi_goods() {
    std::unordered_set<int64_t> goods;
    auto db = core::universe_db_connect();
    if (!db) return goods;
    auto stmt = db->prepare(kPiGoodsSql);
    if (!stmt) return goods;
    for_each_row(*stmt, [&](core::Stmt& row) {
        if (auto id = row.int_at(0)) goods.insert(*id);
    });
    return goods;
}

// Adds sales and customs sums into one map by day, then walks the calendar and not the map, so
// that with a connection the chart gets exactly 90 points, with 0 on days without movement.
std::vector<ChartPoint> read_profit_points(core::DbConn* db, double now) {
    std::vector<ChartPoint> points;
    if (db == nullptr) return points;
    const std::unordered_set<int64_t> goods = read_pi_goods();
    const auto [broker_pct, sales_tax_pct] = trader_fees(core::db_path());
    // Both fees are percentages. With a broker fee of 3 and a sales tax of 5, keep is 1 - 8 / 100
    // = 0.92, so a sale of 1,000,000 adds 920,000.
    const double keep = 1 - (broker_pct + sales_tax_pct) / 100;
    const std::string since = format_unix_date(now - kSalesWindowSeconds);

    std::map<std::string, double, std::less<>> profit;
    // Sales and taxes are prepared separately, so if one statement fails the other still fills its
    // share of the map.
    if (auto sales = db->prepare(kSalesSql)) {
        sales->bind(1, since);
        for_each_row(*sales, [&](core::Stmt& row) {
            auto day = row.text_at(0);
            auto type = row.int_at(1);
            auto value = row.real_at(2);
            // The query returns every kind of goods sold; this test is what narrows the sum to
            // planetary ones.
            if (day && type && value && goods.contains(*type)) profit[*day] += *value * keep;
        });
    }
    if (auto taxes = db->prepare(kCustomsTaxSql)) {
        taxes->bind(1, since);
        for_each_row(*taxes, [&](core::Stmt& row) {
            auto day = row.text_at(0);
            auto sum = row.real_at(1);
            // Added with the journal's own sign: a day with 920,000 from sales and a stored amount
            // of -20,000 ends at 900,000.
            if (day && sum) profit[*day] += *sum;
        });
    }
    points.reserve(kChartDays);
    // Counts down from 89 to 0 so that the oldest day comes first and today last.
    for (int n = kChartDays - 1; n >= 0; --n) {
        std::string day = format_unix_date(now - n * kDaySeconds);
        auto found = profit.find(day);
        // The value is read out before the next line moves the day's text into the point; the
        // lookup above needs that text intact.
        const double value = found == profit.end() ? 0 : found->second;
        points.push_back({std::move(day), value});
    }
    return points;
}

// The planets a pilot's plan puts a colony on: its single-planet colonies, then
// every chain's factory planet and extraction planets.
std::vector<size_t> planned_planets_of(const PiReport& report, size_t pilot_index) {
    // Lists planets by their index in report.planets, without removing repeats: one entry stands
    // for one colony, and the caller counts entries.
    std::vector<size_t> planets;
    for (const PlannedColony& c : report.planned_colonies)
        if (c.pilot_index == pilot_index) planets.push_back(c.planet_index);
    for (const PlannedChain& c : report.planned_chains) {
        if (c.pilot_index != pilot_index) continue;
        planets.push_back(c.factory_planet);
        planets.insert(planets.end(), c.extraction_planets.begin(), c.extraction_planets.end());
    }
    return planets;
}

// A plan of zero or below shows as "-", so a losing plan doesn't appear as a negative amount in a
// pilot's row.
std::string amount_or_dash(double value) { return value > 0 ? format_short_amount(value) : std::string("-"); }

// Carries the unrounded figures next to the finished row, because the totals can't be added up
// from shortened amounts.
struct PilotFigures {
    std::string row;
    double plan = 0;
    double making_now = 0;
};

// Gathers what the plan gives pilot k, which must be a valid index into report.pilots. The plan
// figure is the net of the single-planet colonies plus the net of the chain, a day.
PilotFigures pilot_row(const PiReport& report, size_t k, const std::map<int64_t, MakingNow>& making_now) {
    const PiPilot& pilot = report.pilots[k];
    std::vector<const PlannedColony*> colonies;
    for (const PlannedColony& c : report.planned_colonies)
        if (c.pilot_index == k) colonies.push_back(&c);
    // The first match is enough, since the planner adds at most one chain for a pilot.
    auto chain_at = std::ranges::find_if(report.planned_chains, [&](const PlannedChain& c) { return c.pilot_index == k; });
    const PlannedChain* chain = chain_at == report.planned_chains.end() ? nullptr : &*chain_at;

    PilotFigures out;
    std::vector<std::string> types;
    // One span an entry, each ending in the separator after it, held to its last
    // word: the sheet lays the list out between them, and a separator never
    // stands alone on a line.
    struct Entry {
        std::string html;
        std::string_view then;   // the separator after it, when another follows
    };
    // The separators are views of string literals, which live as long as the program, so entries
    // can be copied about freely.
    std::vector<Entry> entries;
    for (const PlannedColony* c : colonies) {
        // The option's income has customs tax still in it: 5,000,000 a day with 400,000 of tax
        // adds 4,600,000 to the plan.
        out.plan += c->row.option.isk_a_day - c->row.customs_tax;
        const PiPlanet& planet = report.planets[c->planet_index];
        types.push_back(planet.planet_type);
        entries.push_back({fmt::format(R"({} <span class="muted">{}</span>)", html_escape(planet.name),
                                       html_escape(c->row.option.name)),
                           "&nbsp;·"});
    }
    size_t colony_count = colonies.size();
    if (chain != nullptr) {
        out.plan += chain->value.net();
        // The factory planet takes a colony slot of its own. Two single-planet colonies and a
        // chain with three extraction planets make 2 + 1 + 3 = 6.
        colony_count += 1 + chain->extraction_planets.size();
        types.push_back(report.planets[chain->factory_planet].planet_type);
        // The chain goes first: its factory, then its extraction planets one list.
        std::vector<Entry> first{{fmt::format(R"(factory {} <span class="muted">{}</span>)",
                                              html_escape(report.planets[chain->factory_planet].name),
                                              html_escape(chain->value.name)),
                                  "&nbsp;·"}};
        for (size_t e : chain->extraction_planets) {
            types.push_back(report.planets[e].planet_type);
            // The list holds just the factory entry when the first extraction planet is added, so
            // the word "extraction" is written once, in front of the first name.
            first.push_back({fmt::format("{}{}", first.size() == 1 ? "extraction " : "", html_escape(report.planets[e].name)),
                             ","});
        }
        // The chain's last entry swaps its comma for the dot that parts it from the single-planet
        // colonies. Without extraction planets this rewrites the factory's dot with the same one.
        first.back().then = "&nbsp;·";
        entries.insert(entries.begin(), first.begin(), first.end());
    }
    std::string planned;
    // The final entry drops its separator. A chain with two extraction planets and one colony
    // reads as factory A ·, extraction B, C · D, without the comma after the first dot.
    for (size_t i = 0; i < entries.size(); ++i)
        planned += fmt::format("{}<span>{}{}</span>", i ? " " : "", entries[i].html,
                               i + 1 < entries.size() ? entries[i].then : "");
    if (planned.empty()) planned = kNoPiSkills;

    // "-" stays in both cells when no reading exists for the pilot.
    std::string now_day = "-", now_month = "-";
    if (auto m = making_now.find(pilot.character_id); m != making_now.end()) {
        // A negative reading is raised to 0 here, before it is shown and before the caller adds it
        // to the total, so the column and its sum agree.
        out.making_now = std::max(m->second.value, 0.0);
        now_day = format_short_amount(out.making_now);
        if (m->second.idle >= 1)
            now_day = fmt::format(R"({} <span class="warnc small">{} idle</span>)", now_day, m->second.idle);
        // A month is counted as 30 days, here as in the plan and total columns.
        now_month = format_short_amount(30 * out.making_now);
    }
    out.row = fmt::format(
        R"(<tr><td><b>{}</b></td><td class="num">{}</td><td>{}</td><td class="small">{}</td>)"
        R"(<td class="num">{}</td><td class="num"><b class="good">{}</b></td><td class="num">{}</td>)"
        R"(<td class="num">{}</td></tr>)",
        html_escape(pilot.name), colony_count, tally_html(types), planned, amount_or_dash(out.plan),
        amount_or_dash(30 * out.plan), now_day, now_month);
    return out;
}

// The two sums come from the caller's loop over pilot_row, while the colony count and the planet
// types are gathered again from the whole report.
std::string total_row(const PiReport& report, double plan, double making_now) {
    size_t colonies = report.planned_colonies.size();
    std::vector<std::string> types;
    for (const PlannedColony& c : report.planned_colonies) types.push_back(report.planets[c.planet_index].planet_type);
    for (const PlannedChain& c : report.planned_chains) {
        colonies += 1 + c.value.plan.feeders.size();
        types.push_back(report.planets[c.factory_planet].planet_type);
        for (size_t e : c.extraction_planets) types.push_back(report.planets[e].planet_type);
    }
    return fmt::format(
        R"(<tr class="total"><td><b>Total</b></td><td class="num">{}</td><td>{}</td><td></td>)"
        R"(<td class="num"><b>{}</b></td><td class="num"><b class="good">{}</b></td><td class="num"><b>{}</b></td>)"
        R"(<td class="num"><b>{}</b></td></tr>)",
        colonies, tally_html(types), format_short_amount(plan), format_short_amount(30 * plan),
        format_short_amount(making_now), format_short_amount(30 * making_now));
}

// A type met for the first time starts at 0 through operator[], so the sums build up over any
// number of pilots.
void add_counts(Counts& into, const CommandCenterCounts& from) {
    for (const auto& [type, count] : from) into[type] += count;
}

// The five count cells of a command-centre row, one entry per purchase row.
struct CenterCells {
    std::string needs, hangars, on_board, to_bring, spare;
};

// Spreads the purchase rows over five parallel lists. A type held but absent from the purchase
// rows would not appear in any cell, since the rows' names lead.
CenterCells center_cells(std::span<const domain::PurchaseRow> rows, const Counts& hangars, const Counts& on_board) {
    std::vector<std::pair<std::string, int64_t>> needs, here, carried, missing, spare;
    // Looks up without inserting, since the maps are const, and reads a missing type as 0.
    auto in = [](const Counts& counts, const std::string& type) {
        auto at = counts.find(type);
        return at == counts.end() ? int64_t{0} : at->second;
    };
    for (const domain::PurchaseRow& r : rows) {
        needs.emplace_back(r.name, r.needed);
        here.emplace_back(r.name, in(hangars, r.name));
        carried.emplace_back(r.name, in(on_board, r.name));
        missing.emplace_back(r.name, r.missing);
        // Five held and three needed leave 2 spare; one held and three needed would give -2, which
        // becomes 0 and is then dropped by count_cells_html.
        spare.emplace_back(r.name, std::max<int64_t>(r.held - r.needed, 0));
    }
    return {count_cells_html(needs, ""), count_cells_html(here, ""), count_cells_html(carried, ""),
            count_cells_html(missing, "warnc"), count_cells_html(spare, "")};
}

// Returns an empty string when no pilot needs or holds a centre, so the panel then has no heading
// and no empty table.
std::string command_centers_block(const PiReport& report) {
    Counts all_needs, all_hangars, all_on_board;
    std::string rows;
    bool any = false;
    for (size_t k = 0; k < report.pilots.size(); ++k) {
        const PiPilot& pilot = report.pilots[k];
        const auto needs = command_centers_needed_for_pilot(report, k);
        if (needs.empty() && pilot.command_centers_here.empty() && pilot.command_centers_in_space.empty()) continue;
        any = true;
        for (const auto& [type, count] : needs) all_needs[type] += count;
        add_counts(all_hangars, pilot.command_centers_here);
        add_counts(all_on_board, pilot.command_centers_in_space);
        Counts hangars(pilot.command_centers_here.begin(), pilot.command_centers_here.end());
        Counts on_board(pilot.command_centers_in_space.begin(), pilot.command_centers_in_space.end());
        // Centres on board count as held just like those in hangars: two in a hangar and one in a
        // ship make 3 set against the plan's needs.
        Counts held = hangars;
        for (const auto& [type, count] : on_board) held[type] += count;
        const auto list = domain::purchase_list(needs, held);
        CenterCells cells = center_cells(list, hangars, on_board);
        // Must follow center_cells, which would otherwise overwrite the note. The needs, the
        // missing and the spare cells stay as computed.
        if (!pilot.assets_read) cells.hangars = cells.on_board = kAssetsNotReadable;
        rows += fmt::format(
            R"(<tr><td><b>{}</b></td><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td class="muted">{}</td></tr>)",
            html_escape(pilot.name), cells.needs, cells.hangars, cells.on_board, cells.to_bring, cells.spare);
    }
    if (!any) return {};

    const std::vector<std::pair<std::string, int64_t>> needed(all_needs.begin(), all_needs.end());
    Counts all_held = all_hangars;
    for (const auto& [type, count] : all_on_board) all_held[type] += count;
    // The list is worked out afresh from the totals and isn't the sum of the pilots' rows. If one
    // pilot holds 3 and needs none while another needs 2 and holds none, the row shows 3 - 2 = 1
    // spare.
    const CenterCells all = center_cells(domain::purchase_list(needed, all_held), all_hangars, all_on_board);
    rows += fmt::format(
        R"(<tr class="total"><td><b>All pilots</b> <span class="muted small">after hand-overs</span></td><td>{}</td>)"
        R"(<td>{}</td><td>{}</td><td>{}</td><td class="muted">{}</td></tr>)",
        all.needs, all.hangars, all.on_board, all.to_bring, all.spare);

    std::string unseen;
    // The texts arrive as plain text, so they are joined first and escaped once as a whole.
    if (const auto texts = unseen_command_centers(report.pilots); !texts.empty())
        unseen = fmt::format(
            R"(<p class="summary warnc">Command centers in a place the app can't see (a structure ESI won't show )"
            R"(this pilot), not counted above: {}.</p>)",
            html_escape(fmt::format("{}", fmt::join(texts, "; "))));

    return fmt::format(
        R"(<h3 class="pf-h">Command centers</h3><p class="summary muted">What the plan plants, what already waits in )"
        R"(each pilot's hangars in {}, what they carry in a ship out in space (on its way), and what is still )"
        R"(missing. Read from ESI at the last scan; CCP updates assets up to an hour after you move them. Each pilot )"
        R"(plants their own command centers: one pilot's spares help another only after you hand them over in the )"
        R"(station (trade or contract). The All pilots row assumes you do.</p>)"
        "\n"
        R"(<div class="scroll"><table><thead><tr><th>Pilot</th><th>Plan needs</th><th>In hangars there</th>)"
        R"(<th title="in a ship's holds out in space">On board</th><th>Still to bring</th><th>Spare</th></tr></thead>)"
        R"(<tbody>{}</tbody></table></div>{})",
        html_escape(report.systems_label), rows, unseen);
}

}  // namespace

// Pairs every planned planet with its type word and passes along the planets where the pilot
// already has a colony, so that only centres still to plant are counted. The index is used
// unchecked.
std::vector<std::pair<std::string, int64_t>> command_centers_needed_for_pilot(const PiReport& report,
                                                                            size_t pilot_index) {
    std::vector<std::pair<int64_t, std::string>> entries;
    for (size_t p : planned_planets_of(report, pilot_index))
        entries.emplace_back(report.planets[p].planet_id, report.planets[p].planet_type);
    std::set<int64_t> held;
    for (const PilotColony& c : report.pilots[pilot_index].colonies) held.insert(c.planet_id);
    return domain::command_centers_needed(entries, entries.size(), held);
}

// The map's keys are views into the caller's strings, which outlive the call. For lava, gas, lava
// the result lists 2 lava and then 1 gas.
std::string tally_html(std::span<const std::string> names) {
    std::map<std::string_view, int64_t> counted;
    for (const std::string& n : names) ++counted[n];
    std::vector<std::pair<std::string_view, int64_t>> order(counted.begin(), counted.end());
    // The map gives byte order; a stable sort by count keeps it among equals.
    std::ranges::stable_sort(order, [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::string> items;
    for (const auto& [name, count] : order)
        items.push_back(fmt::format(R"(<span class="nowrap"><b>{}</b> {}</span>)", count, html_escape(name)));
    return items.empty() ? std::string("-") : fmt::format("{}", fmt::join(items, ", "));
}

// Keeps the order of the input and skips zeros alone, so a negative count would be printed. The
// class goes in unescaped and may be empty; names are escaped here.
std::string count_cells_html(std::span<const std::pair<std::string, int64_t>> cells, std::string_view css_class) {
    std::vector<std::string> items;
    for (const auto& [name, count] : cells)
        if (count != 0)
            items.push_back(
                fmt::format(R"(<span class="nowrap"><b class="{}">{}</b> {}</span>)", css_class, count, html_escape(name)));
    return items.empty() ? std::string("-") : fmt::format("{}", fmt::join(items, ", "));
}

// Each text covers one pilot, for example "Name (2 X, 1 Y)". Nothing is escaped, so a caller that
// puts it into HTML has to do that.
std::vector<std::string> unseen_command_centers(std::span<const PiPilot> pilots) {
    std::vector<std::string> out;
    for (const PiPilot& pilot : pilots) {
        if (pilot.command_centers_unplaced.empty()) continue;
        std::vector<std::string> entries;
        for (const auto& [type, count] : pilot.command_centers_unplaced) entries.push_back(fmt::format("{} {}", count, type));
        out.push_back(fmt::format("{} ({})", pilot.name, fmt::join(entries, ", ")));
    }
    return out;
}

std::string render_plan_and_results(const PiReport& report) {
    const double now = page_now();
    auto opened = core::pooled_db(core::db_path());
    // The pointer borrows from opened, which therefore has to stay in scope until the last chart
    // is built. A failed open gives null, and the panel still renders.
    core::DbConn* db = opened ? &**opened : nullptr;

    const auto making_now = read_making_now(db, report);
    std::string rows;
    double plan = 0, made = 0;
    for (size_t k = 0; k < report.pilots.size(); ++k) {
        PilotFigures f = pilot_row(report, k, making_now);
        rows += f.row;
        plan += f.plan;
        made += f.making_now;
    }
    rows += total_row(report, plan, made);

    // The plan's daily total is drawn as a level across the stored daily sums, so the loop over
    // the pilots has to finish first.
    const std::string plan_chart =
        render_price_chart(kPlanChartTitle, read_daily_sums(db), {ChartLevel{"good", "plan", plan}}, {});
    const std::string profit_chart = render_column_chart(kProfitChartTitle, read_profit_points(db, now));
    const std::string system = html_escape(report.systems_label);

    // The placeholders take the escaped system label, the rows, the command-centre block and the
    // two charts, in that order. All but the label are ready markup.
    return fmt::format(
        R"(<section class="panel pi-sec"><details data-pi="plan-and-results"><summary><h2>Plan and results</h2>)"
        R"(<span class="sub">what each character makes a month on the plan, and what they're actually doing</span>)"
        R"(</summary>)"
        "\n"
        R"(<p class="summary">Plan: each pilot's colonies spread over the planets here (one per planet per pilot, )"
        R"(none crowded), the best chain at their command center level. <span class="muted">"Making now" is read )"
        R"(every hour from your real colonies in {}: running extractors and factories, valued the same way (colonies )"
        R"(elsewhere don't count; "idle" means its extractors have stopped). The charts fill in from those readings )"
        R"(and your wallet: PI goods sold by any of your characters after fees, minus customs taxes.</span></p>)"
        "\n"
        R"(<div class="scroll"><table><thead><tr><th>Pilot</th><th class="num">Colonies</th><th title="One per )"
        R"(colony, matching the planet type; what to bring after your hangars is under Command centers below">Command )"
        R"(centers needed</th><th>Planned planets</th><th class="num">Plan ISK/day</th><th class="num">Plan )"
        R"(ISK/month</th><th class="num">Making now/day</th><th class="num">Making now/month</th></tr></thead>)"
        R"(<tbody>{}</tbody></table></div>)"
        "\n{}\n"
        R"(<div class="pi-charts">{}{}</div></details></section>)",
        system, rows, command_centers_block(report), plan_chart, profit_chart);
}

}  // namespace vantrel::app
