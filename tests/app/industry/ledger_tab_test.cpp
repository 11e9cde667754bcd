/*
 * Compares the HTML that render_job_ledger makes from archived jobs, wallet transactions and
 * courier contracts with exact expected text. The fixture fills databases in a temporary home and
 * fixes today's date; build() and trade() add rows, and a scan built in memory, or a null one,
 * supplies names, estimates and couriers. The tests then cut the cards out with kpis() and a table
 * with tbody(). Amounts are chosen so that each rounding, ordering and matching rule leaves a
 * visible trace in the output.
 */
#include "app/industry/ledger_tab.hpp"

#include "app/industry/industry_names.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace json = boost::json;

// kNameless gets no row in type_info, so it stands for a product whose name can't be looked up.
constexpr int64_t kRifter = 587, kBooster = 1001, kDrone = 1003, kSmall = 1004, kLoss = 1005, kFree = 1006,
                  kNameless = 999;

// 2025-12-31T00:00:00Z: couriers from 2025-12-01 on count.
constexpr double kToday = 1'767'139'200;

// Here which counts from zero: 0 is the product table, 1 the courier table. Too few tables give an
// empty string, so a comparison fails instead of reading out of range.
std::string tbody(std::string_view html, size_t which) {
    size_t at = 0;
    for (size_t i = 0; i <= which; ++i) {
        at = html.find("<tbody>", at);
        if (at == std::string::npos) return "";
        // Skips the 7 characters of the tag, which also makes the next round find the following
        // table.
        at += 7;
    }
    return std::string(html.substr(at, html.find("</tbody>", at) - at));
}

// The cards end where the first section starts; adding 6 keeps their closing div. Without that
// marker the result is empty.
std::string kpis(std::string_view html) {
    const size_t end = html.find("</div><section");
    return std::string(html.substr(0, end == std::string::npos ? 0 : end + 6));
}

// profit_class is put directly behind "big", so it must bring its own leading space: " good" gives
// "big good", and an empty one leaves "big".
std::string kpi_block(std::string_view profit_class, std::string_view profit, std::string_view sold,
                      std::string_view cost, std::string_view fees, std::string_view couriers, std::string_view stock) {
    return fmt::format(
        "<div class=\"kpis\"><div class=\"kpi\"><div class=\"big{}\">{}</div><h3 title=\"On the units that "
        "sold\">Profit on sales</h3></div><div class=\"kpi\"><div class=\"big\">{}</div><h3>Sold</h3></div><div "
        "class=\"kpi\"><div class=\"big\">{}</div><h3>Cost of what sold</h3></div><div class=\"kpi\"><div "
        "class=\"big\">{}</div><h3>All job fees paid</h3></div><div class=\"kpi\"><div class=\"big\">{}</div><h3>"
        "Couriers, 30 days</h3></div><div class=\"kpi\"><div class=\"big\">{}</div><h3>Unsold stock at cost</h3>"
        "</div></div>",
        profit_class, profit, sold, cost, fees, couriers, stock);
}

class LedgerTab : public ::testing::Test {
protected:
    // The home comes first because the constructor body and the tests write their databases below
    // it.
    test::TempHome home;
    test::FakePageClock clock{kToday};

