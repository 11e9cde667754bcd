/*
 * Checks the three queues of trade tickets: best flips to buy, loose stock to sell and beaten
 * orders to reprice. A test seeds a finished market scan, adds settings or fake ESI replies, and
 * compares the items that come out. The scan supplies hub prices and the trader's name, the
 * pilot's assets or orders supply what to act on, and marks in the settings hide what was just
 * handled. The market state is shared by the process, so the fixture clears it before and after a
 * test.
 */
#include "app/market/ticket_queues.hpp"

#include "app/market/market_state.hpp"
#include "app/market/trade_hub_choice.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/market_replies.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/raw_settings.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

using domain::trade::TicketItem;
using test::FakeReply;
using test::FakeRequest;

constexpr int64_t kMain = 90000001, kTrader = 90000002;
constexpr int64_t kJitaStation = 60003760;

// Profit and margin are taken as given and not worked out from the fixed prices, so a test can
// rank candidates freely. With 1000 units a day, a profit of 10000 a unit makes 10000000 a day.
domain::FlipCandidate candidate(int64_t type_id, double profit_per_unit, double margin_pct) {
    domain::FlipCandidate c;
    c.name = fmt::format("Item {}", type_id);
    c.type_id = type_id;
    c.buy_at = 1000;
    c.sell_at = 1200;
    c.profit_per_unit = profit_per_unit;
    c.margin_pct = margin_pct;
    c.volume_per_day = 1000;
    c.units_per_day = 1000;
    c.profit_per_day = profit_per_unit * 1000;
    c.buy_fraction = 0.5;
    c.buy_orders = 1;
    c.sell_orders = 1;
    return c;
}

// Dereferences without a check, so the queue must hold a value; callers that want a readable
// failure assert that first.
std::vector<std::string> keys(const TicketItems& items) {
    std::vector<std::string> out;
    for (const auto& i : *items) out.push_back(i.key);
    return out;
}

class TicketQueues : public ::testing::Test {
protected:
    // Declared before the environment, which takes its address.
    test::HttpFake esi;
    test::EsiTempHome env{esi.base_url()};

    TicketQueues() {
        reset_market_state_for_tests();
        core::CharacterMap pilots;
        pilots[kMain] = test::pilot_record(kMain, "Mia");
        pilots[kMain].main = true;
        pilots[kTrader] = test::pilot_record(kTrader, "Tom", "Alt", "trader");
        const auto file = core::config()->characters_file;
        std::filesystem::create_directories(file.parent_path());
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions return from the function
        // and can't be used in a constructor.
        EXPECT_TRUE(core::write_character_records(file, pilots));
    }
    ~TicketQueues() override { reset_market_state_for_tests(); }

    static void seed(MarketScan scan) {
        // A scan has to be claimed before it can be finished. A failure here leaves seed() but not
        // the test that called it.
        ASSERT_TRUE(claim_market_scan());
        finish_market_scan(std::make_shared<const MarketScan>(std::move(scan)));
    }
};

TEST_F(TicketQueues, BuyQueueStaplesFirstPastTheFiltersButNeverPastAFreshMark) {
    EXPECT_EQ(best_flips_queue().error(), "No flip scan yet.");
    MarketScan scan;
    scan.trader_name = "Tom";
    scan.hub = domain::kTradeHubs[0];
    // 36 fails the default margin filter; it and 37 are staples; 38 was just ordered.
    scan.candidates = {candidate(34, 10000, 10), candidate(35, 15000, 15), candidate(36, 10, 0.1),
                       candidate(37, 500, 5), candidate(38, 2000, 20)};
    seed(scan);
    test::put_raw_setting("staples", R"({"36":{"name":"A"},"37":{"name":"B"},"38":{"name":"C"}})");
    // Marks 38 as ordered 1800 seconds ago at 1000, the price the candidate would be bought at.
    test::put_raw_setting("flips_placed", fmt::format(R"({{"38":{{"at":{},"price":1000,"type_id":38}}}})",
                                                      core::unix_now_f64() - 1800));
    const auto items = best_flips_queue();
    ASSERT_TRUE(items) << items.error();
    EXPECT_EQ(keys(items), (std::vector<std::string>{"37", "36", "35", "34"}));
    const TicketItem& first = items->front();
    EXPECT_EQ(first.price, 1000);
    // A missing quantity counts as 0 here and fails the check.
    EXPECT_GT(first.quantity.value_or(0), 0);
    EXPECT_EQ(first.pilot, "Tom");
    EXPECT_EQ(first.name, "Item 37");
}

