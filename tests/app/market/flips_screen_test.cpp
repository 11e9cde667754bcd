/*
 * Renders the flips screen and its small HTML builders, and compares the markup with exact
 * strings. The fixture gives a test a temporary home and cleared market state; the test then
 * publishes a hand-made scan through seed, which claims the scan slot and finishes it, and reads
 * the page back through screen. Settings and wallet rows go straight into the database, so a
 * render combines them with the scan. The chart test at the end stands apart from the fixture and
 * feeds the page from a fake HTTP server.
 */
#include "app/market/flips_screen.hpp"

#include "app/market/trade_hub_choice.hpp"
#include "app/pagekit/page_cache.hpp"
#include "core/db/db.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "domain/trade/dates.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/market_replies.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <functional>
#include <thread>

namespace vantrel::app {
namespace {

using domain::FlipCandidate;

// Resumes one character after the last hit, so overlapping hits count too: "aa" occurs twice in
// "aaa". The row markers counted below cannot overlap themselves, so there the result is the
// number of rows.
size_t count_of(std::string_view html, std::string_view part) {
    size_t n = 0;
    for (size_t at = html.find(part); at != std::string_view::npos; at = html.find(part, at + 1)) ++n;
    return n;
}

bool has(std::string_view html, std::string_view part) { return html.find(part) != std::string_view::npos; }

// The totals expected below rest on these defaults: 100 units a day over 3 days of stock make an
// order of 300 units, which costs 300,000 ISK at a buy price of 1,000. Changing the price or the
// volume here shifts those strings.
FlipCandidate candidate(int64_t type_id, double profit_per_unit) {
    FlipCandidate c;
    c.name = fmt::format("Item {:04}", type_id);
    c.category = "Module";
    c.type_id = type_id;
    c.buy_at = 1000;
    c.sell_at = 1200;
    c.profit_per_unit = profit_per_unit;
    c.margin_pct = 10;
    c.volume_per_day = 1000;  // 100 a day at a 10 % share
    c.buy_fraction = 0.5;
    return c;
}

// The constructor body runs after home exists and the destructor body before home is removed, so
// both resets happen while the temporary home is in place. Resetting on both sides keeps a scan,
// status or error from leaking between tests.
class FlipsScreen : public ::testing::Test {
protected:
    test::TempHome home;
    ForegroundRender foreground;

    FlipsScreen() { reset_market_state_for_tests(); }
    ~FlipsScreen() override { reset_market_state_for_tests(); }