    LedgerTab() {
        auto conn = core::open_universe_db(core::universe_db_path());
        EXPECT_TRUE(conn && conn->exec(
                                "INSERT INTO type_info VALUES (587, 'Rifter', 25, 'Frigate', 6, 'Ship', NULL, 1, 1, 1),"
                                " (1001, 'Small <Booster> & Co', 40, 'Booster', 7, 'Module', 1, 1, 5, 1),"
                                " (1003, 'Drone', 100, 'Drone', 18, 'Drone', 1, 1, 5, 1),"
                                " (1004, 'Small Profit', 100, 'Drone', 18, 'Drone', 1, 1, 5, 1),"
                                " (1005, 'Small Loss', 100, 'Drone', 18, 'Drone', 1, 1, 5, 1),"
                                " (1006, 'Free Lunch', 100, 'Drone', 18, 'Drone', 1, 1, 5, 1)"));
        // Taken from the constant so that the file stays marked as current when the schema number
        // changes.
        MUST(core::meta_set(core::universe_db_path(), "schema", std::to_string(core::kUniverseSchemaVersion)));
        MUST(core::meta_set(core::universe_db_path(), "build", "3044337"));
        // Together 5% of each sale: 100 ISK leaves 95 before the cost of the unit.
        MUST(core::setting_set(core::db_path(), "trader_fees", json::object{{"broker_pct", 1}, {"sales_tax_pct", 4}}));
    }
    // Opens its own connection for each statement and closes it on return, so the renderer later
    // reads finished writes through a connection of its own.
    static void exec(const std::string& sql) {
        auto db = MUST(core::open_db(core::db_path()));
        MUST(db.exec(sql));
    }
    // cost is the job fee of the whole batch and material_cost its materials; -1 means that no
    // price is known yet. The defaults describe a delivered manufacturing job, which is what the
    // ledger counts.
    static void build(int64_t id, int64_t product, int64_t units, double cost, double material_cost,
                      std::string_view end, std::string_view status = "delivered", int activity = 1) {
        exec(fmt::format("INSERT INTO industry_jobs VALUES ({}, 90000001, {}, 1, {}, {}, {}, {}, {}, 0, "
                         "'2025-11-01T00:00:00Z', '{}', '{}')",
                         id, activity, product, units, units, cost, material_cost, end, status));
    }
    // Both purchases and sales go through here, told apart by buy. The station is the same for
    // all, the one that the courier test names as Jita.
    static void trade(int64_t id, std::string_view date, int64_t character, int64_t type, int64_t quantity,
                      double price, bool buy) {
        exec(fmt::format("INSERT INTO transactions VALUES ({}, {}, '{}', {}, {}, {}, {}, 60003760, 1)", id, character,
                         date, type, quantity, price, buy ? 1 : 0));
    }
};

TEST_F(LedgerTab, AnEmptyArchiveWithoutAScanShowsEveryCardAndBothEmptyTables) {
    const std::string html = render_job_ledger(nullptr);
    const std::string want =
        kpi_block("", "0", "0", "0", "0", "0", "0") +
        "<section class=\"panel\"><header><h2>By product</h2><span class=\"sub\">first in, first out: each Jita sale "
        "is matched to the batch that made it; units you traded but didn't build don't count</span></header><div "
        "class=\"scroll\"><table class=\"sortable\"><thead><tr><th>Item</th><th class=\"num\">Built</th><th "
        "class=\"num\">Sold</th><th class=\"num\">Cost/unit</th><th class=\"num\">Avg sale</th><th "
        "class=\"num\">Profit</th><th class=\"num\">Margin</th><th class=\"num\">Unsold at cost</th><th class=\"num\" "
        "title=\"Real margin minus the Ideas tab's estimate\">vs estimate</th></tr></thead><tbody><tr><td "
        "colspan=\"9\" class=\"muted\">No finished manufacturing jobs archived yet. Jobs are recorded every 15 minutes "
        "while the app runs; sales come from the wallet archive (Finances).</td></tr></tbody></table></div><p "
        "class=\"muted small body\">A batch's cost is its job fee plus its materials at the materials hub's price "
        "when the job was first seen (minerals from your own ore count at that price too). Courier costs are below, "
        "not in the per-item cost.</p></section><section class=\"panel\"><header><h2>Courier contracts</h2><span "
        "class=\"sub\">yours, with the rate per high-sec jump</span></header><div class=\"scroll\"><table><thead><tr>"
        "<th>Issued</th><th>Route</th><th class=\"num\">m³</th><th class=\"num\">Collateral</th><th "
        "class=\"num\">Reward</th><th class=\"num\">Jumps</th><th class=\"num\">Per jump</th><th>Status</th></tr>"
        "</thead><tbody><tr><td colspan=\"8\" class=\"muted\">Shown after the first scan.</td></tr></tbody></table>"
        "</div></section>";
    EXPECT_EQ(html, want);

    // The market hub setting names the hub without a scan; the scan's sell hub with one.
    MUST(core::setting_set(core::db_path(), "market_hub", json::object{{"station_id", 60008494}}));
    // Without a scan the heading follows the stored setting, so no scan is needed to name the hub.
    EXPECT_NE(render_job_ledger(nullptr).find("each Amarr sale"), std::string::npos);
    IndustryScan scan;
    // The expected name is read back from the hub itself, so the test doesn't depend on which hub
    // stands at this index.
    scan.sell_hub = domain::kTradeHubs[2];
    EXPECT_NE(render_job_ledger(&scan).find(fmt::format("each {} sale", scan.sell_hub.name)), std::string::npos);
    // An empty scan is not the same as none: the courier table now says there are no contracts
    // rather than asking for a first scan.
    EXPECT_EQ(tbody(render_job_ledger(&scan), 1),
              "<tr><td colspan=\"8\" class=\"muted\">No courier contracts from your pilots.</td></tr>");
}

