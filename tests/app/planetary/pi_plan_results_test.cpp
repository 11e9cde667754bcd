/*
 * Renders the planetary plan and results panel against a temporary home and a fixed clock, then
 * compares the HTML with expected rows, charts and one golden file. ikao_report supplies the plan,
 * while small SQL builders supply the daily readings, sales and taxes that the panel reads from
 * the user database; universe.db tells it which sold types are planetary. Rows are cut out of the
 * page by their first cell, and expected charts are built with the same renderers the page uses,
 * so those tests check the figures rather than the drawing. The PiPlanResultsParts tests call the
 * counting and wording helpers directly, without a database.
 */
#include "app/planetary/pi_plan_results.hpp"

#include "app/pagekit/charts.hpp"
#include "app/pagekit/format.hpp"
#include "core/db/db.hpp"
#include "core/db/sqlite.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/support/chart_markup.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/pi_report_fixture.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/golden_text.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;

// 2023-11-14 22:13:20 UTC: late in the day, so "n days back" and the calendar
// date of it differ if the day number is taken the wrong way.
constexpr double kNow = 1'700'000'000;
constexpr int64_t kAnn = 91, kBo = 92, kDee = 93;
constexpr int64_t kBacteria = 2393, kWater = 3645, kTritanium = 34;
// Ann's two colonies and Bo's colony and chain, after export and customs taxes.
constexpr double kPlan = 950'000 + 760'000 + 480'000 + 4'400'000;
// 2% broker fee and 3% sales tax.
constexpr double kKeep = 0.95;

constexpr std::string_view kPlanTitle = "What your colonies are set to make, ISK a day";
constexpr std::string_view kProfitTitle = "PI profit by day: market sales after fees, minus customs tax";