    // A scan must be claimed before it is finished, and finishing frees the claim, so a test can
    // claim again afterwards. If the claim fails, the assertion leaves this helper but not the
    // calling test, which then fails on its own expectations.
    static void seed(MarketScan scan) {
        ASSERT_TRUE(claim_market_scan());
        finish_market_scan(std::make_shared<const MarketScan>(std::move(scan)));
    }
    static MarketScan scan_of(std::vector<FlipCandidate> candidates) {
        MarketScan s;
        s.trader_name = "Trader Joe";
        s.candidates = std::move(candidates);
        s.hub = domain::kDefaultTradeHub;
        s.region_orders = 123456;
        // Counts the moved-to vector: the parameter has already given up its contents by this
        // line.
        s.candidate_count = s.candidates.size();
        s.hub_types = 900;
        s.scanned_at = 1'800'000'000;
        return s;
    }
    // Passes no item to chart, so the page holds just the bar and the tab; an empty query leaves
    // the filters at their defaults.
    static std::string screen(std::string_view tab, const QueryMap& q = {}) {
        return render_flips_screen(tab, std::nullopt, q);
    }
};

TEST_F(FlipsScreen, BeforeAnyScanTheScreenWaitsAndSaysWhy) {
    const std::string html = screen("flips");
    EXPECT_TRUE(html.starts_with("<!--waiting-->")) << html.substr(0, 40);
    EXPECT_TRUE(has(html, R"(<span class="muted">No scan yet. Rescan reads the Jita market now; it also runs every 15 minutes.</span>)"));
    EXPECT_TRUE(has(html, R"(<p class="muted">Nothing to show yet: the first scan starts about a minute after the app does. Rescan (above) starts one now.</p>)"));
    EXPECT_TRUE(has(html, R"(<summary class="muted small">Fees 1.5% + 3.375% tax</summary>)")) << html;
    EXPECT_TRUE(has(html, R"(title="from your trader's skills and standings, at Jita")"));

    // Tab names are matched by exact case. "DEALS" is not a tab, so the page falls back to flips,
    // and the three forms must post the fallback name rather than the text that was asked for.
    const std::string caps = screen("DEALS");
    EXPECT_TRUE(has(caps, R"(<a class="tab on" href="/flips">Flips</a>)"));
    EXPECT_EQ(count_of(caps, R"(name="tab" value="flips")"), 3u) << "Rescan, hub and fees forms";
    EXPECT_TRUE(has(caps, "Nothing to show yet"));

    // "orders" does not fall back: no tab is lit, and the page opens with the bar instead of a
    // waiting marker.
    const std::string orders = screen("orders");
    EXPECT_FALSE(has(orders, "tab on"));
    EXPECT_TRUE(orders.starts_with(R"(<div class="ind-bar">)"));
    EXPECT_TRUE(screen("deals").starts_with("<!--waiting-->"));
}

// Another connection (a scan's writes, the console beside the dashboard) holds
// vantrel.db's write lock for 50 ms: the screen's setting reads, and a hub
// choice saved meanwhile, wait for that lock and no more, not for a whole
// second of the lock handler's sleep.
TEST_F(FlipsScreen, BehindAnotherWriterTheScreenWaitsOnlyForTheLock) {
    (void)screen("flips");   // the file and its schema exist before the lock is taken
    struct Case {
        std::string_view name;
        std::function<void()> work;
    };
    const Case cases[] = {
        {"the screen's setting reads", [] { EXPECT_TRUE(screen("flips").starts_with("<!--waiting-->")); }},
        {"a hub saved, then the screen",
         [] {
             EXPECT_TRUE(set_trade_hub(60008494));
             EXPECT_TRUE(has(screen("flips"), "Rescan reads the Amarr market now"));
         }},
    };
    for (const auto& c : cases) {
        auto other = core::open_db(core::db_path());
        ASSERT_TRUE(other);
        // BEGIN IMMEDIATE takes the write lock at once instead of at the first write. The
        // assertion comes before the thread starts, since returning early with an unjoined thread
        // would end the process.
        ASSERT_TRUE(other->exec("BEGIN IMMEDIATE; INSERT OR REPLACE INTO settings VALUES ('held', '1')"));
        std::thread holder([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_TRUE(other->exec("COMMIT"));
        });
        // The time is taken before the join, so it covers the work alone. The 500 ms limit lies
        // between the 50 ms hold and the one-second sleep that must not happen, which leaves room
        // for a slow machine.
        const auto started = std::chrono::steady_clock::now();
        c.work();
        const auto waited = std::chrono::steady_clock::now() - started;
        // The thread uses the connection by reference, so it has to end before this round's
        // connection is destroyed.
        holder.join();
        EXPECT_LT(waited, std::chrono::milliseconds(500)) << c.name;
    }
}

TEST_F(FlipsScreen, TypedFeesShowInTheFormAndTheSource) {
    // Only the broker fee is typed. The tax box therefore stays empty, while the summary still
    // shows the worked-out 3.375%.
    test::put_raw_setting("trader_fees", R"({"broker_pct":2.5})");
    const std::string html = screen("flips");
    EXPECT_TRUE(has(html, R"(<input name="broker" value="2.5" placeholder="auto" style="width:4em">)"));
    EXPECT_TRUE(has(html, R"(<input name="tax" value="" placeholder="auto" style="width:4em">)"));
    EXPECT_TRUE(has(html, "Now typed by you. Empty = worked out."));
    EXPECT_TRUE(has(html, "Fees 2.5% + 3.375% tax"));
}

// Conditions pile up from step to step. The hub mismatch set in the second step still holds while
// a scan runs and after it fails, so the later expectations show that progress and errors win over
// the mismatch text.
TEST_F(FlipsScreen, StatusLineRulesInTheirOrder) {
    seed(scan_of({candidate(1, 10'000)}));
    std::string html = screen("flips");
    EXPECT_TRUE(html.starts_with("<!--keep-->"));
    EXPECT_FALSE(has(html, "No scan yet"));
    EXPECT_FALSE(has(html, "warnc"));

    ASSERT_TRUE(set_trade_hub(60008494));
    EXPECT_TRUE(has(screen("flips"), R"(<span class="warnc">These results are for Jita. Rescan to price Amarr.</span>)"));

    ASSERT_TRUE(claim_market_scan());
    // The angle brackets check that a status is escaped before it reaches the page.
    set_market_status("Reading <orders>");
    EXPECT_TRUE(has(screen("flips"), R"(<span class="muted">Reading &lt;orders&gt;</span>)"));
    fail_market_scan("ESI said no");
    html = screen("flips");
    EXPECT_TRUE(has(html, R"(<span class="bad">ESI said no</span>)"));
    EXPECT_TRUE(html.starts_with("<!--keep-->")) << "the older result stays";
}

TEST_F(FlipsScreen, FlipsTabShowsTheFirst400RowsAndTheirTotals) {
    std::vector<FlipCandidate> many;
    // Profit grows with the id, so the best 400 are items 1000 down to 601 and item 600 is the
    // first one cut. The totals cover the shown rows only: 300 × 4,320,200 = 1,296,060,000, shown
    // as 1.30B, where all 1,000 items would give about 3.15B.
    for (int64_t i = 1; i <= 1000; ++i) many.push_back(candidate(i, 10'000 + static_cast<double>(i)));
    seed(scan_of(many));
    const std::string html = screen("flips");
    EXPECT_TRUE(has(html, R"(<h3>Orders</h3><div class="big">123,456</div>)"));
    EXPECT_TRUE(has(html, R"(<h3>Flips</h3><div class="big">1000 <span class="muted small">of 1000</span>)"));
    EXPECT_TRUE(has(html, R"(<h3>Trader</h3><div class="big">Trader Joe</div>)"));
    EXPECT_EQ(count_of(html, "<tr data-key="), 400u);
    EXPECT_TRUE(has(html, R"(<tr data-key="1000" data-copyv="1000.00">)"));
    EXPECT_FALSE(has(html, R"(<tr data-key="600" )"));
    // 300 units of 1,000 ISK each, 400 rows; profit 300 × (400 × 10,000 + 601 + … + 1,000).
    EXPECT_TRUE(has(html, R"(<p class="summary">All 400 cost <b>120.00M</b> for about <b class="good">1.30B</b> profit in roughly 3 days.</p>)"));
    EXPECT_TRUE(has(html, R"(data-mark="/flips/placed" data-type="1000" data-price="1000.00")"));
    EXPECT_TRUE(has(html, R"(data-open-type="1000" data-open-char="Trader Joe" data-price="1000.00")"));
    EXPECT_TRUE(has(html, "Hiding 4 rules</summary>"));
}

TEST_F(FlipsScreen, RowCellsForQuantityAndTrend) {
    FlipCandidate dear = candidate(1, 10'000);
    dear.buy_at = 30'000'000;
    FlipCandidate flat = candidate(2, 10'000);
    // Exactly -5 is still neutral, while -5.4 counts as falling. Both print as -5%, so the colour
    // has to be chosen from the unrounded value.
    flat.trend_pct = -5;
    FlipCandidate down = candidate(3, 10'000);
    down.trend_pct = -5.4;
    FlipCandidate up = candidate(4, 10'000);
    up.trend_pct = 6;
    seed(scan_of({dear, flat, down, up}));
    // The rule counter reads 0 with these seven parameters, against 4 for an empty query in the
    // tests around this one.
    const std::string html = screen("flips", {{"min_margin", "5"}, {"max_margin", "40"}, {"min_vol", "25"},
                                              {"min_day", "0.5"}, {"share", "10"}, {"stock_days", "3"},
                                              {"wallet_cap", "10"}});
    EXPECT_TRUE(has(html, R"(<td class="num muted">-5%</td>)"));
    EXPECT_TRUE(has(html, R"(<td class="num bad">-5%</td>)"));
    EXPECT_TRUE(has(html, R"(<td class="num good">+6%</td>)"));
    EXPECT_TRUE(has(html, "Hiding 0 rules</summary>"));
    // No wallet recorded: nothing caps the dear item, and no wallet share shows.
    EXPECT_FALSE(has(html, "wallet)"));
    EXPECT_FALSE(has(html, ">over<"));
}

TEST_F(FlipsScreen, TheTradersWalletCapsEachOrderAndShowsItsShare) {
    // The wallet is found in two steps: the scan's trader name matches this pilot, and the pilot's
    // id 9 matches the networth row below. Changing the name or the id on one side alone would
    // leave the scan without a wallet.
    core::CharacterMap map;
    map.emplace(9, test::pilot_record(9, "Trader Joe"));
    ASSERT_TRUE(core::write_character_records(core::config()->characters_file, map));
    {
        auto db = core::open_db(core::db_path());
        ASSERT_TRUE(db);
        auto st = db->prepare("INSERT INTO networth (date, character_id, wallet) VALUES ('2026-12-30', 9, 100000000)");
        ASSERT_TRUE(st);
        ASSERT_TRUE(st->step());
    }
    FlipCandidate dear = candidate(1, 3'000'000);
    dear.buy_at = 30'000'000;   // 10 % of 100M buys none
    // The cap comes to 10M. One dear item at 30M exceeds it and is marked over, while 300 cheap
    // ones cost 300K and fit.
    FlipCandidate cheap = candidate(2, 10'000);
    seed(scan_of({dear, cheap}));
    const std::string html = screen("flips");
    // The ~ delimiter is needed because the expected text contains a closing parenthesis followed
    // by a quote, which would end a plain raw string. In the summary below, the over item is
    // counted in "All 2" but adds nothing to the cost or the profit.
    EXPECT_TRUE(has(html, R"~(<td class="num"><span class="muted small" title="One unit is more than the per-item budget (Cap)">over</span></td><td class="num muted">-</td><td class="num good">-</td>)~"));
    // 300 of the cheap one at 1,000 ISK: 0.3 % of the wallet.
    EXPECT_TRUE(has(html, R"~(<p class="summary">All 2 cost <b>300.00K</b> (0% of Trader Joe's wallet) for about <b class="good">3.00M</b> profit in roughly 3 days.</p>)~"))
        << html.substr(html.find("class=\"summary"), 200);
}

TEST_F(FlipsScreen, MarksAndItemsBeingBoughtAreNamed) {
    std::vector<FlipCandidate> all;
    for (int64_t i = 1; i <= 12; ++i) all.push_back(candidate(i, 10'000));
    MarketScan s = scan_of(all);
    s.my_buy_types = {1, 2, 3, 4, 5, 6, 7};
    seed(s);
    const double at = core::unix_now_f64();
    // The marks are 1, 10, 44 and 46 minutes old. The first three still hold and the last has
    // lapsed, so a mark ends somewhere between 44 and 46 minutes. With the seven items already on
    // buy orders that hides 10 of 12; the list names eight and counts the other two.
    test::put_raw_setting("flips_placed",
                          fmt::format(R"({{"8":{},"9":{},"10":{},"11":{}}})", at - 60, at - 600, at - 2640, at - 2760));
    const std::string html = screen("flips");
    EXPECT_TRUE(has(html, R"(<div class="muted small">3 marked Ordered, until your orders update. <form class="inline" method="post" action="/flips/unmark"><button>Take the marks back</button></form></div>)"));
    EXPECT_TRUE(has(html, "Hiding 4 rules, 10 you're buying</summary>"));
    EXPECT_TRUE(has(html, R"(<p class="muted small">Buying now: Item 0001, Item 0002, Item 0003, Item 0004, Item 0005, Item 0006, Item 0007, Item 0008 and 2 more.</p>)"));
    EXPECT_EQ(count_of(html, "<tr data-key="), 2u) << "11 and 12";
    test::put_raw_setting("flips_placed", "{}");
    EXPECT_FALSE(has(screen("flips"), "marked Ordered"));
}

TEST_F(FlipsScreen, DealsTabShowsTheFirst40) {
    MarketScan s = scan_of({});
    // seed takes its own copy, so s can be filled with deals and published again further down.
    seed(s);
    EXPECT_TRUE(has(screen("deals"), R"(<div class="body"><p>No deals in the last scan. The app looks again every 15 minutes.</p></div>)"));
    reset_market_state_for_tests();
    // The names carry a "<" to check escaping in the cell, the row's copy value and the button.
    // The row key joins the type id and the price with two decimals, so 12.5 becomes 1:12.50.
    for (int64_t i = 1; i <= 55; ++i)
        s.deals.push_back({.name = "D<" + std::to_string(i), .kind = "instant", .type_id = i, .price = 12.5,
                           .units = 3, .profit_per_unit = 2});
    seed(s);
    const std::string html = screen("deals");
    EXPECT_EQ(count_of(html, "<tr data-key="), 40u);
    EXPECT_TRUE(has(html, R"(<tr data-key="1:12.50" data-copyv="D&lt;1"><td>D&lt;1</td><td>instant</td>)"));
    EXPECT_TRUE(has(html, R"(data-copy="D&lt;1" title="Copy the item name for the market search">Copy name</button>)"));
    EXPECT_TRUE(html.starts_with("<!--keep-->"));
}

TEST(FlipsBuilders, TrimmedNumbersAndCopyButtons) {
    struct Case { double in; std::string three, two; };
    // 0.1234 separates the two precisions. -0.0001 rounds to zero and must lose its sign too, or
    // the page would show "-0".
    const Case cases[] = {{2.5, "2.5", "2.5"}, {3.0, "3", "3"}, {0.0, "0", "0"}, {0.1234, "0.123", "0.12"}, {-0.0001, "0", "0"}};
    for (const auto& c : cases) {
        EXPECT_EQ(format_trimmed3(c.in), c.three) << c.in;
        EXPECT_EQ(format_trimmed2(c.in), c.two) << c.in;
    }
    // The label has thousands separators but the copied text has none, so it can be pasted as a
    // plain number.
    EXPECT_EQ(copy_price_button(1234.5, "Copy <it>"),
              R"(<button type="button" class="mini" data-copy="1234.50" title="Copy &lt;it&gt;">1,234.50</button>)");
    EXPECT_EQ(copy_quantity_button(12345),
              R"(<button type="button" class="mini" data-copy="12345" title="Copy quantity">12,345</button>)");
    const std::string options = render_trade_hub_options(domain::kTradeHubs[1]);
    EXPECT_TRUE(options.starts_with(R"(<option value="60003760">Jita</option><option value="60008494" selected>Amarr</option>)"));
}

}  // namespace
}  // namespace vantrel::app

namespace vantrel::app {
namespace {

TEST(FlipsChart, TheItemIsChartedOverItsLast30DaysAboveTheTab) {
    test::HttpFake esi;
    test::EsiTestEnv env{esi.base_url()};
    reset_market_state_for_tests();
    // Dates are counted from the fake clock, not the machine's, so the replies and the rendered
    // chart agree on what today is.
    const std::string today = domain::date_text(static_cast<int64_t>(env.clock.now()));
    std::string days = "[";
    // Sends 90 days, oldest first, which is more than the chart may show. The 30-day window
    // includes today, so the day 29 back must appear and the day 30 back must not.
    for (int d = 89; d >= 0; --d)
        days += fmt::format(R"({}{{"date":"{}","average":{},"volume":5,"lowest":9,"highest":12}})", d == 89 ? "" : ",",
                            domain::date_minus_days(today, d), 10 + d);
    esi.reply("GET", "/markets/10000002/history", test::expired_json(200, days + "]"));
    esi.reply("POST", "/universe/names",
              test::expired_json(200, R"([{"id":34,"name":"Tritanium","category":"inventory_type"}])"));
    // Answers the page's other requests with an empty list, so the test need not script them.
    esi.set_fallback([](const test::FakeRequest&) { return test::expired_json(200, "[]"); });

    const std::string html = render_flips_screen("staples", 34, {});
    EXPECT_TRUE(has(html, "<h2>Tritanium</h2>")) << html;
    EXPECT_TRUE(has(html, "30 days in The Forge · Tritanium"));
    EXPECT_TRUE(has(html, R"(Click an item in the list to chart it. <a href="/market?type_id=34">Hub prices</a>)"));
    EXPECT_TRUE(has(html, domain::date_minus_days(today, 29)));
    EXPECT_FALSE(has(html, domain::date_minus_days(today, 30)));
    EXPECT_LT(html.find("<h2>Tritanium</h2>"), html.find("<h2>Staples</h2>"));
    esi.stop();
}

}  // namespace
}  // namespace vantrel::app