TEST_F(LedgerTab, ProductRowsMatchSalesFirstInFirstOutAndGoByProfit) {
    // Rifter: 10 units at 100 each, then 5 more whose materials have no price yet.
    build(1, kRifter, 10, 100, 900, "2025-12-01T10:00:00Z");
    // A "ready" job counts as finished too, not just a delivered one.
    build(2, kRifter, 5, 50, -1, "2025-12-05T10:00:00Z", "ready");
    build(3, kRifter, 99, 0, 0, "2025-12-05T10:00:00Z", "active");          // not finished
    build(4, kRifter, 99, 0, 0, "2025-12-05T10:00:00Z", "delivered", 3);    // research
    trade(1, "2025-11-30T12:00:00Z", 90000001, kRifter, 3, 150, false);      // before any batch ended
    trade(2, "2025-12-02T12:00:00Z", 90000001, kRifter, 4, 150, false);
    // Another character sells what the first one built; stock is matched across the pilots.
    trade(3, "2025-12-06T12:00:00Z", 90000002, kRifter, 12, 150, false);     // 6 priced units, 5 unpriced, 1 over
    // Drone: bought and resold units are not the builds'.
    build(5, kDrone, 2, 10, 90, "2025-12-01T00:00:00Z");
    // These 3 cover the 3 sold a day later, although the built batch is older. The build stays
    // unsold at its full (10 + 90) = 100.
    trade(4, "2025-12-02T00:00:00Z", 90000001, kDrone, 3, 40, true);
    trade(5, "2025-12-03T00:00:00Z", 90000001, kDrone, 3, 70, false);
    // Profits of 0.004 and -0.006 after the 5% fees on a 100 ISK sale.
    build(6, kSmall, 1, 0, 94.996, "2025-12-01T00:00:00Z");
    // Both small results print as 0, but only the loss gets a class: rounded to cents, 0.004 is
    // 0.00 and -0.006 is -0.01. Their order still follows the unrounded values.
    trade(6, "2025-12-02T00:00:00Z", 90000001, kSmall, 1, 100, false);
    build(7, kLoss, 1, 0, 95.006, "2025-12-01T00:00:00Z");
    trade(7, "2025-12-02T00:00:00Z", 90000001, kLoss, 1, 100, false);
    // Costless batch: no cost per unit, but its sale still shows.
    build(8, kFree, 2, 0, 0, "2025-12-01T00:00:00Z");
    // The sale brings 20 - 1 = 19, a margin of 95%. The cost shows a dash instead of 0, and the
    // unit left over adds nothing to the stock value.
    trade(8, "2025-12-02T00:00:00Z", 90000001, kFree, 1, 20, false);
    build(9, kNameless, 1, 5, 5, "2025-12-01T00:00:00Z");
    build(10, kBooster, 3, 1, 2, "2025-12-01T00:00:00Z");
    trade(9, "2025-12-02T00:00:00Z", 90000001, 4242, 1, 20, false);          // never built

    IndustryScan scan;
    // The last column is the real margin minus this estimate: 387.5 of 2,250 is 17.2%, less 30%
    // gives -12.8%.
    MakeIdea estimate;
    estimate.product_type_id = kRifter;
    estimate.revenue = 1000;
    estimate.material_cost = 700;   // 30%
    // Here the difference is 0.004 - 5 = -4.996, shown as -5.0%. Products without an idea get a
    // dash.
    MakeIdea even;
    even.product_type_id = kSmall;
    even.revenue = 100;
    even.material_cost = 95.0;      // 5%; the real margin is 0.004%
    scan.ideas = {estimate, even};

    const std::string html = render_job_ledger(&scan);
    // An empty profit_class leaves a trailing space inside the class attribute, and the comparison
    // expects it.
    auto row = [](std::string item, std::string built, std::string sold, std::string cost_unit, std::string avg,
                  std::string profit_class, std::string profit, std::string margin, std::string stock,
                  std::string versus) {
        return fmt::format(
            "<tr><td>{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td><td "
            "class=\"num\">{}</td><td class=\"num {}\">{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td><td "
            "class=\"num\">{}</td></tr>",
            item, built, sold, cost_unit, avg, profit_class, profit, margin, stock, versus);
    };
    // Rifter: 10 sold, 6 + 4 at 100 and 5 unpriced at their 150; revenue 2,250, fees 112.5, cost 1,750.
    const std::string want =
        row("Rifter <span class=\"muted small\">cost of 5 not known yet</span>", "15", "15", "117", "150", "good",
            "388", "17.2%", "0", "<span class=\"bad\">-12.8%</span>") +
        row("Free Lunch", "2", "1", "—", "20", "good", "19", "95.0%", "0", "—") +
        row("Small Profit", "1", "1", "95", "100", "", "0", "0.0%", "0", "<span class=\"bad\">-5.0%</span>") +
        row("Unnamed item 999", "1", "0", "—", "—", "", "—", "—", "10", "—") +
        row("Small &lt;Booster&gt; &amp; Co", "3", "0", "—", "—", "", "—", "—", "3", "—") +
        row("Drone", "2", "0", "—", "—", "", "—", "—", "100", "—") +
        row("Small Loss", "1", "1", "95", "100", "bad", "0", "0.0%", "0", "—");
    // Rows without sales count as zero profit, so they stand between +0.004 and -0.006, in the
    // order of their type ids 999, 1001 and 1003. Type 4242 gets no row.
    EXPECT_EQ(tbody(html, 0), want);
    // This sentence is added only when some batch has no material price; the empty ledger ends its
    // note without it.
    EXPECT_NE(html.find("Courier costs are below, not in the per-item cost. A batch whose materials have no price yet "
                        "counts no profit until they do.</p>"),
              std::string::npos);
    // Profit is 387.5 + 19 + 0.004 - 0.006, sold 2,250 + 20 + 100 + 100, cost 1,750 + 94.996 +
    // 95.006. Fees include batches that haven't sold: 100 + 50 + 10 + 5 + 1 = 166. Stock is 100 +
    // 10 + 3.
    EXPECT_EQ(kpis(html), kpi_block(" good", "406", "2.47K", "1.94K", "166", "0", "113"));
}