TEST_F(TicketQueues, SellQueueOfLooseHangarStockPricedUnderTheBestSell) {
    // No scan: the main pilot, the first that is main or trader, sells.
    esi.reply("GET", fmt::format("/characters/{}/orders", kMain), FakeReply::json(200, "[]"));
    // Stock is spread over two pages. Type 34 adds up to 100 + 50 = 150, and 35 without a quantity
    // counts as 1. Type 36 lies at another location, 37 is a blueprint copy and 38 gets an
    // infinite price below, so none of these is offered.
    esi.on("GET", fmt::format("/characters/{}/assets", kMain), [](const FakeRequest& req) {
        const bool second = test::query_value(req, "page", "1") == "2";
        const std::string first_page = fmt::format(
            R"([{{"type_id":34,"quantity":100,"location_id":{0}}},{{"type_id":34,"quantity":50,"location_id":{0}}},)"
            R"({{"type_id":35,"location_id":{0}}},{{"type_id":36,"quantity":3,"location_id":1000000000123}}])",
            kJitaStation);
        const std::string second_page = fmt::format(
            R"([{{"type_id":37,"quantity":1,"location_id":{0},"is_blueprint_copy":true}},{{"type_id":38,"quantity":9,"location_id":{0}}}])",
            kJitaStation);
        return test::expired_json(200, second ? second_page : first_page).with_header("X-Pages", "2");
    });
    // Names type 34 alone, so 35 has to fall back to its number.
    esi.reply("POST", "/universe/names", FakeReply::json(200, R"([{"id":34,"name":"Tritanium","category":"inventory_type"}])"));
    auto items = sell_or_undercut_queue(false);
    ASSERT_TRUE(items) << items.error();
    EXPECT_TRUE(items->empty()) << "no scan: no prices";

    MarketScan scan;
    scan.hub = domain::kTradeHubs[0];
    // Pairs are best buy, then best sell. The infinite sell price of 38 stands for a type that
    // can't be undercut.
    scan.hub_prices = {{34, {9, 12.34}}, {35, {1, 1000}}, {37, {1, 5}},
                       {38, {1, std::numeric_limits<double>::infinity()}}};
    seed(scan);
    items = sell_or_undercut_queue(false);
    ASSERT_TRUE(items) << items.error();
    ASSERT_EQ(items->size(), 2u);
    // One step under the best sell, with prices of four significant digits: 12.34 becomes 12.33,
    // and 1000 becomes 999.9.
    EXPECT_EQ((*items)[0], (TicketItem{.price = 12.33, .quantity = 150, .key = "sell:34", .name = "Tritanium",
                                       .pilot = "Mia", .type_id = 34}));
    EXPECT_EQ((*items)[1], (TicketItem{.price = 999.9, .quantity = 1, .key = "sell:35", .name = "35", .pilot = "Mia",
                                       .type_id = 35}));

    // Prices of a scan made for another hub are not this hub's.
    ASSERT_TRUE(set_trade_hub(60008494));
    EXPECT_TRUE(sell_or_undercut_queue(false)->empty());
}

TEST_F(TicketQueues, UndercutQueueOfBeatenOrdersAtTheHub) {
    MarketScan scan;
    scan.trader_name = "Tom";
    scan.hub = domain::kTradeHubs[0];
    // One side of both pairs is 0, so the buy order for 34 and the sell order for 35 must each be
    // held against their own side.
    scan.hub_prices = {{34, {100.01, 0}}, {35, {0, 12.34}}};
    seed(scan);
    // Orders 1 and 2 are beaten: 100 is below the best buy of 100.01, and 12.5 is above the best
    // sell of 12.34. An order without is_buy_order is a sell. Order 3 is at another location and 4
    // has no hub price, so both are left out.
    esi.reply("GET", fmt::format("/characters/{}/orders", kTrader),
              FakeReply::json(200, fmt::format(R"([{{"order_id":1,"type_id":34,"price":100,"is_buy_order":true,"location_id":{0}}},)"
                                               R"({{"order_id":2,"type_id":35,"price":12.5,"location_id":{0}}},)"
                                               R"({{"order_id":3,"type_id":34,"price":1,"is_buy_order":true,"location_id":1}},)"
                                               R"({{"order_id":4,"type_id":36,"price":1,"is_buy_order":true,"location_id":{0}}}])",
                                               kJitaStation)));
    esi.reply("POST", "/universe/names", FakeReply::json(200, "[]"));
    auto items = sell_or_undercut_queue(true);
    ASSERT_TRUE(items) << items.error();
    // A buy goes up to the next four-digit price, 100.01 to 100.1, and a sell goes down from 12.34
    // to 12.33. With no names in the reply, the type number is the name.
    EXPECT_EQ(*items, (std::vector<TicketItem>{
                          {.price = 100.10, .key = "1", .name = "34", .pilot = "Tom", .type_id = 34},
                          {.price = 12.33, .key = "2", .name = "35", .pilot = "Tom", .type_id = 35}}));

    // The mark is filed under the order id, not the type. Made 600 seconds ago, it hides order 1
    // and leaves order 2.
    test::put_raw_setting("orders_modified", fmt::format(R"({{"1":{{"at":{},"price":100.1,"type_id":34}}}})",
                                                         core::unix_now_f64() - 600));
    EXPECT_EQ(keys(sell_or_undercut_queue(true)), std::vector<std::string>{"2"});

    esi.reply("GET", fmt::format("/characters/{}/orders", kTrader), test::esi_error(403, "forbidden"));
    // A failed order read gives an error, so it can't be mistaken for having no beaten orders.
    EXPECT_FALSE(sell_or_undercut_queue(true));
}

}  // namespace
}  // namespace vantrel::app
