/*
 * Runs whole flip scans against a fake ESI and checks the prices, flips, deals, notes and status
 * text that result; two smaller tests first call the candidate filter and the price lookup on
 * hand-made books. The fixture resets the shared state, chooses the hub, writes two pilots and
 * registers the replies, all before run_flip_scan() is called. The fake answers on threads of its
 * own, so the history counter has a mutex and the switch for a failing page is atomic.
 */
#include "app/market/flip_scan.hpp"

#include "app/market/market_state.hpp"
#include "app/market/trade_hub_choice.hpp"
#include "core/db/sqlite.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "core/storage/token_refresh.hpp"
#include "domain/trade/dates.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

using domain::trade::TypeBook;
using test::FakeReply;
using test::FakeRequest;

TypeBook counted(int64_t type_id, int32_t buys, int32_t sells) {
    TypeBook b;
    b.type_id = type_id;
    b.buy_orders = buys;
    b.sell_orders = sells;
    return b;
}

TEST(BusiestCandidates, TenOrdersOrMoreAndTheBusiestSevenThousand) {
    // Buy and sell orders are added up: type 1 has 5 + 4 = 9 and goes, type 2 has 5 + 5 = 10 and
    // stays. Type 3 shows that one side alone is enough.
    auto kept = busiest_candidates({counted(1, 5, 4), counted(2, 5, 5), counted(3, 0, 12), counted(4, 9, 0)});
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].type_id, 3) << "12 orders first";
    EXPECT_EQ(kept[1].type_id, 2) << "10 orders stay, 9 go";

    std::vector<TypeBook> many;
    // The counts run from 10 to 986, so every type passes the minimum and only the cap removes
    // any. Each count is shared by eight or nine types, which puts a tie at the cut.
    for (int64_t id = 1; id <= 8000; ++id) many.push_back(counted(id, 10 + static_cast<int32_t>(id % 977), 0));
    kept = busiest_candidates(many);
    ASSERT_EQ(kept.size(), 7000u);
    int32_t least_kept = std::numeric_limits<int32_t>::max();
    for (const auto& b : kept) least_kept = std::min(least_kept, b.buy_orders);
    for (const auto& b : many) {
        // Types level with the least kept may fall on either side. Here the cut runs through the
        // nine types with 121 orders, seven of which fit, so only busier ones are required to be
        // there.
        if (b.buy_orders <= least_kept) continue;
        EXPECT_TRUE(std::ranges::any_of(kept, [&](const TypeBook& k) { return k.type_id == b.type_id; })) << b.type_id;
    }
}

TEST(BestPricesForTypes, EveryListedTypeWithItsBookOrZeros) {
    domain::TypeBooks books;
    TypeBook both = counted(34, 1, 1);
    both.best_buy = 4.5;
    both.lowest_sell = 5.5;
    TypeBook buyers_only = counted(35, 1, 0);
    buyers_only.best_buy = 7;
    // A book without sellers has infinity as its lowest sell, and the lookup passes that on
    // unchanged. Type 36 has no book at all and gets zeros, so the two cases stay distinct.
    buyers_only.lowest_sell = std::numeric_limits<double>::infinity();
    books.emplace(34, both);
    books.emplace(35, buyers_only);
    const std::vector<int64_t> ids{34, 35, 36};
    const HubBestPrices got = best_prices_for_types(books, ids);
    EXPECT_EQ(got, (HubBestPrices{{34, {4.5, 5.5}}, {35, {7, std::numeric_limits<double>::infinity()}}, {36, {0, 0}}}));
}

constexpr int64_t kAna = 90000001, kBob = 90000002;
constexpr int64_t kAmarrStation = 60008494, kAmarrRegion = 10000043;

std::string order(int64_t id, int64_t type_id, double price, int64_t volume, bool buy,
                  int64_t location = kAmarrStation) {
    return fmt::format(R"({{"order_id":{},"type_id":{},"price":{},"volume_remain":{},"volume_total":{},)"
                       R"("is_buy_order":{},"location_id":{},"system_id":30002187,"range":"station",)"
                       R"("duration":90,"min_volume":1,"issued":"2026-01-01T00:00:00Z"}})",
                       id, type_id, price, volume, volume, buy ? "true" : "false", location);
}