// Steps back in whole days from kNow, so the time of day stays 22:13:20 and only the date changes.
std::string day(int back) { return format_unix_date(kNow - back * 86'400.0); }

PiPlanet planet(std::string name, std::string type, int64_t id) {
    return PiPlanet{.name = std::move(name), .planet_type = std::move(type), .planet_id = id};
}


// Ikao: Ann holds Ikao I already and plans it and Ikao III; Bo (assets not
// readable) runs a factory on Ikao IV fed from V and II and a colony on VI;
// Dee has no planetary skills. Ann keeps an Ice command centre she doesn't need.
PiReport ikao_report() {
    PiReport r;
    r.systems_label = "Ikao & Oursulaert";
    r.planets = {planet("Ikao I", "Barren", 4001), planet("Ikao II", "Gas", 4002),
                 planet("Ikao III", "Barren", 4003), planet("Ikao IV", "Lava", 4004),
                 planet("Ikao V", "Temperate", 4005), planet("Ikao VI", "Gas", 4006)};
    PiPilot ann{.name = "Ann", .character_id = kAnn};
    ann.colonies = {PilotColony{.planet_id = 4001, .planet_type = "Barren"}};
    ann.command_centers_here = {{"Barren", 1}, {"Ice", 2}};
    ann.command_centers_in_space = {{"Gas", 1}};
    ann.assets_read = true;
    PiPilot bo{.name = "Bo & 'Cy'", .character_id = kBo};
    bo.command_centers_here = {{"Lava", 1}};
    // Unplaced centres are held somewhere that can't be tied to this system. They are reported in
    // a sentence of their own and don't reduce what Bo still lacks.
    bo.command_centers_unplaced = {{"Temperate", 1}, {"Lava", 2}};
    PiPilot dee{.name = "Dee", .character_id = kDee};
    dee.assets_read = true;
    r.pilots = {ann, bo, dee};
    // The first two numbers are positions in r.pilots and r.planets, so reordering either list
    // moves the colonies. The last two are the value and its tax: 1,000,000 - 50,000 gives the
    // 950,000 that kPlan starts with.
    r.planned_colonies = {test::valued_colony(0, 0, "Toxic Metals", 1'000'000, 50'000),
                          test::valued_colony(0, 2, "Reactive Metals", 800'000, 40'000),
                          test::valued_colony(1, 5, "Oxidizing Compound", 500'000, 20'000)};
    // These too are positions: 3 is Ikao IV, 4 is Ikao V and 1 is Ikao II. The feeders follow in
    // the same order as the extraction planets, Temperate for V and Gas for II.
    PlannedChain chain{.pilot_index = 1, .factory_planet = 3, .extraction_planets = {4, 1}};
    chain.value.name = "Robotics & Co";
    chain.value.plan.feeders = {domain::FeederOption{.planet_type = "Temperate"},
                                domain::FeederOption{.planet_type = "Gas"}};
    // All three taxes come off the revenue: 5,000,000 - 100,000 - 200,000 - 300,000 = 4,400,000,
    // the last term of kPlan. A change here has to be made there as well.
    chain.value.revenue = 5'000'000;
    chain.value.feeder_tax = 100'000;
    chain.value.import_tax = 200'000;
    chain.value.product_tax = 300'000;
    r.planned_chains = {chain};
    return r;
}

void run_sql(const fs::path& file, std::string_view sql) {
    // The user database goes through core::open_db, and the inserts in these tests take its
    // pi_daily, transactions and journal tables for granted. Any other file is opened plainly and
    // starts with no tables, which is why write_universe creates its own.
    auto db = file == core::db_path() ? core::open_db(file) : core::DbConn::open(file);
    // A failed ASSERT returns from this helper only; the calling test is marked as failed but
    // carries on.
    ASSERT_TRUE(db) << db.error().text;
    auto done = db->exec(sql);
    ASSERT_TRUE(done) << done.error().text << "\n" << sql;
}

void user_sql(std::string_view sql) { run_sql(core::db_path(), sql); }

void write_universe() {
    // SQLite creates a missing database file but not the directory it sits in.
    fs::create_directories(core::universe_db_path().parent_path());
    // Bacteria and Water are Planetary Commodities and Tritanium is a Material. That difference
    // lets the profit tests tell a sale that counts from one that doesn't.
    run_sql(core::universe_db_path(),
            fmt::format("CREATE TABLE type_info (id INTEGER PRIMARY KEY, name TEXT NOT NULL, group_id INTEGER NOT "
                        "NULL, group_name TEXT NOT NULL, category_id INTEGER NOT NULL, category_name TEXT NOT NULL, "
                        "meta_group INTEGER, portion INTEGER NOT NULL, volume REAL NOT NULL, market INTEGER NOT NULL);"
                        "INSERT INTO type_info VALUES ({}, 'Bacteria', 1042, 'Basic Commodities', 43, 'Planetary "
                        "Commodities', NULL, 1, 0.38, 1), ({}, 'Water', 1042, 'Basic Commodities', 43, 'Planetary "
                        "Commodities', NULL, 1, 0.38, 1), ({}, 'Tritanium', 18, 'Mineral', 4, 'Material', NULL, 1, "
                        "0.01, 1);",
                        kBacteria, kWater, kTritanium));
}

// The statements below are run together: each opening of the user database costs its keying.
std::string pi_daily(std::string_view date, int64_t pilot, int64_t planet, double units, double value) {
    return fmt::format("INSERT INTO pi_daily (date, character_id, planet_id, product_id, units, value) VALUES "
                       "('{}', {}, {}, {}, {}, {});",
                       date, pilot, planet, kBacteria, units, value);
}

std::string sale(std::string_view date, int64_t type, int64_t quantity, double price, bool buy = false) {
    // The counter runs on across calls and tests, so no two sales share a transaction id however
    // many are joined into one batch. journal keeps a counter of its own in the same way.
    static int64_t next_id = 1;
    return fmt::format("INSERT INTO transactions (transaction_id, character_id, date, type_id, quantity, unit_price, "
                       "is_buy) VALUES ({}, {}, '{}', {}, {}, {}, {});",
                       next_id++, kAnn, date, type, quantity, price, buy ? 1 : 0);
}

std::string journal(std::string_view date, std::string_view ref_type, double amount) {
    static int64_t next_id = 1;
    // Journal rows belong to Bo while sales belong to Ann, so the expected profit figures hold
    // only if the chart adds up all pilots together.
    return fmt::format("INSERT INTO journal (id, character_id, date, ref_type, amount) VALUES ({}, {}, '{}', '{}', {});",
                       next_id++, kBo, date, ref_type, amount);
}

// 90 days of readings: Ann's Ikao I every day, Bo's Ikao II until yesterday and
// another system's planet today; a sale of Bacteria every tenth day, export tax
// every fifteenth; a Tritanium sale, a Bacteria buy and a bounty that count nothing.
void write_ninety_days() {
    // One transaction spares the 200 inserts from being committed one at a time.
    std::string sql = "BEGIN;";
    for (int back = 89; back >= 0; --back) {
        // Ann's value climbs by 1,000 a day, from 500,000 on the oldest day to 589,000 today, so a
        // shifted or reversed chart would not match the golden file.
        sql += pi_daily(day(back), kAnn, 4001, 10, 500'000 + 1'000.0 * (89 - back));
        if (back > 0) sql += pi_daily(day(back), kBo, 4002, 4, 200'000);
        if (back % 10 == 0) sql += sale(day(back) + "T10:00:00Z", kBacteria, 100, 2'000);
        if (back % 15 == 0) sql += journal(day(back) + "T11:00:00Z", "planetary_export_tax", -30'000);
    }
    // Ikao III has a value but no units, which makes it an idle colony whose 150,000 still counts.
    // Planet 9999 is not in the report, so Bo's 900,000 must stay out and the Ikao sum for today
    // is 589,000 + 150,000 = 739,000.
    sql += pi_daily(day(0), kAnn, 4003, 0, 150'000) + pi_daily(day(0), kBo, 9999, 8, 900'000);
    sql += sale(day(3) + "T09:00:00Z", kTritanium, 1'000, 5) + sale(day(3) + "T09:30:00Z", kBacteria, 50, 1'800, true);
    sql += journal(day(4) + "T08:00:00Z", "planetary_import_tax", -12'000) +
           journal(day(4) + "T09:00:00Z", "bounty_prizes", 1'000'000);
    user_sql(sql + "COMMIT;");
}

void check_golden(const std::string& got, std::string_view name) {
    test::check_golden(got, fmt::format("app/planetary/golden/{}.html", name));
}

// The n-th (from 0) table row that starts with this first cell, "" when none.
std::string row_of(const std::string& html, std::string_view first_cell, int nth = 0) {
    size_t at = 0;
    for (int i = 0;; ++i) {
        at = html.find(first_cell, at);
        if (at == std::string::npos) return {};
        if (i == nth) break;
        at += first_cell.size();
    }
    const size_t start = html.rfind("<tr", at);
    return html.substr(start, html.find("</tr>", at) + 5 - start);
}

std::string pilot_row(const std::string& html, std::string_view name, int nth = 0) {
    // The name is escaped as it is on the page; a search for the raw "Bo & 'Cy'" would find
    // nothing.
    return row_of(html, fmt::format("<td><b>{}</b></td>", html_escape(name)), nth);
}

// The last two cells of a plan row: making now a day and a month.
std::string making_now_cells(const std::string& row) {
    // Collects the inner HTML of each cell, skipping to the end of the opening tag because many
    // cells carry a class. Markup inside a cell is kept, so the idle note and the bold totals are
    // compared too. A missing row arrives as "" and gives "" back.
    std::vector<std::string> cells;
    for (size_t at = row.find("<td"); at != std::string::npos; at = row.find("<td", at + 1)) {
        const size_t open = row.find('>', at) + 1;
        cells.push_back(row.substr(open, row.find("</td>", open) - open));
    }
    if (cells.size() < 2) return {};
    return cells[cells.size() - 2] + " | " + cells.back();
}

std::string plan_chart(std::vector<ChartPoint> points) {
    // The level line is fixed at kPlan, so this matches only pages rendered from an unchanged
    // ikao_report.
    return render_price_chart(kPlanTitle, points, {ChartLevel{"good", "plan", kPlan}}, {});
}

// The profit chart's 90 days with these figures and 0 elsewhere.
std::string profit_chart(const std::map<int, double>& by_days_back) {
    std::vector<ChartPoint> points;
    // Runs from the oldest day to today and gives quiet days a 0 instead of leaving them out, so
    // the result has 90 points whatever the map holds.
    for (int back = 89; back >= 0; --back) {
        auto found = by_days_back.find(back);
        points.push_back({day(back), found == by_days_back.end() ? 0 : found->second});
    }
    return render_column_chart(kProfitTitle, points);
}

bool holds(const std::string& html, std::string_view part) { return html.find(part) != std::string::npos; }

// Gives each test its own home and a clock stopped at kNow. Both members are constructed before
// SetUp runs, so the files written there land in the temporary home. The fee setting of 2 and 3
// percent is where kKeep comes from: 1 - 0.05 = 0.95.
class PiPlanResults : public ::testing::Test {
protected:
    void SetUp() override {
        write_universe();
        test::put_raw_setting("trader_fees", R"({"broker_pct":2,"sales_tax_pct":3})");
    }
    test::TempHome home;
    test::FakePageClock clock{kNow};
};

TEST_F(PiPlanResults, PanelOverNinetyDaysOfReadings) {
    write_ninety_days();
    check_golden(render_plan_and_results(ikao_report()), "pi_plan_results");
}

// The latest day is taken over all rows first, and only then are the planets narrowed to this
// system. In the second case Dee's reading on 9999 makes today the latest day, so Ann's 400,000
// from yesterday is not used and she shows "-". The month figure is the day times 30.
TEST_F(PiPlanResults, MakingNowReadsTheLatestDayOnThisSystemsPlanets) {
    struct Case {
        std::string name;
        std::string rows;
        std::string ann;     // Ann's making-now cells
        std::string total;   // the Total row's
    };
    // Idle means no units or fewer: 0 and -1 count, 5 doesn't, yet all three values add up to
    // 600,000. In the last case Ann's sum is -500,000 + 200,000 = -300,000 and shows as 0. It is
    // raised to 0 before the total is made, which is therefore Bo's full 1,000,000 and not
    // 700,000.
    const Case cases[] = {
        {"latest rows all elsewhere",
         pi_daily(day(1), kAnn, 4001, 10, 400'000) +
             pi_daily(day(0), kAnn, 9999, 10, 700'000) +
             pi_daily(day(0), kBo, 4002, 10, 100'000),
         "- | -", "<b>100.00K</b> | <b>3.00M</b>"},
        {"the latest day is another system's",
         pi_daily(day(1), kAnn, 4001, 10, 400'000) +
             pi_daily(day(0), kDee, 9999, 10, 700'000),
         "- | -", "<b>0</b> | <b>0</b>"},
        {"two idle rows",
         pi_daily(day(0), kAnn, 4001, 0, 300'000) +
             pi_daily(day(0), kAnn, 4003, -1, 200'000) +
             pi_daily(day(0), kAnn, 4002, 5, 100'000),
         R"(600.00K <span class="warnc small">2 idle</span> | 18.00M)", "<b>600.00K</b> | <b>18.00M</b>"},
        {"a negative value sum",
         pi_daily(day(0), kAnn, 4001, 3, -500'000) +
             pi_daily(day(0), kAnn, 4003, 3, 200'000) +
             pi_daily(day(0), kBo, 4004, 3, 1'000'000),
         "0 | 0", "<b>1.00M</b> | <b>30.00M</b>"},
    };
    for (const auto& c : cases) {
        // The cases share one home, so rows left by the previous case would change the latest day
        // and the sums.
        user_sql("DELETE FROM pi_daily");
        user_sql(c.rows);
        const std::string html = render_plan_and_results(ikao_report());
        EXPECT_EQ(making_now_cells(pilot_row(html, "Ann")), c.ann) << c.name;
        EXPECT_EQ(making_now_cells(row_of(html, "<td><b>Total</b></td>")), c.total) << c.name;
    }
}

TEST_F(PiPlanResults, PlanRowsAndTotal) {
    const std::string html = render_plan_and_results(ikao_report());
    EXPECT_EQ(pilot_row(html, "Dee"),
              R"(<tr><td><b>Dee</b></td><td class="num">0</td><td>-</td><td class="small"><span class="muted">no PI )"
              R"(skills</span></td><td class="num">-</td><td class="num"><b class="good">-</b></td><td )"
              R"(class="num">-</td><td class="num">-</td></tr>)");
    // Bo's chain takes three planets, Ikao IV, V and II, and his colony on VI makes four. His day
    // is 4,400,000 + 480,000 = 4.88M and his month 30 times that, 146.40M. No readings were
    // written, so making now shows "-" for a pilot but 0 in the total.
    EXPECT_EQ(pilot_row(html, "Bo & 'Cy'"),
              R"(<tr><td><b>Bo &amp; &#39;Cy&#39;</b></td><td class="num">4</td><td><span class="nowrap"><b>2</b> )"
              R"(Gas</span>, <span class="nowrap"><b>1</b> Lava</span>, <span class="nowrap"><b>1</b> )"
              R"(Temperate</span></td><td class="small"><span>factory Ikao IV <span )"
              R"(class="muted">Robotics &amp; Co</span>&nbsp;·</span> <span>extraction Ikao V,</span> )"
              R"(<span>Ikao II&nbsp;·</span> <span>Ikao VI <span class="muted">Oxidizing )"
              R"(Compound</span></span></td><td class="num">4.88M</td><td class="num"><b )"
              R"(class="good">146.40M</b></td><td class="num">-</td><td class="num">-</td></tr>)");
    EXPECT_EQ(row_of(html, "<td><b>Total</b></td>"),
              R"(<tr class="total"><td><b>Total</b></td><td class="num">6</td><td><span class="nowrap"><b>2</b> )"
              R"(Barren</span>, <span class="nowrap"><b>2</b> Gas</span>, <span class="nowrap"><b>1</b> Lava</span>, )"
              R"(<span class="nowrap"><b>1</b> Temperate</span></td><td></td><td class="num"><b>6.59M</b></td><td )"
              R"(class="num"><b class="good">197.70M</b></td><td class="num"><b>0</b></td><td )"
              R"(class="num"><b>0</b></td></tr>)");

    PiReport zero = ikao_report();
    zero.planned_colonies.clear();
    zero.planned_chains.clear();
    // Value and tax cancel out at 50,000 each. This separates a plan worth exactly 0 from no plan:
    // the total prints 0 where the pilot's own row prints "-".
    zero.planned_colonies = {test::valued_colony(0, 0, "Toxic Metals", 50'000, 50'000)};
    const std::string nothing = render_plan_and_results(zero);
    EXPECT_EQ(row_of(nothing, "<td><b>Total</b></td>"),
              R"(<tr class="total"><td><b>Total</b></td><td class="num">1</td><td><span class="nowrap"><b>1</b> )"
              R"(Barren</span></td><td></td><td class="num"><b>0</b></td><td class="num"><b )"
              R"(class="good">0</b></td><td class="num"><b>0</b></td><td class="num"><b>0</b></td></tr>)")
        << "a plan of exactly 0 shows 0 in the total";
    EXPECT_TRUE(holds(pilot_row(nothing, "Ann"),
                      R"(<td class="num">-</td><td class="num"><b class="good">-</b></td>)"))
        << pilot_row(nothing, "Ann");
}

TEST_F(PiPlanResults, CommandCenterRows) {
    const PiReport r = ikao_report();
    const std::string html = render_plan_and_results(r);
    struct Case {
        std::string name;
        std::string got;
        std::string want;
    };
    // Reading across, the cells are needs, held here, held in space, missing and spare. Bo's
    // holdings are hidden as unreadable, yet his Lava centre still covers that need, so only 2 Gas
    // and 1 Temperate are missing. For all pilots together Ann's Gas centre in space goes towards
    // Bo's two, which leaves 1 Gas missing and only the 2 Ice spare. Types still short are listed
    // ahead of covered ones in the needs cell.
    const Case cases[] = {
        {"a held type not needed gets its own row and shows as spare", pilot_row(html, "Ann", 1),
         R"(<tr><td><b>Ann</b></td><td><span class="nowrap"><b class="">1</b> Barren</span></td><td><span )"
         R"(class="nowrap"><b class="">1</b> Barren</span>, <span class="nowrap"><b class="">2</b> )"
         R"(Ice</span></td><td><span class="nowrap"><b class="">1</b> Gas</span></td><td>-</td><td )"
         R"(class="muted"><span class="nowrap"><b class="">1</b> Gas</span>, <span class="nowrap"><b )"
         R"(class="">2</b> Ice</span></td></tr>)"},
        {"assets not readable", pilot_row(html, "Bo & 'Cy'", 1),
         R"(<tr><td><b>Bo &amp; &#39;Cy&#39;</b></td><td><span class="nowrap"><b class="">2</b> Gas</span>, )"
         R"(<span class="nowrap"><b class="">1</b> Temperate</span>, <span class="nowrap"><b class="">1</b> )"
         R"(Lava</span></td><td><span class="muted">assets not readable</span></td><td><span )"
         R"(class="muted">assets not readable</span></td><td><span class="nowrap"><b class="warnc">2</b> )"
         R"(Gas</span>, <span class="nowrap"><b class="warnc">1</b> Temperate</span></td><td )"
         R"(class="muted">-</td></tr>)"},
        {"all pilots from the summed maps", row_of(html, "<td><b>All pilots</b>"),
         R"(<tr class="total"><td><b>All pilots</b> <span class="muted small">after )"
         R"(hand-overs</span></td><td><span class="nowrap"><b class="">2</b> Gas</span>, <span )"
         R"(class="nowrap"><b class="">1</b> Temperate</span>, <span class="nowrap"><b class="">1</b> )"
         R"(Barren</span>, <span class="nowrap"><b class="">1</b> Lava</span></td><td><span class="nowrap"><b )"
         R"(class="">1</b> Barren</span>, <span class="nowrap"><b class="">2</b> Ice</span>, <span )"
         R"(class="nowrap"><b class="">1</b> Lava</span></td><td><span class="nowrap"><b class="">1</b> )"
         R"(Gas</span></td><td><span class="nowrap"><b class="warnc">1</b> Gas</span>, <span class="nowrap"><b )"
         R"(class="warnc">1</b> Temperate</span></td><td class="muted"><span class="nowrap"><b class="">2</b> )"
         R"(Ice</span></td></tr>)"},
        {"a pilot with no need and nothing held has no row", pilot_row(html, "Dee", 1), ""},
        {"unseen places, escaped once",
         test::text_between(html, R"(<p class="summary warnc">Command centers)", "</p>"),
         R"( in a place the app can't see (a structure ESI won't show this pilot), not counted above: Bo &amp; )"
         R"(&#39;Cy&#39; (2 Lava, 1 Temperate).)"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST_F(PiPlanResults, NoCommandCenterBlockWithoutNeedsOrHoldings) {
    PiReport r = ikao_report();
    r.planned_colonies.clear();
    r.planned_chains.clear();
    for (PiPilot& p : r.pilots) {
        p.command_centers_here.clear();
        p.command_centers_in_space.clear();
    }
    // Bo's unplaced centres are left in on purpose. If the fixture lost them, the check for "can't
    // see" would pass without proving that they alone don't bring the block out.
    ASSERT_FALSE(r.pilots[1].command_centers_unplaced.empty());
    const std::string html = render_plan_and_results(r);
    EXPECT_FALSE(holds(html, "Command centers</h3>"));
    EXPECT_FALSE(holds(html, "<th>Plan needs</th>"));
    EXPECT_FALSE(holds(html, "can't see"));
}

TEST(PiPlanResultsParts, CommandCentersNeededForAPilot) {
    PiReport r = ikao_report();
    struct Case {
        std::string name;
        size_t pilot;
        std::vector<std::pair<std::string, int64_t>> want;
    };
    // Only planets already held are left out; centres in stock are not subtracted. Ann has a
    // Barren centre and still needs 1 for Ikao III. Bo's planets II and VI make Gas 2, and the tie
    // between Lava and Temperate is settled by name.
    const Case cases[] = {
        {"the planet already held is left out", 0, {{"Barren", 1}}},
        {"chain planets and colonies, most first then by word", 1, {{"Gas", 2}, {"Lava", 1}, {"Temperate", 1}}},
        {"nothing planned", 2, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(command_centers_needed_for_pilot(r, c.pilot), c.want) << c.name;
}

TEST(PiPlanResultsParts, Tally) {
    struct Case {
        std::vector<std::string> names;
        std::string want;
    };
    // Names are counted exactly as written, so "gas" and "Gas" stay apart. Larger counts come
    // first and ties go by character order, which puts capitals before small letters: Barren, Gas,
    // gas.
    const Case cases[] = {
        {{}, "-"},
        {{"Gas"}, R"(<span class="nowrap"><b>1</b> Gas</span>)"},
        {{"gas", "Lava", "Gas", "Lava", "Barren"},
         R"(<span class="nowrap"><b>2</b> Lava</span>, <span class="nowrap"><b>1</b> Barren</span>, )"
         R"(<span class="nowrap"><b>1</b> Gas</span>, <span class="nowrap"><b>1</b> gas</span>)"},
        {{"A<B", "A<B"}, R"(<span class="nowrap"><b>2</b> A&lt;B</span>)"},
    };
    for (const auto& c : cases) EXPECT_EQ(tally_html(c.names), c.want) << fmt::format("{}", fmt::join(c.names, ","));
}

TEST(PiPlanResultsParts, CountCells) {
    struct Case {
        std::vector<std::pair<std::string, int64_t>> cells;
        std::string css_class;
        std::string want;
    };
    // Zero entries are dropped, and a list with nothing left shows "-" just like an empty one. The
    // class attribute is written even when it is empty, and that form is what the command centre
    // rows expect.
    const Case cases[] = {
        {{}, "", "-"},
        {{{"Gas", 0}, {"Lava", 0}}, "warnc", "-"},
        {{{"Gas", 0}, {"Lava", 3}, {"Ice & Snow", 1}}, "warnc",
         R"(<span class="nowrap"><b class="warnc">3</b> Lava</span>, <span class="nowrap"><b )"
         R"(class="warnc">1</b> Ice &amp; Snow</span>)"},
        {{{"Barren", 2}}, "", R"(<span class="nowrap"><b class="">2</b> Barren</span>)"},
    };
    for (const auto& c : cases) EXPECT_EQ(count_cells_html(c.cells, c.css_class), c.want) << c.want;
}

TEST(PiPlanResultsParts, UnseenCommandCenters) {
    PiPilot ann{.name = "Ann"}, bo{.name = "Bo <B>"}, cy{.name = "Cy"};
    bo.command_centers_unplaced = {{"Temperate", 1}, {"Lava", 2}, {"Barren", 3}};
    cy.command_centers_unplaced = {{"Ice", 1}};
    const std::vector<PiPilot> pilots{ann, bo, cy};
    // A pilot with nothing unplaced is skipped, and each list runs from the largest count down.
    // The name comes back unescaped, so whoever puts it on a page has to escape it, once.
    EXPECT_EQ(unseen_command_centers(pilots),
              (std::vector<std::string>{"Bo <B> (3 Barren, 2 Lava, 1 Temperate)", "Cy (1 Ice)"}));
    EXPECT_TRUE(unseen_command_centers(std::span<const PiPilot>(pilots).first(1)).empty());
}

// The window is 90 calendar days, today included. A sale at midnight on day 89 is in, and one a
// second earlier is out.
TEST_F(PiPlanResults, ProfitChartTakesEightyNineDaysBackToToday) {
    user_sql(
        // Summed under the since-date but not drawn, then one before the window.
        sale(day(90) + "T23:59:59Z", kBacteria, 10, 1'000) + sale(day(91) + "T12:00:00Z", kBacteria, 10, 1'000) +
        sale(day(89) + "T00:00:00Z", kBacteria, 10, 2'000) +
        sale(day(89) + "T01:00:00Z", kTritanium, 10, 9'000) +
        sale(day(0) + "T05:00:00Z", kWater, 4, 1'000) +
        sale(day(0) + "T06:00:00Z", kWater, 4, 1'000, true) +
        journal(day(89) + "T02:00:00Z", "planetary_import_tax", -1'000) +
        journal(day(2) + "T02:00:00Z", "planetary_export_tax", -500) +
        journal(day(2) + "T03:00:00Z", "planetary_export_tax", -700));
    const std::string html = render_plan_and_results(ikao_report());
    // Day 89 is 20,000 * 0.95 - 1,000 = 18,000, with the Tritanium sale ignored. Day 2 adds its
    // two export taxes to -1,200. Today keeps 4,000 * 0.95 = 3,800, because the Water bought that
    // day is not taken off.
    const std::string want = profit_chart({{89, 20'000 * kKeep - 1'000}, {2, -1'200}, {0, 4'000 * kKeep}});
    EXPECT_TRUE(holds(html, want)) << html;
    EXPECT_EQ(day(89), "2023-08-17");
    EXPECT_EQ(day(0), "2023-11-14");
}

TEST_F(PiPlanResults, FailuresLeaveTheirFiguresOut) {
    struct Case {
        std::string name;
        std::function<void()> setup;
        std::string ann;
        std::string plan;
        std::string profit;
    };
    const std::vector<ChartPoint> sums{{day(1), 400'000}, {day(0), 300'000}};
    // Each case takes away one source and expects only the figures built on it to go. Without
    // universe.db or the sales table no sale is counted, so yesterday's 2,000 * 0.95 - 300 = 1,600
    // drops to the tax alone, -300. When the whole user database is unreadable the profit chart
    // has no points at all, not 90 zeros. The plan line stays throughout, since it comes from the
    // report.
    const Case cases[] = {
        {"everything there", [] {}, "300.00K | 9.00M", plan_chart(sums), profit_chart({{1, 2'000 * kKeep - 300}})},
        {"no pi_daily table", [] { user_sql("DROP TABLE pi_daily"); }, "- | -", plan_chart({}),
         profit_chart({{1, 2'000 * kKeep - 300}})},
        {"no universe.db", [] { fs::remove(core::universe_db_path()); }, "300.00K | 9.00M", plan_chart(sums),
         profit_chart({{1, -300}})},
        {"no sales table", [] { user_sql("DROP TABLE transactions"); }, "300.00K | 9.00M", plan_chart(sums),
         profit_chart({{1, -300}})},
        {"a user database that can't be opened",
         [] { test::write_file(core::db_path(), std::string(8192, 'x')); }, "- | -", plan_chart({}),
         render_column_chart(kProfitTitle, {})},
    };
    for (const auto& c : cases) {
        // The setups delete tables and files, so each case gets a new home. The universe and fees
        // that SetUp wrote are in the earlier one and have to be written again.
        test::TempHome fresh;
        write_universe();
        test::put_raw_setting("trader_fees", R"({"broker_pct":2,"sales_tax_pct":3})");
        user_sql(pi_daily(day(1), kAnn, 4001, 10, 400'000) + pi_daily(day(0), kAnn, 4001, 10, 300'000) +
                 sale(day(1) + "T10:00:00Z", kBacteria, 1, 2'000) +
                 journal(day(1) + "T10:00:00Z", "planetary_export_tax", -300));
        // Damage is done after the rows are in and before the page is rendered; any earlier, and
        // the inserts themselves would fail.
        c.setup();
        const std::string html = render_plan_and_results(ikao_report());
        EXPECT_TRUE(html.starts_with(R"(<section class="panel pi-sec"><details data-pi="plan-and-results">)")) << c.name;
        // Anchoring at the end of the page checks that both charts are there, plan before profit,
        // with nothing but the closing tags after them.
        EXPECT_TRUE(html.ends_with(c.plan + c.profit + "</div></details></section>")) << c.name << "\n" << html;
        EXPECT_EQ(making_now_cells(pilot_row(html, "Ann")), c.ann) << c.name;
    }
}

}  // namespace
}  // namespace vantrel::app
