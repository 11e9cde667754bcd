/*
 * Checks how the market page presents one item, from small text helpers up to whole rendered
 * pages. The early tests call functions on hand-built contexts, and the later ones render HTML and
 * search it for exact fragments. The pages are fed in three ways: with ESI out of contact, with an
 * order book put straight into the store, and with fake ESI and Fuzzwork servers. The installed
 * item view and the held prices outlive a single test, so tests put the former view back and clear
 * the prices. The recent-items list is saved only while a ForegroundRender is alive.
 */
#include "app/market/market_item_view.hpp"

#include "app/market/market_page.hpp"
#include "app/market/order_book_store.hpp"
#include "app/market/structure_markets.hpp"
#include "app/pagekit/page_cache.hpp"
#include "app/readmodel/prices.hpp"
#include "domain/trade/dates.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/market_universe.hpp"
#include "tests/support/market_replies.hpp"
#include "tests/support/raw_settings.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

// A small positive status rounds up to 0.1 and never down to 0.0, so 0.04 and 0.049 both read as
// 0.1. A small negative one becomes 0.0 without a minus sign. Elsewhere halves go away from zero:
// 0.45 gives 0.5 and -0.45 gives -0.5.
TEST(SecurityText, RoundsTheWayTheGameShowsIt) {
    struct Case { double status; std::string want; };
    const Case cases[] = {{0.04, "0.1"}, {0.45, "0.5"}, {-0.45, "-0.5"}, {0.0, "0.0"},
                          {-0.04, "0.0"}, {1.0, "1.0"}, {0.049, "0.1"}, {0.05, "0.1"}};
    for (const auto& c : cases) EXPECT_EQ(security_text(c.status), c.want) << c.status;
}