// `days` days of history up to today: 100 a day around 950 .. 1,250, averaging 1,100.
std::string history_body(int days) {
    // The dates count back from the ESI clock, so the history is recent whenever the test runs.
    // With 20 days the first entry is 19 days ago and the last is today.
    const std::string today = domain::date_text(static_cast<int64_t>(core::esi_now()));
    boost::json::array out;
    for (int d = days - 1; d >= 0; --d)
        out.push_back({{"date", domain::date_minus_days(today, d)},
                       {"average", 1100},
                       {"highest", 1250},
                       {"lowest", 950},
                       {"order_count", 30},
                       {"volume", 100}});
    return boost::json::serialize(out);
}

// Amarr's book over two pages: Tritanium (34) a flip with ten competing orders
// and Ana's own best bid, Pyerite (35) with nine orders, Mexallon (36) a deal,
// Isogen (37) a deal that ESI has no history of, and an order elsewhere in the region.
class FlipScan : public ::testing::Test {
protected:
    test::HttpFake esi;
    // `esi` has to be declared before this member, whose initialiser asks it for its address.
    test::EsiTempHome env{esi.base_url()};
    std::mutex history_mutex;
    std::map<int64_t, int> history_asks;
    OrderBookStore store;   // of this test alone

    FlipScan() {
        core::reset_token_refresh_state_for_tests();
        reset_market_state_for_tests();
        EXPECT_TRUE(set_trade_hub(kAmarrStation));
        core::CharacterMap pilots;
        pilots[kAna] = test::pilot_record(kAna, "Ana", "Main", "trader");
        pilots[kBob] = test::pilot_record(kBob, "Bob", "Alt");
        const auto file = core::config()->characters_file;
        std::filesystem::create_directories(file.parent_path());
        EXPECT_TRUE(core::write_character_records(file, pilots));

        std::vector<std::string> first, second;
        for (int i = 0; i < 5; ++i) first.push_back(order(100 + i, 34, 1000, 50, true));
        for (int i = 0; i < 5; ++i) first.push_back(order(200 + i, 34, 1200 + i, 10, false));
        // The highest bid for Tritanium at this station. Order 300 is also in Ana's own order list
        // below, so it must be left out of the competition.
        first.push_back(order(300, 34, 1000.5, 50, true));   // Ana's
        // Four bids and five offers make nine orders, one short of the minimum, so the wide gap
        // between 1,000 and 1,500 must not make Pyerite a candidate.
        for (int i = 0; i < 4; ++i) second.push_back(order(400 + i, 35, 1000, 5, true));
        for (int i = 0; i < 5; ++i) second.push_back(order(500 + i, 35, 1500, 5, false));
        second.push_back(order(600, 36, 1000, 10, true));
        second.push_back(order(601, 36, 900, 5, false));
        second.push_back(order(602, 36, 1300, 5, false));
        second.push_back(order(610, 37, 1000, 10, true));   // a deal without history
        second.push_back(order(611, 37, 900, 5, false));
        // At 2,000 this would be the best Tritanium bid by far if orders from outside the hub
        // station were let into its prices.
        second.push_back(order(700, 34, 2000, 5, true, 60008495));   // another station
        pages = {"[" + fmt::format("{}", fmt::join(first, ",")) + "]",
                 "[" + fmt::format("{}", fmt::join(second, ",")) + "]"};
        // The X-Pages header is what announces the second page. `pages` is filled before this
        // handler is registered and isn't changed afterwards, so the fake's threads read it
        // without a lock.
        esi.on("GET", fmt::format("/markets/{}/orders", kAmarrRegion), [this](const FakeRequest& req) {
            const size_t page = req.query.find("page=2") != std::string::npos ? 1 : 0;
            if (page == 1 && broken_page) return FakeReply::json(503, R"({"error":"The datasource is down"})");
            return FakeReply::json(200, pages[page]).with_header("X-Pages", "2");
        });
        esi.on("GET", fmt::format("/markets/{}/history", kAmarrRegion), [this](const FakeRequest& req) {
            // The 8 skips the length of "type_id=", and stoll stops at the first character that is
            // no digit, so parameters after the id do no harm.
            const int64_t type = std::stoll(req.query.substr(req.query.find("type_id=") + 8));
            {
                std::scoped_lock lock(history_mutex);   // the fake answers connections on threads of its own
                ++history_asks[type];
            }
            if (type == 34 || type == 36) return FakeReply::json(200, history_body(20));
            return FakeReply::json(404, R"({"error":"Type not found!"})");
        });
        esi.reply("GET", fmt::format("/characters/{}/orders", kAna),
                  FakeReply::json(200, R"([{"order_id":300,"type_id":34,"price":1000.5,"is_buy_order":true}])"));
        // None of these refusals ends the scan. Bob's orders and Ana's standings are passed over
        // without a note; only the unread skills leave one.
        esi.reply("GET", fmt::format("/characters/{}/orders", kBob), FakeReply::json(403, R"({"error":"forbidden"})"));
        esi.reply("GET", fmt::format("/characters/{}/skills", kAna), FakeReply::json(403, R"({"error":"forbidden"})"));
        esi.reply("GET", fmt::format("/characters/{}/standings", kAna), FakeReply::json(403, R"({"error":"forbidden"})"));
        esi.reply("POST", "/universe/ids", FakeReply::json(500, R"({"error":"down"})"));
        // Only Tritanium gets a name, so Mexallon has to fall back to its id.
        esi.reply("POST", "/universe/names",
                  FakeReply::json(200, R"([{"id":34,"name":"Tritanium","category":"inventory_type"}])"));
    }
    ~FlipScan() override { reset_market_state_for_tests(); }