TEST_F(LedgerTab, CouriersListTheNewestFortyAndCountThirtyDaysOfThreeStatuses) {
    IndustryScan scan;
    // Location 77 is left out on purpose, so it shows as "structure". The other two cover a name
    // cut at its first " - " and one that needs escaping.
    scan.names = {{60003760, "Jita IV - Moon 4 - Caldari Navy Assembly Plant"}, {60008494, "Amarr <VIII>"}};
    CourierContract first{"2025-12-20", "in_progress", 5, 60003760, 60008494, 12345.6, 1e9, 10e6};
    // Exactly 30 days before today, so still counted. Unknown jumps show as "?" and leave no rate
    // per jump.
    CourierContract cutoff{"2025-12-01", "finished", std::nullopt, 60008494, 77, 10, 0, 1e6};
    // One day too old for the card but still listed. Zero jumps are shown as 0, yet give a dash
    // for the rate rather than a division by zero.
    CourierContract before{"2025-11-30", "finished", 0, 77, 60003760, 1, 0, 5e6};
    // Listed with its underscores turned into spaces, but its 7M stays out of the card because of
    // the status.
    CourierContract other{"2025-12-10", "deleted_by_issuer", 2, 77, 77, 1, 0, 7e6};
    // Rows keep the order of the scan: the contract of the 10th comes before those of the 15th.
    // The limit of 40 therefore cuts by position, not by date.
    scan.couriers = {first, cutoff, before, other};
    for (int i = 0; i < 36; ++i) scan.couriers.push_back({"2025-12-15", "outstanding", 1, 77, 77, 1, 0, 100});
    // The reward is far above the others, so counting it would turn 11.00M into about 511M.
    scan.couriers.push_back({"2025-12-15", "outstanding", 1, 77, 77, 1, 0, 5e8});   // the 41st

    const std::string html = render_job_ledger(&scan);
    const std::string body = tbody(html, 1);
    const std::string filler =
        "<tr><td>2025-12-15</td><td>structure → structure</td><td class=\"num\">1</td><td class=\"num\">0</td><td "
        "class=\"num\">100</td><td class=\"num\">1</td><td class=\"num\">100</td><td class=\"muted\">outstanding</td></tr>";
    std::string want =
        "<tr><td>2025-12-20</td><td>Jita IV → Amarr &lt;VIII&gt;</td><td class=\"num\">12,346</td><td "
        "class=\"num\">1.00B</td><td class=\"num\">10.00M</td><td class=\"num\">5</td><td class=\"num\">2.00M</td><td "
        "class=\"muted\">in progress</td></tr>"
        "<tr><td>2025-12-01</td><td>Amarr &lt;VIII&gt; → structure</td><td class=\"num\">10</td><td "
        "class=\"num\">0</td><td class=\"num\">1.00M</td><td class=\"num\">?</td><td class=\"num\">—</td><td "
        "class=\"muted\">finished</td></tr>"
        "<tr><td>2025-11-30</td><td>structure → Jita IV</td><td class=\"num\">1</td><td class=\"num\">0</td><td "
        "class=\"num\">5.00M</td><td class=\"num\">0</td><td class=\"num\">—</td><td class=\"muted\">finished</td></tr>"
        "<tr><td>2025-12-10</td><td>structure → structure</td><td class=\"num\">1</td><td class=\"num\">0</td><td "
        "class=\"num\">7.00M</td><td class=\"num\">2</td><td class=\"num\">3.50M</td><td class=\"muted\">deleted by "
        "issuer</td></tr>";
    for (int i = 0; i < 36; ++i) want += filler;
    EXPECT_EQ(body, want);
    // 10M + 1M + 36 × 100: the 41st, the day before the cut-off and the deleted one don't count.
    EXPECT_NE(kpis(html).find("<div class=\"big\">11.00M</div><h3>Couriers, 30 days</h3>"), std::string::npos)
        << kpis(html);
}

