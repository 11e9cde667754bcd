/*
 * Runs the whole staple check on stored settings, two pilots and a fake ESI server, and compares
 * the verdict and reason for each staple. The constructor lays out a world in which one staple is
 * due, one is already being bought and one is paused. The tests then change a setting, the clock
 * or the contact and run the check again, since each call works from the present state. Alerts and
 * the tab are read from the same situation, to see that they agree with the check.
 */
#include "app/market/staple_check.hpp"

#include "app/market/staples_tab.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "core/esi/esi_clock.hpp"
#include "domain/trade/dates.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/market_replies.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/raw_settings.hpp"

#include <boost/json/array.hpp>
#include <boost/json/serialize.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

using test::FakeReply;
using test::FakeRequest;

constexpr int64_t kAna = 90000001, kBob = 90000002;
constexpr int64_t kJitaStation = 60003760;

std::string order(int64_t id, int64_t type_id, double price, bool buy, int64_t volume = 10,
                  int64_t location = kJitaStation) {
    return fmt::format(R"({{"order_id":{},"type_id":{},"price":{},"volume_remain":{},"is_buy_order":{},)"
                       R"("location_id":{},"issued":"2020-01-01T00:00:00Z"}})",
                       id, type_id, price, volume, buy ? "true" : "false", location);
}

// 20 days of 1,000 units up to the fake clock's today, half of them bought.
std::string history_body() {
    // The dates hang on the ESI clock, so this is called while a reply is being made, with the
    // test's clock already in place. The loop goes from 19 days back to today, oldest first, with
    // 1,500 units a day at 150, midway between 140 and 160.
    const std::string today = domain::date_text(static_cast<int64_t>(core::esi_now()));
    boost::json::array out;
    for (int d = 19; d >= 0; --d)
        out.push_back({{"date", domain::date_minus_days(today, d)}, {"average", 150}, {"highest", 160},
                       {"lowest", 140}, {"order_count", 30}, {"volume", 1500}});
    return boost::json::serialize(out);
}

// Jita books of Tritanium (34, the worked example with Ana's own 2,500-unit bid on
// top), Pyerite (35, ESI knows no history) and Mexallon (36, a wide spread over two pages);
// Bob's orders can't be read.
class StapleCheck : public ::testing::Test {
protected:
    test::HttpFake esi;
    test::EsiTempHome env{esi.base_url()};

    StapleCheck() {
        core::CharacterMap pilots;
        pilots[kAna] = test::pilot_record(kAna, "Ana");
        pilots[kBob] = test::pilot_record(kBob, "Bob", "Alt");
        const auto file = core::config()->characters_file;
        // The record file's folder may not exist yet in the temporary home, and the write needs
        // it.
        std::filesystem::create_directories(file.parent_path());
        EXPECT_TRUE(core::write_character_records(file, pilots));
        // The fees decide the margins below: 3% on buying, and 3% + 7.5% = 10.5% off a sale.
        test::put_raw_setting("trader_fees", R"({"broker_pct":3,"sales_tax_pct":7.5})");
        test::put_raw_setting("staples", R"({"34":{"name":"Tritanium"},"35":{"name":"Pyerite"},"36":{"name":"Mexallon"}})");

        // Order 901 lies at another location. Its 7 units must not be added to the 2,500 that the
        // check reports as Ana's own.
        esi.reply("GET", fmt::format("/characters/{}/orders", kAna),
                  FakeReply::json(200, "[" + order(900, 34, 1020, true, 2500) + "," + order(901, 34, 1, true, 7, 1) + "]"));
        // One pilot's refused order list must not fail the check: the rows still come, built with
        // Ana's orders.
        esi.reply("GET", fmt::format("/characters/{}/orders", kBob), test::esi_error(403, "forbidden"));
        // Order 900 is in this public book as well as in Ana's list, which lets the test see
        // whether her own bid is left out of the competition.
        esi.on("GET", "/markets/10000002/orders", [](const FakeRequest& req) {
            const std::string type = test::query_value(req, "type_id");
            if (type == "34")
                return test::expired_json(200, "[" + order(1, 34, 1000, true) + "," + order(900, 34, 1020, true) +
                                                   "," + order(2, 34, 1100, false) + "]");
            if (type == "35") return test::expired_json(200, "[" + order(3, 35, 100, true) + "," + order(4, 35, 200, false) + "]");
            // Mexallon's book comes in two pages.
            if (test::query_value(req, "page", "1") == "2") return test::expired_json(200, "[" + order(6, 36, 200, false) + "]").with_header("X-Pages", "2");
            return test::expired_json(200, "[" + order(5, 36, 100, true) + "]").with_header("X-Pages", "2");
        });
        esi.on("GET", "/markets/10000002/history", [](const FakeRequest& req) {
            if (test::query_value(req, "type_id") == "35") return test::expired_json(404, R"({"error":"Type not found!"})");
            return test::expired_json(200, history_body());
        });
    }
};

