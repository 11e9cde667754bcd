/*
 * Runs the loyalty-point scan against two HTTP fakes, one answering as ESI and one as Fuzzwork,
 * with pilots, settings and static data kept in a test environment. A test saves its pilots, sets
 * the replies, then either calls build_lp_snapshot directly or starts the background worker and
 * reads the rendered tabs. Prices and LP state outlive a single test, so the fixture resets them
 * before and after. Where a worker runs, its threads must be joined before the finished page is
 * checked and before the fixture's members are destroyed.
 */
#include "app/lp/lp_scan.hpp"

#include "app/lp/lp_page.hpp"
#include "app/lp/lp_routes.hpp"
#include "app/market/flip_routes.hpp"
#include "app/readmodel/prices.hpp"
#include "app/server/jobs.hpp"
#include "app/server/request_layers.hpp"
#include "app/server/workers.hpp"
#include "app/starmap/star_map.hpp"
#include "app/sync/sync_jobs.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "domain/trade/dates.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/market_replies.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/router_calls.hpp"

#include <boost/json/parse.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::app {
namespace {

using test::FakeReply;
using test::FakeRequest;
using namespace std::chrono_literals;

constexpr int64_t kAnn = 90000001, kBo = 90000002, kCy = 90000003;

class LpScanTest : public ::testing::Test {
protected:
    // Members are built in the order declared. The initialiser of env takes the address of esi, so
    // esi has to stay above it.
    test::HttpFake esi;
    test::HttpFake fuzzwork;
    test::EsiTestEnv env{esi.base_url()};
    core::CharacterMap pilots;

    // The environment variable named by kFuzzworkBaseVar sends price requests to the second fake.
    // The resets drop what an earlier test in the same process left behind.
    LpScanTest() {
        env.home().set_env(std::string(kFuzzworkBaseVar), fuzzwork.base_url());
        reset_prices_for_tests();
        reset_lp_state_for_tests();
    }
    ~LpScanTest() override {
        esi.stop();
        fuzzwork.stop();
        reset_prices_for_tests();
        reset_lp_state_for_tests();
    }
    // Changes the map alone: a test has to call save() before a scan can see the pilot. A second
    // add with the same id replaces the first record.
    void add(int64_t id, std::string name, bool scope, std::string role = "") {
        auto c = test::pilot_record(id, std::move(name), "Main", std::move(role));
        if (scope) c.scopes.push_back(std::string(kLpScope));
        pilots[id] = c;
    }
    // Writes the whole map, so pilots added earlier stay in the file. ASSERT_TRUE needs a function
    // returning void, and on failure it leaves this helper, not the calling test.
    void save() { ASSERT_TRUE(core::write_character_records(core::config()->characters_file, pilots)); }
};

TEST_F(LpScanTest, WithoutBalancesTheScanFailsWithItsText) {
    save();
    auto got = build_lp_snapshot();
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), kNoLpText);

    // A pilot without the scope is skipped silently; one whose read fails warns.
    add(kAnn, "Ann", false);
    // With no balance read, Bo's failed read becomes the scan's error, prefixed with the pilot's
    // name, in place of kNoLpText.
    add(kBo, "Bo", true);
    save();
    esi.reply("GET", fmt::format("/characters/{}/loyalty/points", kBo), test::esi_error(503, "down"));
    got = build_lp_snapshot();
    ASSERT_FALSE(got);
    EXPECT_TRUE(got.error().starts_with("Bo LP: ")) << got.error();
    // No request at all for Ann: the scope is checked before ESI is asked, not after a refusal.
    EXPECT_EQ(esi.count("GET", fmt::format("/characters/{}/loyalty/points", kAnn)), 0u);
}