    std::map<int64_t, int> history_asked() {
        std::scoped_lock lock(history_mutex);
        return history_asks;
    }

    std::vector<std::string> pages;
    std::atomic<bool> broken_page{false};   // read on the fake's threads
};

TEST_F(FlipScan, FindsTheFlipsAndDealsOfTheHubWithoutThePlayersOrders) {
    {
        // Only type 34 is given a category. The block closes this connection before the scan reads
        // the file.
        std::filesystem::create_directories(core::universe_db_path().parent_path());
        auto db = core::DbConn::open(core::universe_db_path());
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec("CREATE TABLE type_info (id INTEGER PRIMARY KEY, category_name TEXT);"
                             "INSERT INTO type_info VALUES (34, 'Material');"));
    }
    auto scan = run_flip_scan(store);
    ASSERT_TRUE(scan) << scan.error();
    EXPECT_EQ(scan->hub.name, "Amarr");
    EXPECT_EQ(scan->trader_name, "Ana");
    EXPECT_EQ(scan->notes, std::vector<std::string>{"Couldn't read trade skills, so fees assume an untrained character."});
    // The first page has 11 orders and the second 15, the one at the other station included: this
    // figure covers the region, while the next counts the types at the hub.
    EXPECT_EQ(scan->region_orders, 26u);
    EXPECT_EQ(scan->hub_types, 4u);
    EXPECT_EQ(scan->my_buy_types, std::set<int64_t>{34});
    // Ana's 1,000.50 bid is no competition: the best bid stays 1,000.
    EXPECT_EQ(scan->hub_prices.at(34), (std::pair{1000.0, 1200.0}));
    EXPECT_EQ(scan->hub_prices.at(36), (std::pair{1000.0, 900.0}));

    // Pyerite's nine orders never had their history read.
    EXPECT_EQ(scan->candidate_count, 1u);
    // Types 36 and 37 have just three and two orders, too few for a flip. Their history is read
    // because someone offers them below the best bid.
    EXPECT_EQ(history_asked(), (std::map<int64_t, int>{{34, 1}, {36, 1}, {37, 1}}));
    EXPECT_EQ(market_view().status, "Checking how fast items sell… 0 / 3");

    ASSERT_EQ(scan->candidates.size(), 1u);
    const auto& flip = scan->candidates[0];
    EXPECT_EQ(flip.name, "Tritanium");
    EXPECT_EQ(flip.category, "Material");
    // One above the best competing bid of 1,000 and, for the sale, one below the lowest offer of
    // 1,200.
    EXPECT_DOUBLE_EQ(flip.buy_at, 1001);
    EXPECT_DOUBLE_EQ(flip.sell_at, 1199);
    // Buying costs 1,001 plus 3 %, or 1,031.03. Selling at 1,199 loses 3 % and 7.5 %, which leaves
    // 1,073.105, so the profit is 42.075 a unit.
    EXPECT_NEAR(flip.profit_per_unit, 1199 * 0.895 - 1001 * 1.03, 1e-9) << "untrained fees: 3 % and 7.5 %";
    EXPECT_EQ(flip.buy_orders, 5u);
    EXPECT_EQ(flip.sell_orders, 5u);

    // Mexallon: 900 under the 925 its bid nets after 7.5 % tax; unnamed, so by its
    // id. Isogen's deal has no history behind it and gives no row.
    ASSERT_EQ(scan->deals.size(), 1u);
    EXPECT_EQ(scan->deals[0].name, "36");
    EXPECT_EQ(scan->deals[0].kind, "instant");
    EXPECT_DOUBLE_EQ(scan->deals[0].price, 900);
    // The bid would take 10, but only 5 are offered at 900, and the next offer, at 1,300, is above
    // the bid.
    EXPECT_EQ(scan->deals[0].units, 5);
    EXPECT_NEAR(scan->deals[0].profit_per_unit, 25, 1e-9);
    EXPECT_GT(scan->scanned_at, 0);
    EXPECT_GE(scan->elapsed_secs, 0);
}