TEST_F(StapleCheck, RowsFromTheBooksTheHistoryAndThePilotsOrders) {
    auto rows = staple_restock_check();
    ASSERT_TRUE(rows) << rows.error();
    ASSERT_EQ(rows->size(), 3u);
    // Due comes first, then buying, then paused, although the setting names the types as 34, 35,
    // 36.
    const auto& due = (*rows)[0];
    EXPECT_EQ(due.type_id, 36);
    EXPECT_EQ(due.status, "due");
    EXPECT_EQ(due.reason, "Same deal as before: put a buy order up.");
    const auto& buying = (*rows)[1];
    EXPECT_EQ(buying.type_id, 34);
    EXPECT_EQ(buying.own_units, 2500);
    EXPECT_DOUBLE_EQ(*buying.buy_price, 1001.00) << "Ana's own 1,020 bid is no competition";
    // The margin fits a purchase at 1,001 plus 3%, 1,031.03, and a sale at 1,099 less 10.5%, about
    // 983.61. The loss of 47.42 is 4.6% of the cost.
    EXPECT_EQ(buying.reason,
              "Buy order up for 2,500 units. Careful: margin down to -4.6% (needs 5%). Consider cancelling.");
    const auto& paused = (*rows)[2];
    EXPECT_EQ(paused.type_id, 35);
    EXPECT_EQ(paused.reason, "No market history in the last 30 days: nothing to size an order on.");

    const MarketAlerts alerts = staple_stock_alerts();
    const MarketAlerts want{.alerts = {{"staple:36", {"Staple due: Mexallon", "Same deal as before: put a buy order up."}}}};
    EXPECT_EQ(alerts, want) << "the same key on every pass";

    // A second check within five minutes reads the books from the cache.
    const size_t books = esi.count("GET", "/markets/10000002/orders");
    ASSERT_TRUE(staple_restock_check());
    EXPECT_EQ(esi.count("GET", "/markets/10000002/orders"), books);
}

TEST_F(StapleCheck, AFreshPlacedMarkCountsAsBuyingUntilItExpires) {
    const double now = core::esi_now();
    // The mark is 10 minutes old and no order list shows the purchase yet. Without the mark this
    // staple would be due, as in the test before.
    test::put_raw_setting("flips_placed", fmt::format(R"({{"36":{{"at":{},"price":100.1,"type_id":36}}}})", now - 600));
    auto rows = staple_restock_check();
    ASSERT_TRUE(rows);
    const auto mexallon = std::ranges::find_if(*rows, [](const auto& r) { return r.type_id == 36; });
    EXPECT_EQ(mexallon->status, "buying");
    EXPECT_EQ(mexallon->reason, "Buy order just placed (waiting for CCP's order list).");

    env.clock.advance(2400);   // 50 minutes after the mark
    rows = staple_restock_check();
    // Searched again because the assignment replaced the rows, and the earlier iterator pointed
    // into the old ones.
    EXPECT_EQ(std::ranges::find_if(*rows, [](const auto& r) { return r.type_id == 36; })->status, "due");
}

TEST_F(StapleCheck, NoStaplesReadsNothingAndNoContactFailsTheCheck) {
    // An unreadable setting counts as an empty list: the check succeeds without rows and asks
    // nothing.
    test::put_raw_setting("staples", "not json");
    auto rows = staple_restock_check();
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->empty());
    EXPECT_EQ(esi.requests().size(), 0u);

    test::put_raw_setting("staples", R"({"34":{"name":"Tritanium"}})");
    // With a staple to price, a missing contact is an error, unlike an empty list. The alerts stay
    // empty and the tab shows the text in place of the table.
    env.set_contact("");
    rows = staple_restock_check();
    ASSERT_FALSE(rows);
    EXPECT_EQ(rows.error(), "Couldn't reach ESI for staple prices.");
    EXPECT_TRUE(staple_stock_alerts().alerts.empty());
    const std::string tab = render_staples_tab();
    EXPECT_NE(tab.find(R"(<p class="bad">Couldn&#39;t reach ESI for staple prices.</p>)"), std::string::npos) << tab;
    EXPECT_EQ(tab.find("<table>"), std::string::npos);
}

}  // namespace
}  // namespace vantrel::app
