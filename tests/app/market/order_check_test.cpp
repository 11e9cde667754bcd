/*
 * Runs the undercut check and the hub price look-up against a fake ESI server, with pilots stored
 * in a temporary home. The fixture writes the pilots and registers the replies before a test body
 * calls the code, which finds both through the process's configuration. Order books live in a
 * store shared by the whole process, so it is emptied before and after each test.
 */
#include "app/market/order_check.hpp"

#include "app/market/order_book_store.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/market_replies.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/process_state.hpp"
#include "tests/support/raw_settings.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vantrel::app {
namespace {

using test::FakeReply;
using test::FakeRequest;

constexpr int64_t kAna = 90000001, kBob = 90000002, kCat = 90000003;
constexpr int64_t kJitaStation = 60003760;

// Builds one order as ESI sends it; the doubled braces are fmt's escape for literal ones. The same
// helper fills a pilot's own list and the market book, so an id used in both is the pilot's own
// order seen on the market.
std::string order(int64_t id, int64_t type_id, double price, bool buy, int64_t location = kJitaStation) {
    return fmt::format(R"({{"order_id":{},"type_id":{},"price":{},"volume_remain":5,"is_buy_order":{},)"
                       R"("location_id":{},"issued":"2020-01-01T00:00:00Z"}})",
                       id, type_id, price, buy ? "true" : "false", location);
}

// Ana's orders at Jita: a bid on Tritanium (34) outbid, an ask on Pyerite (35)
// undercut, a bid on Mexallon (36) still the best, and one elsewhere; Bob's list
// can't be read and Cat must log in again.
class OrderCheck : public ::testing::Test {
protected:
    test::HttpFake esi;
    // Needs the server's address, so it has to stay declared after esi: members are built in order
    // of declaration.
    test::EsiTempHome env{esi.base_url()};

    OrderCheck() {
        test::clear_order_books();   // the hub's prices come from this test's replies
        core::CharacterMap pilots;
        pilots[kAna] = test::pilot_record(kAna, "Ana");
        pilots[kBob] = test::pilot_record(kBob, "Bob", "Alt");
        pilots[kCat] = test::pilot_record(kCat, "Cat", "Alt");
        pilots[kCat].needs_relogin = true;
        const auto file = core::config()->characters_file;
        std::filesystem::create_directories(file.parent_path());
        // EXPECT and not ASSERT, because gtest's fatal assertions return from the function and
        // can't be used in a constructor.
        EXPECT_TRUE(core::write_character_records(file, pilots));

        esi.reply("GET", fmt::format("/characters/{}/orders", kAna),
                  FakeReply::json(200, "[" + order(10, 34, 100.00, true) + "," + order(11, 35, 12.50, false) + "," +
                                           order(12, 36, 50, true) + "," + order(13, 34, 1, true, 1) + "]"));
        esi.reply("GET", fmt::format("/characters/{}/orders", kBob), test::esi_error(403, "forbidden"));
        // Each book also holds Ana's own order. The rival bid of 100.01 beats her 100, the rival
        // ask of 12.34 is below her 12.50, and the bid of 49 leaves her 50 on top.
        esi.on("GET", "/markets/10000002/orders", [](const FakeRequest& req) {
            const std::string type = test::query_value(req, "type_id");
            if (type == "34") return test::expired_json(200, "[" + order(10, 34, 100, true) + "," + order(1, 34, 100.01, true) + "]");
            if (type == "35") return test::expired_json(200, "[" + order(11, 35, 12.5, false) + "," + order(2, 35, 12.34, false) + "]");
            return test::expired_json(200, "[" + order(12, 36, 50, true) + "," + order(3, 36, 49, true) + "]");
        });
        // Only type 34 gets a name, so the alert for type 35 has to fall back to "item".
        esi.reply("POST", "/universe/names",
                  FakeReply::json(200, R"([{"id":34,"name":"Tritanium","category":"inventory_type"}])"));
    }
    ~OrderCheck() override { test::clear_order_books(); }
};

TEST_F(OrderCheck, AlertsForBeatenOrdersAndThePilotsNotRead) {
    const MarketAlerts got = check_order_undercuts();
    // The prices to beat move by one step of four significant digits: above 100.01 comes 100.10,
    // and below 12.34 comes 12.33.
    const MarketAlerts want{
        .alerts = {{"order:90000001:10", {"Ana: order outbid", "Tritanium: beat it with 100.10"}},
                   {"order:90000001:11", {"Ana: order undercut", "item: beat it with 12.33"}}},
        .unread = {kBob, kCat}};
    EXPECT_EQ(got, want);

    // Re-priced in the last 25 minutes: quiet.
    test::put_raw_setting("orders_modified", fmt::format(R"({{"10":{{"at":{},"price":100.1,"type_id":34}}}})",
                                                         core::unix_now_f64() - 60));
    EXPECT_EQ(check_order_undercuts().alerts.count("order:90000001:10"), 0u);
}

TEST_F(OrderCheck, AFreshRegionBookIsReadInsteadOfTheTypesBooks) {
    std::vector<domain::MarketOrder> orders = {
        {.price = 100.0, .order_id = 10, .type_id = 34, .location_id = kJitaStation, .is_buy_order = true},
        {.price = 5000.0, .order_id = 4, .type_id = 34, .location_id = kJitaStation, .is_buy_order = true},
        {.price = 9000.0, .order_id = 5, .type_id = 34, .location_id = 1, .is_buy_order = true},
    };
    // Stored under the hub's region before the look-up, so that prices can come from memory; the
    // request count at the end proves that they did.
    order_book_store().book_put(10000002, std::make_shared<const domain::OrderBook>(domain::make_order_book(orders)));
    const std::vector<int64_t> types = {34, 99};
    const HubBestPrices got = hub_best_prices(domain::kTradeHubs[0], types, {10});
    EXPECT_EQ(got.at(34).first, 5000.0) << "the player's own bid left out, the other station's ignored";
    // A type without orders still gets an entry, with zero on both sides; at() would throw if it
    // were left out.
    EXPECT_EQ(got.at(99), (std::pair<double, double>{0, 0}));
    EXPECT_EQ(esi.count("GET", "/markets/10000002/orders"), 0u);
}

}  // namespace
}  // namespace vantrel::app