// The first argument is the hub's price and the second the price being judged, so 12.5 against 10
// means 2.50 under the hub. A gap of 0.004 counts as equal. The last case differs by 24,990, which
// the short form shows as 25.0k, and the hub name is escaped for HTML.
TEST(HubComparison, WithinHalfACentIsTheSame) {
    EXPECT_EQ(hub_comparison_text(10.004, 10.0, "Jita"), "the same as Jita");
    EXPECT_EQ(hub_comparison_text(12.5, 10.0, "Jita"), R"(<span class="good">2.50 under Jita</span>)");
    EXPECT_EQ(hub_comparison_text(10.0, 25'000, "A&B"), R"(<span class="bad">25.0k over A&amp;B</span>)");
}

TEST(HistoryRegion, CandidatesInOrderAndTheChoice) {
    auto systems = std::make_shared<SystemsMap>();
    (*systems)[30002187] = {"Amarr", 1.0, 10000043};
    MarketContext c;
    c.systems = systems;
    // Pointers into the constant hub table and the shared map stay valid for the whole test, so
    // the context can be altered in place for the second half.
    c.hub = &domain::kTradeHubs[2];   // Dodixie's region last
    c.origin_system = 30002187;
    c.scope.scope.kind = domain::BrowserScope::Kind::WithinJumps;
    c.scope.regions = {10000043, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    c.region_names = {{10000002, "The Forge"}, {10000043, "Domain"}};
    // The origin's region comes first and isn't repeated when the scope lists it again. Regions 8
    // and 9 are cut by the limit, yet the player's hub region still gets its place at the end.
    EXPECT_EQ(history_region_candidates(c), (std::vector<int64_t>{10000043, 1, 2, 3, 4, 5, 6, 7, 10000032}));

    // Choosing one hub puts that hub's region in front and drops the origin's region. With the
    // scope set to Anywhere, the scope's region list is ignored too, which leaves two candidates.
    c.range = domain::RangeHub{60003760};   // one hub: its region first
    c.scope.scope.kind = domain::BrowserScope::Kind::Anywhere;
    const auto candidates = history_region_candidates(c);
    EXPECT_EQ(candidates, (std::vector<int64_t>{10000002, 10000032}));

    // A requested region wins if it is a candidate or has a name in region_names. Otherwise the
    // first candidate is used, here 10000002, so an old or mistyped address still gives a usable
    // chart.
    struct Case { std::optional<int64_t> hreg; int64_t want; };
    const Case cases[] = {
        {std::nullopt, 10000002},
        {10000032, 10000032},   // a candidate
        {10000043, 10000043},   // no candidate, but a known region
        {10000999, 10000002},   // unknown: the default
    };
    for (const auto& k : cases) {
        c.query.hreg = k.hreg;
        // The 0 printed for an absent hreg only labels a failure message; the function itself
        // receives the empty optional.
        EXPECT_EQ(chosen_history_region(c, candidates), k.want) << k.hreg.value_or(0);
    }
}

// Builds one hub's prices by its index in kTradeHubs. An empty optional means that the hub has no
// such price, which is not the same as the 0.0 used below.
HubPrices hub_row(size_t i, std::optional<double> sell, std::optional<double> buy) {
    HubPrices p;
    p.hub = domain::kTradeHubs[i];
    p.best_sell = sell;
    p.best_buy = buy;
    return p;
}

// A sell price of zero counts as no price: Jita's 0.0 shows a dash and can't win, although it is
// the lowest number. Amarr and Dodixie tie at 5.00, and only the earlier row is marked best.
TEST(HubRows, OnlyTheFirstCheapestIsBestAndNeverAZero) {
    MarketContext c;
    c.hub = &domain::kTradeHubs[1];   // Amarr is the player's hub
    c.distances = {{30000142, 3}};
    const std::vector<HubPrices> rows = {hub_row(0, 0.0, 4.0), hub_row(1, 5.0, std::nullopt),
                                         hub_row(2, 5.0, 4.5), hub_row(3, std::nullopt, std::nullopt)};
    // Rens is listed as having no data from either source, so its cells say so. Jita's missing
    // sell price gets a plain dash, because that hub isn't in this list.
    const std::vector<int64_t> without = {domain::kTradeHubs[3].station_id};
    // The rows are compared as one whole string, so a change to any attribute or space shows up.
    // Amarr's row needs the R"~( delimiter, because its title contains a closing bracket followed
    // by a quote, which would end a plain raw string early. Only Jita has a distance, so the
    // others show a dash in the jumps column.
    const std::string want =
        R"(<tr class=""><td>Jita</td><td class="num">—</td><td class="num"><button type="button" class="mini" data-copy="4.00" title="Copy the price">4.00</button></td><td class="num">3</td></tr>)"
        R"~(<tr class="best"><td>Amarr <span class="muted small" title="Your trade hub (Flip finder > Trade hub)">★</span></td><td class="num"><button type="button" class="mini" data-copy="5.00" title="Copy the price">5.00</button></td><td class="num">—</td><td class="num">—</td></tr>)~"
        R"(<tr class=""><td>Dodixie</td><td class="num"><button type="button" class="mini" data-copy="5.00" title="Copy the price">5.00</button></td><td class="num"><button type="button" class="mini" data-copy="4.50" title="Copy the price">4.50</button></td><td class="num">—</td></tr>)"
        R"(<tr class=""><td>Rens</td><td class="num"><span class="muted" title="ESI didn't answer and Fuzzwork doesn't track this hub">no data</span></td><td class="num"><span class="muted" title="ESI didn't answer and Fuzzwork doesn't track this hub">no data</span></td><td class="num">—</td></tr>)";
    EXPECT_EQ(render_hub_rows(c, rows, without), want);
}

class RecentItemsTest : public ::testing::Test {
protected:
    test::EsiTestEnv env;
};

TEST_F(RecentItemsTest, NewestFirstTenAtMostOnlyForThePlayer) {
    remember_recent_item(5);   // a background render
    EXPECT_EQ(test::raw_setting("market_recent"), std::nullopt);
    ForegroundRender foreground;
    // The stored list holds items of mixed kinds. The text and the fraction are dropped, the
    // negative whole number is kept, and 7 moves from the end to the front instead of appearing
    // twice.
    test::put_raw_setting("market_recent", R"([3,"x",-4,2.5,7])");
    remember_recent_item(7);
    EXPECT_EQ(test::raw_setting("market_recent"), "[7,3,-4]");
    remember_recent_item(3);
    EXPECT_EQ(test::raw_setting("market_recent"), "[3,7,-4]");
    // The second 3 is there to reveal a write: rebuilding the list would drop it, so finding it
    // still in place shows that the setting was left alone.
    test::put_raw_setting("market_recent", "[3,7,-4,3]");
    remember_recent_item(3);   // already first: nothing written
    EXPECT_EQ(test::raw_setting("market_recent"), "[3,7,-4,3]");
    // A stored value that isn't a list counts as empty and is replaced by the next remembered
    // item.
    test::put_raw_setting("market_recent", R"({"a":1})");
    remember_recent_item(9);
    EXPECT_EQ(test::raw_setting("market_recent"), "[9]");
    // Eleven more items join the 9 already held. Ten places remain, so 9 and 10 fall off the end.
    for (int64_t t = 10; t <= 20; ++t) remember_recent_item(t);
    EXPECT_EQ(test::raw_setting("market_recent"), "[20,19,18,17,16,15,14,13,12,11]");
}

TEST(MarketItemView, WithoutContactEveryEsiPanelSaysSo) {
    test::EsiTestEnv env{std::nullopt, ""};
    set_structure_scan_for_tests({});
    test::write_market_universe();
    // The page reaches the item view through an installed function, and the setter returns the one
    // it replaces. Keeping that value lets the test put it back for whichever test runs next.
    const MarketItemView previous = set_market_item_view(render_item_view);
    std::string html;
    {
        // The foreground scope covers just this render. Without it the page would still be drawn,
        // but market_recent would stay unset and the check for [34] below would fail.
        ForegroundRender foreground;
        html = render_market_page({{"type_id", "34"}});
    }
    set_market_item_view(previous);
    // The same message appears in two spellings: this alert escapes the apostrophe, while the
    // panels below carry it as it is. The searches are literal, so each must keep its own form.
    EXPECT_NE(html.find(R"(<p class="alert bad">1 region(s) didn't answer: Couldn&#39;t reach ESI.</p>)"),
              std::string::npos) << html;
    EXPECT_NE(html.find(R"(<section class="panel mb-chart"><p class="bad body">Couldn't reach ESI.</p></section>)"),
              std::string::npos);
    EXPECT_NE(html.find(R"(<section class="panel mb-hubs"><header><h2>Trade hubs</h2></header><p class="bad body">Couldn't reach ESI.</p></section>)"),
              std::string::npos);
    EXPECT_NE(html.find(R"(<div class="kpi"><h3>Sold / day</h3><div class="big">—</div><p class="small muted">30-day average, region</p></div>)"),
              std::string::npos);
    EXPECT_NE(html.find("<h2>Tritanium</h2>"), std::string::npos);
    EXPECT_NE(html.find(R"(<p class="muted small body">No sell orders )"), std::string::npos);
    EXPECT_EQ(test::raw_setting("market_recent"), "[34]");
    // The side panel lists it under Recent on the next page.
    const std::string list = render_market_page({});
    EXPECT_NE(list.find("<span class=\"nm\">Tritanium</span>"), std::string::npos);

    // An id without a known name uses the number itself as the heading, and the view must cope
    // with a context that holds nothing.
    const std::string unknown = render_item_view(MarketContext{}, 777);
    EXPECT_NE(unknown.find("<h2>777</h2>"), std::string::npos);
}

// Builds a Tritanium order of three units with station range. Callers vary the fields that decide
// ranking, and the fixed volume makes totals easy to check: four sell orders give 12 units.
domain::MarketOrder held_order(int64_t id, double price, int64_t system, int64_t location, bool buy = false) {
    domain::MarketOrder o;
    o.order_id = id;
    o.type_id = 34;
    o.price = price;
    o.volume_remain = 3;
    o.system_id = system;
    o.location_id = location;
    o.is_buy_order = buy;
    o.range = domain::order_range_text("station");
    return o;
}

// The Forge's book held, every outside service unreachable.
TEST(MarketItemView, KeyFiguresNearestSellerAndACrossedSpread) {
    // Nothing is expected to answer on port 9 of the local machine, so the figures below must come
    // from the book placed in the store.
    test::EsiTestEnv env{"http://127.0.0.1:9"};
    env.home().set_env(std::string(kFuzzworkBaseVar), "http://127.0.0.1:9");
    reset_prices_for_tests();
    set_structure_scan_for_tests({});
    // The cheapest sell order is one jump away in Perimeter at 10, while Jita, the origin, has
    // sellers at 12, 11 and 11. That separates the best price from the nearest seller. The buy
    // order at 10.5 lies above the best sell, so the spread is shown as crossed and not as a
    // negative amount.
    const std::vector<domain::MarketOrder> orders = {
        held_order(1, 12, 30000142, 60003760), held_order(2, 10, 30000144, 60000001),
        held_order(3, 11, 30000142, 60003760), held_order(4, 11, 30000142, 60000002),
        held_order(5, 10.5, 30000144, 60000001, true)};
    order_book_store().book_put(10000002, std::make_shared<const domain::OrderBook>(domain::make_order_book(orders)));
    auto systems = std::make_shared<SystemsMap>();
    (*systems)[30000142] = {"Jita", 0.9, 10000002};
    (*systems)[30000144] = {"Perimeter", 0.04, 10000002};
    MarketContext c;
    c.systems = systems;
    c.distances = {{30000142, 0}, {30000144, 1}};
    c.origin_system = 30000142;
    c.scope = {{domain::BrowserScope::Kind::WithinJumps, 0, 10}, "within 10 jumps of Jita", {10000002}};
    c.query.type_id = 34;
    const std::string html = render_item_view(c, 34);
    // Takes the book out of the shared store again, so later tests don't find these orders for The
    // Forge.
    order_book_store().book_put(10000002, nullptr);
    reset_prices_for_tests();

    EXPECT_NE(html.find(R"(<div class="kpi"><h3>Best sell</h3><div class="big">10.00</div><p class="small muted">Perimeter</p></div>)"
                        R"(<div class="kpi"><h3>Best buy</h3><div class="big">10.50</div><p class="small muted">Perimeter</p></div>)"
                        R"(<div class="kpi"><h3>Spread</h3><div class="big">crossed</div><p class="small muted">the best buy is at another station</p></div>)"),
              std::string::npos) << html;
    // Fewest jumps, then the lower price, then the earlier seller.
    EXPECT_NE(html.find(R"(<div class="kpi"><h3>Nearest seller</h3><div class="big">in system</div><p class="small muted">Jita · 11.00</p></div>)"),
              std::string::npos);
    // Orders 3 and 4 tie on jumps and price. The station id in the form shows that order 3, the
    // earlier one, was taken.
    EXPECT_NE(html.find(R"(<input type="hidden" name="location_id" value="60003760"><input type="hidden" name="mode" value="destination"><input type="hidden" name="who" value="0"><button class="btn sm" title="Set destination to the nearest seller: Jita IV - Moon 4 - Caldari Navy Assembly Plant">)"),
              std::string::npos);
    // Perimeter's status of 0.04 goes through the same upward rounding on the page.
    EXPECT_NE(html.find(R"(<span class="mb-sec">0.1</span>)"), std::string::npos);
    EXPECT_NE(html.find("4 orders · 12 units</span>"), std::string::npos);
    EXPECT_NE(html.find("1 order · 3 units</span>"), std::string::npos);
}

// Steps one character past each hit, so overlapping matches would be counted as well.
size_t count_of(const std::string& text, std::string_view what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Cuts out the text from the opening tag up to the first closing section tag, so it suits sections
// without nested ones. A missing panel gives an empty string, which makes the searches and counts
// on it fail visibly.
std::string section(const std::string& html, std::string_view open) {
    const size_t at = html.find(open);
    if (at == std::string::npos) return "";
    return html.substr(at, html.find("</section>", at) - at);
}

using test::FakeReply;
using test::FakeRequest;



// 260 Jita sellers on pages of 50, the cheapest on the last page; Amarr's orders
// fail; 400 days of Forge history, some without a low or a high.
class MarketItemViewFakeTest : public ::testing::Test {
protected:
    test::HttpFake esi;
    test::HttpFake fuzzwork;
    // Must stay declared after esi, because members are built in order and this one needs the
    // server's address.
    test::EsiTestEnv env{esi.base_url()};

    MarketItemViewFakeTest() {
        env.home().set_env(std::string(kFuzzworkBaseVar), fuzzwork.base_url());
        reset_prices_for_tests();
        set_structure_scan_for_tests({});
        // Only station 60008494, Amarr, has figures here. The other stations answer with zero
        // prices and zero orders, and Amarr's prices arrive as text where the zeros are numbers.
        fuzzwork.on("GET", "/aggregates/", [](const FakeRequest& req) {
            if (req.query.starts_with("station=60008494"))
                return FakeReply::json(200, R"({"34":{"sell":{"min":"6.5","orderCount":"3"},"buy":{"max":"4","orderCount":"2"}}})");
            return FakeReply::json(200, R"({"34":{"sell":{"min":0,"orderCount":0},"buy":{"max":0,"orderCount":0}}})");
        });
        esi.on("GET", "/markets/10000002/orders", [](const FakeRequest& req) {
            const int page = std::stoi(test::query_value(req, "page", "1"));
            std::string body = "[";
            for (int i = 0; i < (page < 6 ? 50 : 10); ++i) {
                const int n = (page - 1) * 50 + i;
                // Prices rise with n from 10, except the very last order, n = 259, which costs 5.
                // A reader that stops before page six would miss the best price.
                const double price = page == 6 && i == 9 ? 5.0 : 10.0 + n;
                body += fmt::format(
                    R"({}{{"duration":90,"is_buy_order":false,"issued":"2026-12-01T10:00:00Z","location_id":60003760,)"
                    R"("min_volume":1,"order_id":{},"price":{},"range":"region","system_id":30000142,"type_id":34,)"
                    R"("volume_remain":2,"volume_total":2}})",
                    i ? "," : "", 1000 + n, price);
            }
            return test::expired_json(200, body + "]").with_header("X-Pages", "6");
        });
        // Amarr's failure pushes that hub onto the Fuzzwork figures, while the next three regions
        // answer properly with no orders.
        esi.reply("GET", "/markets/10000043/orders", test::expired_json(503, R"({"error":"down"})"));
        for (std::string_view region : {"10000032", "10000030", "10000042"})
            esi.reply("GET", fmt::format("/markets/{}/orders", region), test::expired_json(200, "[]"));
        std::string days = "[";
        const std::string today = domain::date_text(static_cast<int64_t>(env.clock.now()));
        // Counts down so that the oldest day comes first. Each day whose distance from today
        // divides by 7, today included, lacks both its low and its high.
        for (int d = 399; d >= 0; --d) {
            const std::string low_high = d % 7 == 0 ? "" : R"(,"lowest":9,"highest":12)";
            days += fmt::format(R"({}{{"date":"{}","average":10.5,"volume":{}{}}})", d == 399 ? "" : ",",
                                domain::date_minus_days(today, d), 100 + d, low_high);
        }
        esi.reply("GET", "/markets/10000002/history", test::expired_json(200, days + "]"));
        esi.set_fallback([](const FakeRequest&) { return test::expired_json(200, "[]"); });
    }
    ~MarketItemViewFakeTest() override {
        esi.stop();
        fuzzwork.stop();
        // Cleared here as well as in the constructor, so prices from these servers don't reach
        // tests outside this fixture.
        reset_prices_for_tests();
    }
};

TEST_F(MarketItemViewFakeTest, HubsHistoryAndBooksOfABusyItem) {
    test::write_market_universe();
    const MarketItemView previous = set_market_item_view(render_item_view);
    const std::string html = render_market_page({{"type_id", "34"}, {"days", "30"}, {"jumps", "Jita"}});
    set_market_item_view(previous);

    const std::string hubs = section(html, R"(<section class="panel mb-hubs">)");
    // One row per hub, even where a hub has no orders. Jita wins at 5.00 against Amarr's fallback
    // price of 6.50.
    EXPECT_EQ(count_of(hubs, "<tr class="), 5u) << hubs;
    EXPECT_EQ(count_of(hubs, R"(<tr class="best">)"), 1u);
    EXPECT_NE(hubs.find(R"(<tr class="best"><td>Jita <span class="muted small")"), std::string::npos);
    EXPECT_NE(hubs.find(R"~(<td>Jita <span class="muted small" title="Your trade hub (Flip finder > Trade hub)">★</span></td><td class="num"><button type="button" class="mini" data-copy="5.00")~"),
              std::string::npos);
    EXPECT_NE(hubs.find(kHubsFallbackWarning), std::string::npos);
    EXPECT_NE(hubs.find(R"(<td>Amarr</td><td class="num"><button type="button" class="mini" data-copy="6.50")"),
              std::string::npos);
    EXPECT_NE(hubs.find("the same as Jita"), std::string::npos);

    const std::string chart = section(html, R"(<section class="panel mb-chart">)");
    // The days parameter trims the 400 days served to the 30 drawn.
    EXPECT_EQ(count_of(chart, R"("date":)"), 30u);
    // The link for the chosen span carries the other choices along, including avail=1, which the
    // request never named.
    EXPECT_NE(chart.find(R"(<a class="on" href="/market?jumps=Jita&amp;type_id=34&amp;avail=1&amp;days=30">30D</a>)"),
              std::string::npos) << chart.substr(0, 1500);

    const std::string sellers = section(html, R"(<section class="panel mb-book"><header><h2>Sellers)");
    // The totals cover the whole book, 260 orders of two units each, although the table stops at
    // 200 rows.
    EXPECT_NE(sellers.find("260 orders · 520 units · first 200 shown"), std::string::npos);
    EXPECT_EQ(count_of(sellers, R"(<tr title="Expires in)"), 200u);
    EXPECT_NE(html.find(R"(<div class="kpi"><h3>Best sell</h3><div class="big">5.00</div>)"), std::string::npos);
}

}  // namespace
}  // namespace vantrel::app