TEST_F(FlipScan, WithoutStaticDataNoItemHasACategory) {
    auto scan = run_flip_scan(store);
    ASSERT_TRUE(scan) << scan.error();
    ASSERT_EQ(scan->candidates.size(), 1u);
    EXPECT_EQ(scan->candidates[0].category, std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(core::universe_db_path())) << "opened read-only, never made";
}

TEST_F(FlipScan, WithoutPilotsEveryOrderIsCompetition) {
    // The fixture has already written the pilots, so the file is removed before the scan to leave
    // it without a trader or any own orders.
    std::filesystem::remove(core::config()->characters_file);
    auto scan = run_flip_scan(store);
    ASSERT_TRUE(scan) << scan.error();
    EXPECT_EQ(scan->trader_name, "");
    EXPECT_EQ(scan->notes, std::vector<std::string>{"No trader set: fees assume an untrained character."});
    EXPECT_TRUE(scan->my_buy_types.empty());
    // With nobody to claim order 300, its 1,000.5 becomes the best bid and it counts as the sixth
    // buy order.
    EXPECT_EQ(scan->hub_prices.at(34), (std::pair{1000.5, 1200.0}));
    ASSERT_EQ(scan->candidates.size(), 1u);
    EXPECT_EQ(scan->candidates[0].buy_orders, 6u);
}

TEST_F(FlipScan, ABookPageThatFailsEndsTheScanWithItsText) {
    broken_page = true;
    auto scan = run_flip_scan(store);
    ASSERT_FALSE(scan);
    // The first page arrived, but half a book would give wrong best prices, so the scan fails as a
    // whole. The text joins the plain explanation with the status, the path and ESI's own words.
    EXPECT_EQ(scan.error(),
              "EVE's servers have a problem; try again in a few minutes [503 /markets/10000043/orders: The datasource is down]");
    EXPECT_TRUE(history_asked().empty());
    // The status still names the download, the step at which the scan stopped.
    EXPECT_EQ(market_view().status, "Downloading the whole Domain order book…");
}

}  // namespace
}  // namespace vantrel::app
