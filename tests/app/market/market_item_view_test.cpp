#include "app/market/market_item_view.hpp"

#include "app/market/market_page.hpp"
#include "app/market/structure_markets.hpp"
#include "app/pagekit/page_cache.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/raw_settings.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

TEST(SecurityText, RoundsTheWayTheGameShowsIt) {
    struct Case { double status; std::string want; };
    const Case cases[] = {{0.04, "0.1"}, {0.45, "0.5"}, {-0.45, "-0.5"}, {0.0, "0.0"},
                          {-0.04, "0.0"}, {1.0, "1.0"}, {0.049, "0.1"}, {0.05, "0.1"}};
    for (const auto& c : cases) EXPECT_EQ(security_text(c.status), c.want) << c.status;
}

TEST(HubComparison, WithinHalfACentIsTheSame) {
    EXPECT_EQ(hub_comparison_text(10.004, 10.0, "Jita"), "the same as Jita");
    EXPECT_EQ(hub_comparison_text(12.5, 10.0, "Jita"), R"(<span class="good">2.50 under Jita</span>)");
    EXPECT_EQ(hub_comparison_text(10.0, 25'000, "A&B"), R"(<span class="bad">25.0k over A&amp;B</span>)");
}

HubPrices hub_row(size_t i, std::optional<double> sell, std::optional<double> buy) {
    HubPrices p;
    p.hub = domain::kTradeHubs[i];
    p.best_sell = sell;
    p.best_buy = buy;
    return p;
}

TEST(HubRows, OnlyTheFirstCheapestIsBestAndNeverAZero) {
    MarketContext c;
    c.hub = &domain::kTradeHubs[1];   // Amarr is the player's hub
    c.distances = {{30000142, 3}};
    const std::vector<HubPrices> rows = {hub_row(0, 0.0, 4.0), hub_row(1, 5.0, std::nullopt),
                                         hub_row(2, 5.0, 4.5), hub_row(3, std::nullopt, std::nullopt)};
    const std::vector<int64_t> without = {domain::kTradeHubs[3].station_id};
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
    test::put_raw_setting("market_recent", R"([3,"x",-4,2.5,7])");
    remember_recent_item(7);
    EXPECT_EQ(test::raw_setting("market_recent"), "[7,3,-4]");
    remember_recent_item(3);
    EXPECT_EQ(test::raw_setting("market_recent"), "[3,7,-4]");
    test::put_raw_setting("market_recent", "[3,7,-4,3]");
    remember_recent_item(3);   // already first: nothing written
    EXPECT_EQ(test::raw_setting("market_recent"), "[3,7,-4,3]");
    test::put_raw_setting("market_recent", R"({"a":1})");
    remember_recent_item(9);
    EXPECT_EQ(test::raw_setting("market_recent"), "[9]");
    for (int64_t t = 10; t <= 20; ++t) remember_recent_item(t);
    EXPECT_EQ(test::raw_setting("market_recent"), "[20,19,18,17,16,15,14,13,12,11]");
}

constexpr std::string_view kUniverse =
    "INSERT INTO regions VALUES (10000002, 'The Forge'), (10000043, 'Domain');"
    "INSERT INTO systems VALUES (30000142, 'Jita', 1, 10000002, 0.9, NULL), (30000144, 'Perimeter', 1, 10000002, 1.0, NULL),"
    " (30002187, 'Amarr', 2, 10000043, 1.0, NULL);"
    "INSERT INTO gates VALUES (30000142, 30000144), (30000144, 30000142);"
    "INSERT INTO type_info VALUES (34, 'Tritanium', 18, 'Mineral', 4, 'Material', NULL, 1, 0.01, 1);"
    "INSERT INTO market_types VALUES (34, 'Tritanium', 18, 0.01);";

void write_universe() {
    auto conn = core::open_universe_db(core::universe_db_path());
    ASSERT_TRUE(conn) << conn.error().text;
    ASSERT_TRUE(conn->exec(kUniverse));
    std::filesystem::last_write_time(core::universe_db_path(), std::filesystem::file_time_type::clock::now() +
                                                                   std::chrono::seconds(rand() % 100000));
}

TEST(MarketItemView, WithoutContactEveryEsiPanelSaysSo) {
    test::EsiTestEnv env{std::nullopt, ""};
    set_structure_scan_for_tests({});
    write_universe();
    const MarketItemView previous = set_market_item_view(render_item_view);
    std::string html;
    {
        ForegroundRender foreground;
        html = render_market_page({{"type_id", "34"}});
    }
    set_market_item_view(previous);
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

    const std::string unknown = render_item_view(MarketContext{}, 777);
    EXPECT_NE(unknown.find("<h2>777</h2>"), std::string::npos);
}

}  // namespace
}  // namespace vantrel::app