TEST_F(LpScanTest, StoresAndCorporationsAreReadOnceADay) {
    add(kAnn, "Ann", true, "trader");
    add(kCy, "Cy", true);
    save();
    // Of Ann's three balances just the first counts. Zero points and the fractional 2.5 are
    // dropped before the corporation is looked up, as the zero counts for 1000036 and 1000037
    // below confirm.
    esi.reply("GET", fmt::format("/characters/{}/loyalty/points", kAnn),
              FakeReply::json(200, R"([{"corporation_id":1000035,"loyalty_points":1500},)"
                                   R"({"corporation_id":1000036,"loyalty_points":0},)"
                                   R"({"corporation_id":1000037,"loyalty_points":2.5}])"));
    // Cy holds points of 1000035 too, so its single request has to serve two pilots as well as two
    // scans.
    esi.reply("GET", fmt::format("/characters/{}/loyalty/points", kCy),
              FakeReply::json(200, R"([{"corporation_id":1000035,"loyalty_points":20},)"
                                   R"({"corporation_id":1000040,"loyalty_points":7}])"));
    esi.reply("GET", "/universe/factions", FakeReply::json(200, R"([{"faction_id":500001,"name":"Caldari State"}])"));
    esi.reply("GET", "/corporations/1000035", FakeReply::json(200, R"({"name":"Caldari Navy","faction_id":500001})"));
    esi.reply("GET", "/corporations/1000040", FakeReply::json(200, R"({"name":"Nobody"})"));
    esi.reply("GET", "/loyalty/stores/1000035/offers",
              FakeReply::json(200, R"([{"offer_id":1,"type_id":34,"lp_cost":100,"isk_cost":1000,"quantity":0}])"));
    esi.reply("GET", "/loyalty/stores/1000040/offers", test::esi_error(404, "no store"));

    // Both scans end in the same price error. What the first one fetched must therefore be kept
    // although that scan failed, and the second has to find it. Balances are the exception and are
    // read again.
    for (int scan = 0; scan < 2; ++scan) {
        auto got = build_lp_snapshot();
        ASSERT_FALSE(got);   // no static data here: no item is known, so Fuzzwork prices nothing
        EXPECT_EQ(got.error(), "Couldn't read Jita prices from Fuzzwork. Try Rescan in a minute.");
    }
    for (const char* route : {"/universe/factions", "/corporations/1000035", "/corporations/1000040",
                              "/loyalty/stores/1000035/offers", "/loyalty/stores/1000040/offers"})
        EXPECT_EQ(esi.count("GET", route), 1u) << route;
    EXPECT_EQ(esi.count("GET", "/corporations/1000036"), 0u);
    EXPECT_EQ(esi.count("GET", "/corporations/1000037"), 0u);
    EXPECT_EQ(esi.count("GET", fmt::format("/characters/{}/loyalty/points", kAnn)), 2u);

    // The 404 store was kept as an empty list.
    auto store = cached_public_get("lpoffers:1000040", kLpOffersSeconds, "/loyalty/stores/1000040/offers");
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->is_array() && store->get_array().empty());
    // The lookup above uses the key the scan stores under. Had the scan written another key, this
    // count would rise to 2.
    EXPECT_EQ(esi.count("GET", "/loyalty/stores/1000040/offers"), 1u);
}

// One store in Jita itself (no courier), two valued offers, a blueprint and a
// loss; Ann trades with 5,000 LP there, Bo holds 800 LP of a corporation with
// no store and 0 LP of the first.
constexpr std::string_view kLpUniverse =
    "INSERT INTO regions VALUES (10000002, 'The Forge');"
    "INSERT INTO systems VALUES (30000142, 'Jita', 1, 10000002, 0.9, NULL), (30000144, 'Perimeter', 1, 10000002, 1.0, NULL);"
    "INSERT INTO gates VALUES (30000142, 30000144), (30000144, 30000142);"
    "INSERT INTO npc_stations VALUES (60003760, 30000142, 1000035, 'Assembly Plant', 0.5, 0.05, 1, 1);"
    "INSERT INTO agents VALUES (3008416, 'Agent', 4, 'BasicAgent', 'Security', 0, 1000035, 'Caldari Navy', 500001,"
    " 'Caldari State', 0, 60003760, 30000142);"
    "INSERT INTO type_info VALUES (34, 'Tritanium', 18, 'Mineral', 4, 'Material', NULL, 1, 0.01, 1),"
    " (100, 'Navy Widget', 7, 'Widget', 7, 'Module', NULL, 1, 5, 1),"
    " (101, 'Navy Gadget', 7, 'Widget', 7, 'Module', NULL, 1, 1, 1),"
    " (102, 'Navy Widget Blueprint', 8, 'Widget Blueprint', 9, 'Blueprint', NULL, 1, 0.01, 1),"
    " (103, 'Navy Junk', 7, 'Widget', 7, 'Module', NULL, 1, 1, 1);";