TEST_F(LedgerTab, ADatabaseThatCantBeOpenedIsAllTheTabSays) {
    // Deleting the file alone could let a new one be created on opening. A directory in its place
    // can't be opened as a database, and the file must be gone before the directory can take its
    // name.
    std::filesystem::remove(core::db_path());
    std::filesystem::create_directories(core::db_path());
    EXPECT_EQ(render_job_ledger(nullptr), "<p>Couldn't open the database.</p>");
}

TEST_F(LedgerTab, ShortPlaceNamesAndTypeNames) {
    IndustryScan scan;
    scan.names = {{1, "Jita IV - Moon 4 - Caldari Navy Assembly Plant"}, {2, "Perimeter"}, {3, " - odd"}};
    struct Case { int64_t id; std::string want; };
    // The name ends before the first " - ", stays whole without one, and is empty when it starts
    // with one. An unknown id gives "structure".
    for (const Case& c : {Case{1, "Jita IV"}, Case{2, "Perimeter"}, Case{3, ""}, Case{4, "structure"}})
        EXPECT_EQ(short_location_name(scan, c.id), c.want) << c.id;

    const std::vector<int64_t> ids = {kRifter, kNameless, kDrone};
    // An id without a row is left out of the map, so callers have to supply a fallback name
    // themselves.
    EXPECT_EQ(type_names(ids), (std::map<int64_t, std::string>{{kRifter, "Rifter"}, {kDrone, "Drone"}}));
    // With the universe database gone, the lookup is expected to return an empty map rather than
    // fail.
    std::filesystem::remove(core::universe_db_path());
    EXPECT_TRUE(type_names(ids).empty());
}

}  // namespace
}  // namespace vantrel::app