// 25 days before 2023-11-14 (the fake clock's day) at `average` and `volume` a day.
std::string history_days(double average, int volume) {
    std::string out = "[";
    // Days are counted from 1 October so that one loop can cross the month: 31 is still October,
    // 32 becomes 2023-11-01 and 44 becomes 2023-11-13, the day before the fake clock's.
    for (int day = 20; day <= 44; ++day) {
        const int month = day <= 31 ? 10 : 11, dom = day <= 31 ? day : day - 31;
        out += fmt::format(R"({}{{"date":"2023-{:02}-{:02}","average":{},"highest":{},"lowest":{},"volume":{},"order_count":5}})",
                           out.size() > 1 ? "," : "", month, dom, average, average, average, volume);
    }
    return out + "]";
}

// Follows one scan from the seeded database to the text of three tabs. Rows are compared whole, so
// a change to the price rules, the rounding or the markup shows up here.
TEST_F(LpScanTest, ASuccessfulScanFillsEveryTab) {
    {
        auto conn = core::open_universe_db(core::universe_db_path());
        ASSERT_TRUE(conn) << conn.error().text;
        ASSERT_TRUE(conn->exec(kLpUniverse));
    }
    // A listed sale loses both fees, 5%, while a sale to a buy order loses the 3% tax alone. The
    // two ISK/LP columns of the offers tab depend on that difference.
    ASSERT_TRUE(core::setting_set(core::db_path(), "trader_fees",
                                  boost::json::parse(R"({"broker_pct":2,"sales_tax_pct":3})")));
    add(kAnn, "Ann", true, "trader");
    add(kBo, "Bo", true);
    save();
    esi.reply("GET", fmt::format("/characters/{}/loyalty/points", kAnn),
              FakeReply::json(200, R"([{"corporation_id":1000035,"loyalty_points":5000}])"));
    // Bo's zero balance must leave no trace: the points tab counts two balances, not three, and
    // the rows of the first store name Ann alone.
    esi.reply("GET", fmt::format("/characters/{}/loyalty/points", kBo),
              FakeReply::json(200, R"([{"corporation_id":1000035,"loyalty_points":0},)"
                                   R"({"corporation_id":1000040,"loyalty_points":800}])"));
    esi.reply("GET", "/universe/factions",
              FakeReply::json(200, R"([{"faction_id":500001,"name":"Caldari State"},)"
                                   R"({"faction_id":500003,"name":"Amarr Empire"}])"));
    esi.reply("GET", "/corporations/1000035", FakeReply::json(200, R"({"name":"Caldari Navy","faction_id":500001})"));
    esi.reply("GET", "/corporations/1000040", FakeReply::json(200, R"({"name":"Nobody","faction_id":500003})"));
    // Four offers for four outcomes: one needs a hand-in, one yields two units a redemption, one
    // is a blueprint, and the last loses money, as 100 ISK less 5% is 95 against a cost of 1,000.
    esi.reply("GET", "/loyalty/stores/1000035/offers",
              FakeReply::json(200, R"([{"offer_id":1,"type_id":100,"quantity":1,"lp_cost":1000,"isk_cost":100000,)"
                                   R"("required_items":[{"type_id":34,"quantity":10}]},)"
                                   R"({"offer_id":2,"type_id":101,"quantity":2,"lp_cost":500,"isk_cost":0,"required_items":[]},)"
                                   R"({"offer_id":3,"type_id":102,"quantity":1,"lp_cost":100,"isk_cost":0,"required_items":[]},)"
                                   R"({"offer_id":4,"type_id":103,"quantity":1,"lp_cost":100,"isk_cost":1000,"required_items":[]}])"));
    esi.reply("GET", "/loyalty/stores/1000040/offers", test::esi_error(404, "no store"));
    esi.reply("POST", "/universe/names",
              FakeReply::json(200, R"([{"id":60003760,"name":"Jita IV - Moon 4 - Caldari Navy Assembly Plant",)"
                                   R"("category":"station"}])"));
    // Sales are averaged over 30 days though the history holds 25. The widget sold 25 × 6 = 150,
    // so 5 a day; the gadget sold 25 × 12 = 300, so 10 a day.
    esi.on("GET", "/markets/10000002/history", [](const FakeRequest& req) {
        const std::string type = test::query_value(req, "type_id");
        if (type == "100") return FakeReply::json(200, history_days(1'900'000, 6));
        if (type == "101") return FakeReply::json(200, history_days(400'000, 12));
        return FakeReply::json(200, "[]");
    });
    // Figures as texts; the gadget has no buy order and the junk sells for almost nothing.
    fuzzwork.on("GET", "/aggregates/", [](const FakeRequest&) {
        return FakeReply::json(
            200, R"({"34":{"sell":{"min":"5","orderCount":"10"},"buy":{"max":"4","orderCount":"3"}},)"
                 R"("100":{"sell":{"min":"2000000","orderCount":"5"},"buy":{"max":1500000,"orderCount":2}},)"
                 R"("101":{"sell":{"min":300000,"orderCount":3},"buy":{"max":0,"orderCount":0}},)"
                 R"("102":{"sell":{"min":0,"orderCount":0},"buy":{"max":0,"orderCount":0}},)"
                 R"("103":{"sell":{"min":"100","orderCount":"1"},"buy":{"max":0,"orderCount":0}}})");
    });

    // The worker runs in the background, so its thread is joined before anything is read. The 20
    // seconds are a deadline, not a fixed wait.
    ensure_lp_worker();
    join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 20s);
    {
        std::scoped_lock lock(lp_state_lock());
        ASSERT_TRUE(lp_state().error.empty()) << lp_state().error;
        ASSERT_TRUE(lp_state().snapshot);
        EXPECT_FALSE(lp_state().running);
    }
    // Only the two products that make money have their history read.
    EXPECT_EQ(esi.count("GET", "/markets/10000002/history"), 2u);

    // Widget: 1.9M (the 30-day average under the 2M ask) less 5% fees is 1,805,000, less
    // 100,000 ISK and 10 × 5 ISK of Tritanium: 1,704,950 a redemption. It sells 5 a day,
    // so the 10% share takes 3 a week. Gadget: 2 × 300,000 × 0.95 = 570,000 for 500 LP,
    // 7 units a week at 2 a redemption: 3 fit.
    const std::string icon = std::string(kImageServerOrigin) + "/types/";
    // The page shows the full name from the /universe/names reply, not the short one seeded in
    // npc_stations.
    const std::string store = "Jita IV - Moon 4 - Caldari Navy Assembly Plant";
    const std::string buy = lp_offers_render("buy", std::nullopt);
    // 3 × 1,704,950 is 5,114,850, shown as 5.11M, and 1,704,950 over 1,000 LP rounds to 1,705. A
    // 10% share of 5 sales a day is half a unit, so three units take 6 days. The link's key is
    // corporation × 1,000,000 + offer: 1000035 and 1 give 1000035000001.
    const std::string widget_row =
        "<tr data-faction=\"Caldari State\" data-has=\"|Ann|\" data-afford=\"|Ann|\" data-can=\"1\" data-best=\"Ann: "
        "redeem 3 × Navy Widget from Caldari Navy at " + store + " (3,000 LP + 300.00K + 30 × Tritanium bought in "
        "Jita), courier to Jita and list for about 5.11M profit (1,705 ISK/LP), selling over about 6 days.\"><td><b>Ann"
        "</b></td><td><img src=\"" + icon + "100/icon?size=32\" width=\"20\" height=\"20\" alt=\"\" loading=\"lazy\"> "
        "<b>3 ×</b> <a href=\"/lp?tab=offers&amp;offer=1000035000001\">Navy Widget</a><div class=\"muted small\">hand "
        "in 30 × Tritanium</div></td><td>Caldari Navy<div class=\"muted small\">Caldari State</div></td><td "
        "class=\"num\">3,000<div class=\"muted small\">1,000 each</div></td><td class=\"num\">300.15K<div class=\"muted "
        "small\">100.05K each</div></td><td class=\"num\">1,705</td><td class=\"num\"><b class=\"good\">5.11M</b></td>"
        "<td class=\"num\">6 d</td><td>" + store + "</td></tr>";
    // "3 × 2 ×" reads as three redemptions of two units. Six units at one a day take 6 days, and
    // 570,000 over 500 LP is 1,140.
    const std::string gadget_row =
        "<tr data-faction=\"Caldari State\" data-has=\"|Ann|\" data-afford=\"|Ann|\" data-can=\"1\" data-best=\"Ann: "
        "redeem 3 × 2 × Navy Gadget from Caldari Navy at " + store + " (1,500 LP), courier to Jita and list for about "
        "1.71M profit (1,140 ISK/LP), selling over about 6 days.\"><td><b>Ann</b></td><td><img src=\"" + icon +
        "101/icon?size=32\" width=\"20\" height=\"20\" alt=\"\" loading=\"lazy\"> <b>3 ×</b> <a "
        "href=\"/lp?tab=offers&amp;offer=1000035000002\">2 × Navy Gadget</a></td><td>Caldari Navy<div class=\"muted "
        "small\">Caldari State</div></td><td class=\"num\">1,500<div class=\"muted small\">500 each</div></td><td "
        "class=\"num\">-<div class=\"muted small\">0 each</div></td><td class=\"num\">1,140</td><td class=\"num\"><b "
        "class=\"good\">1.71M</b></td><td class=\"num\">6 d</td><td>" + store + "</td></tr>";
    // Matching from the opening to the closing tbody tag fixes the order and shuts out further
    // rows, so neither the blueprint nor the junk item may appear.
    EXPECT_NE(buy.find("<tbody>" + widget_row + gadget_row + "</tbody>"), std::string::npos) << buy;
    EXPECT_NE(buy.find("<p class=\"summary\"><b data-lp-count>2</b> purchases · <b class=\"good\">6.82M</b> profit in "
                       "all. "),
              std::string::npos);
    EXPECT_NE(buy.find("<span class=\"muted small\">Factions:</span> <label title=\"800 LP\"><input type=\"checkbox\" "
                       "data-faction-box value=\"Amarr Empire\" checked> Amarr Empire</label><label title=\"5,000 "
                       "LP\"><input type=\"checkbox\" data-faction-box value=\"Caldari State\" checked> Caldari "
                       "State</label>"),
              std::string::npos);
    EXPECT_NE(buy.find("<!--keep--><span class=\"muted small\">Scanned "), std::string::npos);

    const std::string offers = lp_offers_render("offers", std::nullopt);
    // The second ISK/LP figure is for selling to a buy order: 1,500,000 less 3% is 1,455,000, less
    // 100,050 is 1,354,950, so 1,355 over 1,000 LP. The chip counts what the balance pays for,
    // 5,000 / 1,000 = 5, while the 3 is what the market takes in a week. With no offer asked for,
    // the first row is the current one.
    const std::string widget_offer =
        "<tr data-key=\"1000035000001\" data-copyv=\"Navy Widget\" data-can=\"1\" data-has=\"|Ann|\" "
        "data-afford=\"|Ann|\" data-faction=\"Caldari State\" data-daily=\"5.0\" class=\"current\"><td><img src=\"" +
        icon + "100/icon?size=32\" width=\"20\" height=\"20\" alt=\"\" loading=\"lazy\"> Navy Widget</td><td>Caldari "
        "Navy</td><td class=\"num\">1,000</td><td class=\"num\">100.00K + 1 item</td><td class=\"num\"><b "
        "class=\"good\">1,705</b></td><td class=\"num good\">1,355</td><td class=\"num\">5.0</td><td "
        "class=\"num\">3</td><td><div class=\"ind-who\"><span class=\"chip\">Ann ×5</span></div></td><td>" + store +
        "</td></tr>";
    // Without a buy order the second figure is 0, not a loss, and it goes without the "good"
    // class. Ann could pay for 5,000 / 500 = 10, but 7 units a week hold 3 redemptions.
    const std::string gadget_offer =
        "<tr data-key=\"1000035000002\" data-copyv=\"Navy Gadget\" data-can=\"1\" data-has=\"|Ann|\" "
        "data-afford=\"|Ann|\" data-faction=\"Caldari State\" data-daily=\"10.0\"><td><img src=\"" + icon +
        "101/icon?size=32\" width=\"20\" height=\"20\" alt=\"\" loading=\"lazy\"> 2 × Navy Gadget</td><td>Caldari "
        "Navy</td><td class=\"num\">500</td><td class=\"num\">0</td><td class=\"num\"><b class=\"good\">1,140</b></td>"
        "<td class=\"num \">0</td><td class=\"num\">10</td><td class=\"num\">3</td><td><div class=\"ind-who\"><span "
        "class=\"chip\">Ann ×10</span></div></td><td>" + store + "</td></tr>";
    EXPECT_NE(offers.find("<tbody>" + widget_offer + gadget_offer + "</tbody>"), std::string::npos) << offers;
    EXPECT_NE(offers.find("<b data-lp-count>2</b> shown of 2 offers"), std::string::npos);
    EXPECT_NE(offers.find("<dt>10 × Tritanium</dt><dd>50</dd>"), std::string::npos);
    EXPECT_NE(offers.find("<p class=\"muted small\">Worth buying now: about 3 redemptions, 5.11M profit, before Jita "
                          "is full for the week.</p>"),
              std::string::npos);

    const std::string points = lp_offers_render("points", std::nullopt);
    EXPECT_NE(points.find("<p class=\"summary\"><b>5,800</b> LP across 2 balances · worth <b class=\"good\">6.82M</b> "
                          "if you spend them this way and list in Jita. "),
              std::string::npos)
        << points;
    // No store and no route: the row keeps the balance but shows no purchase, a worth of 0 and the
    // hauling note.
    const std::string bo_row =
        "<tr data-faction=\"Amarr Empire\" data-has=\"|Bo|\" data-afford=\"|Bo|\" data-can=\"1\"><td><b>Bo</b></td>"
        "<td>Nobody<div class=\"muted small\">Amarr Empire</div></td><td class=\"num\">800</td><td "
        "class=\"num\">-</td><td><span class=\"muted\">Nothing profitable you can afford yet.</span></td><td "
        "class=\"num\">0</td><td class=\"num\"><b class=\"good\">0</b></td><td><span class=\"muted\">no high-sec "
        "store</span><div class=\"warnc small\" title=\"No high-sec route from a store to the trade hub, so the profit "
        "leaves the courier out\">Hauling not priced</div></td></tr>";
    EXPECT_NE(points.find(bo_row + "<tr data-lp-none hidden>"), std::string::npos) << "the last balance";
    // 3,000 + 1,500 = 4,500 LP are spent. The 500 left would pay for a fourth gadget, but the
    // week's 7 units have room for three pairs.
    EXPECT_NE(points.find("<td class=\"num\">5,000</td><td class=\"num\">1,705</td><td><div class=\"muted small\">3 × "
                          "<a href=\"/lp?tab=offers&amp;offer=1000035000001\">Navy Widget</a> · 3,000 LP · "
                          "5.11M</div><div class=\"muted small\">3 × <a href=\"/lp?tab=offers&amp;offer=1000035000002\">"
                          "Navy Gadget</a> · 1,500 LP · 1.71M</div></td><td class=\"num\">4,500</td>"),
              std::string::npos);
}

// Both calls use one key, so a failure kept by the first would answer the second. The count is a
// lower bound, which leaves room for repeated attempts within a call.
TEST_F(LpScanTest, CachedPublicGetKeepsNothingOfAFailure) {
    esi.reply("GET", "/corporations/5", test::esi_error(503, "down"));
    EXPECT_FALSE(cached_public_get("lp:corp:5", kLpCorporationSeconds, "/corporations/5"));
    EXPECT_FALSE(cached_public_get("lp:corp:5", kLpCorporationSeconds, "/corporations/5"));
    EXPECT_GE(esi.count("GET", "/corporations/5"), 2u);
}

// A whole scan through Rescan: one store of 60 priced items, every one read for
// how fast it sells at the hub.
class LpRescanTest : public LpScanTest {
protected:
    static constexpr int64_t kFirstItem = 3001;
    static constexpr int kItems = 60;
    // Requests past this many wait at the gate, so the page can be read mid-way.
    static constexpr int kAnsweredFreely = 50;

    Router router;
    ScreenTable screens;
    // Guards the gate flag and the three counters below, which the fake's handlers and the test
    // both touch. cv is notified when the gate opens and also when a request arrives, so a waiter
    // must test its own condition.
    std::mutex mu;
    std::condition_variable cv;
    bool open = false;
    int asked = 0, in_flight = 0, most_in_flight = 0;

    LpRescanTest() {
        router.set_state(std::make_shared<ServerState>());
        add_lp_routes(router, screens);
    }
    // The order matters. The gate opens first, as handlers waiting at it would hold up the join.
    // The join comes before mu, cv and router are destroyed. The four hooks live outside the
    // fixture and are emptied after the scan's threads are done with them. This also runs when a
    // test stops early at an ASSERT.
    ~LpRescanTest() override {
        open_gate();
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + std::chrono::seconds(10));
        set_job_work("lp-scan", {});
        set_fee_follower(FeeFollower::LoyaltyPoints, {});
        set_star_map_follow_up(StarMapFollowUp::LoyaltyPoints, {});
        set_new_pilot_scan(NewPilotScan::LoyaltyPoints, {});
    }
    // The flag changes under mu so that a handler can't check it and then sleep past the
    // notification. A second call changes nothing, which matters because the destructor calls it
    // again.
    void open_gate() {
        std::scoped_lock hold(mu);
        open = true;
        cv.notify_all();
    }

    // Must run before the scan starts. Ann gets enough LP for one of each offer (60 × 100 = 6,000
    // of 100,000), and the same type ids turn up in the store, the item table and the prices.
    void serve_store() {
        add(kAnn, "Ann", true, "trader");
        save();
        esi.reply("GET", fmt::format("/characters/{}/loyalty/points", kAnn),
                  FakeReply::json(200, R"([{"corporation_id":1000035,"loyalty_points":100000}])"));
        esi.reply("GET", "/universe/factions", FakeReply::json(200, "[]"));
        esi.reply("GET", "/corporations/1000035", FakeReply::json(200, R"({"name":"Caldari Navy"})"));
        std::string offers = "[";
        std::string rows;
        for (int i = 0; i < kItems; ++i) {
            const int64_t type = kFirstItem + i;
            offers += fmt::format(R"({}{{"offer_id":{},"type_id":{},"lp_cost":100,"isk_cost":0,"quantity":1}})",
                                  i ? "," : "", i + 1, type);
            rows += fmt::format("{}({}, 'Item {}', 1, 'Charge', 8, 'Charge', NULL, 1, 1.0, 1)", i ? "," : "", type,
                                type);
        }
        esi.reply("GET", "/loyalty/stores/1000035/offers", FakeReply::json(200, offers + "]"));
        auto db = core::open_universe_db(core::universe_db_path());
        ASSERT_TRUE(db) << db.error().text;
        ASSERT_TRUE(db->exec("INSERT INTO type_info VALUES " + rows));

        fuzzwork.on("GET", "/aggregates/", [](const test::FakeRequest& req) {
            std::string types = test::query_value(req, "types");
            // Commas may arrive percent-encoded or plain; both become spaces for the stream to
            // split on, so "3001%2C3002,3003" turns into "3001 3002 3003". The loop ends because
            // each pass removes one "%2C".
            for (size_t at; (at = types.find("%2C")) != std::string::npos;) types.replace(at, 3, " ");
            std::ranges::replace(types, ',', ' ');
            std::string body = "{";
            std::istringstream in(types);
            for (int64_t id; in >> id;)
                body += fmt::format(R"({}"{}":{{"buy":{{"max":"500000"}},"sell":{{"min":"1000000","orderCount":"5"}}}})",
                                    body.size() > 1 ? "," : "", id);
            return FakeReply::json(200, body + "}");
        });
        const std::string recent = domain::date_minus_days(domain::date_text(static_cast<int64_t>(env.clock.now())), 1);
        esi.on("GET", "/markets/10000002/history", [this, recent](const test::FakeRequest&) {
            {
                // The lock covers the counting and the gate but not the sleep after them. Held
                // through the sleep, it would let handlers through one at a time and hide the
                // overlap.
                std::unique_lock hold(mu);
                ++in_flight;
                most_in_flight = std::max(most_in_flight, in_flight);
                cv.notify_all();
                // Request 51 is the first to wait. wait_for gives mu up while it sleeps, so other
                // handlers can still count themselves in, and after 20 seconds it lets go even if
                // the gate stays shut.
                if (++asked > kAnsweredFreely) cv.wait_for(hold, std::chrono::seconds(20), [this] { return open; });
            }
            // Long enough that the six workers overlap.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            {
                // Counted out before the reply is returned. A worker can't send its next request
                // until it has this answer, so it is never counted twice and most_in_flight stays
                // within the number of workers.
                std::scoped_lock hold(mu);
                --in_flight;
            }
            return test::expired_json(
                200, fmt::format(R"([{{"date":"{}","average":900000,"volume":40,"highest":950000,"lowest":850000}}])",
                                 recent));
        });
    }
};

TEST_F(LpRescanTest, RescanShowsTheSellSpeedProgressAndAsksEachTypeOnce) {
    serve_store();
    EXPECT_EQ(static_cast<int>(test::post_form(router, "/lp/rescan", "tab=buy").status), 303);
    // The count comes to rest at 50, since the other ten types wait at the gate. Polling therefore
    // meets a standing text and need not catch it in passing. The 2,000 tries, 5 ms apart, take
    // about 10 seconds, less than a handler's 20 at the gate.
    const std::string progress = "<span class=\"muted\">Checking how fast items sell in Jita\u2026 50 / 60</span>";
    std::string html;
    for (int i = 0; i < 2000; ++i) {
        html = lp_offers_render("buy", std::nullopt);
        if (html.find(progress) != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_NE(html.find(progress), std::string::npos) << html;
    {
        // The workers past the fiftieth type all wait at the gate: six of them at most.
        std::unique_lock hold(mu);
        // Ten types are left for the gate, enough to occupy six workers. The result isn't checked
        // here; the last line of the test compares the highest count.
        cv.wait_for(hold, std::chrono::seconds(10), [this] { return in_flight >= 6; });
    }

    open_gate();
    join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + std::chrono::seconds(20));
    html = lp_offers_render("buy", std::nullopt);
    EXPECT_NE(html.find("<span class=\"muted small\">Scanned "), std::string::npos) << html;
    // 40 units in 30 days are 1.3 a day, and a 10% share of a week comes to 0.9, less than one
    // unit. The item is therefore looked for among the offers, not the purchases.
    EXPECT_NE(lp_offers_render("offers", std::nullopt).find("Item 3001"), std::string::npos);

    const auto requests = esi.requests_to("GET", "/markets/10000002/history");
    std::vector<std::string> types;
    for (const auto& r : requests) types.push_back(test::query_value(r, "type_id"));
    std::ranges::sort(types);
    EXPECT_EQ(types.size(), static_cast<size_t>(kItems));
    EXPECT_EQ(std::ranges::adjacent_find(types), types.end()) << "a type asked twice in one scan";
    // Released when the test body ends, before the destructor's open_gate takes mu again.
    std::scoped_lock hold(mu);
    // Equality checks both ways: the scan must reach six requests at once and must not go beyond.
    EXPECT_EQ(most_in_flight, 6);
}

}  // namespace
}  // namespace vantrel::app
