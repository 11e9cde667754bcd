// The Market page of one item as the dashboard serves it (shell, view and the
// snapshot note), with the region's book held and every ESI reply kept: the
// bytes are pinned to a golden file, so work done to make the page cheaper
// cannot change what the player is sent.
#include "app/bin/wiring.hpp"
#include "app/market/market_item_view.hpp"
#include "app/market/market_page.hpp"
#include "app/market/order_book_store.hpp"
#include "app/market/structure_markets.hpp"
#include "app/pagekit/kept_render.hpp"
#include "app/pagekit/page_loader.hpp"
#include "app/shell/players_online.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "core/esi/reply_memory.hpp"
#include "core/storage/config.hpp"
#include "domain/trade/order_book.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/golden_text.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/kept_reply.hpp"
#include "tests/support/market_replies.hpp"
#include "tests/support/market_universe.hpp"
#include "tests/support/process_state.hpp"
#include "tests/support/served_router.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::app {
namespace {

constexpr int64_t kForge = 10000002;
constexpr int64_t kType = 34;

// 300 orders of one type over two systems, so both books pass the 200 rows shown.
std::vector<domain::MarketOrder> held_orders() {
    std::vector<domain::MarketOrder> orders;
    uint64_t x = 88172645463325252ull;
    auto next = [&] { return x ^= x << 13, x ^= x >> 7, x ^= x << 17; };
    const int64_t systems[] = {30000142, 30000144};
    for (int i = 0; i < 300; ++i) {
        domain::MarketOrder o;
        o.order_id = 6'000'000'000 + i;
        o.type_id = kType;
        o.is_buy_order = next() % 3 == 0;
        o.price = double(next() % 100'000) / 100.0 + 0.01;
        o.volume_remain = int64_t(next() % 5000) + 1;
        o.system_id = systems[next() % 2];
        o.location_id = o.system_id == 30000142 ? 60003760 : 60000144;
        o.issued = 1'699'000'000;
        o.duration = 90;
        o.range = domain::order_range_text(i % 5 == 0 ? "station" : "region");
        orders.push_back(o);
    }
    return orders;
}

// The stamp of the data set behind the render names the held book by the number
// of books this process has stored: it is left out of the comparison.
std::string without_data_stamp(std::string body) {
    constexpr std::string_view kData = R"(p.append("data",")";
    if (const size_t at = body.find(kData); at != std::string::npos) {
        const size_t from = at + kData.size();
        body.replace(from, body.find('"', from) - from, "#");
    }
    return body;
}

class MarketItemPageBytes : public ::testing::Test {
protected:
    test::HttpFake esi;
    test::EsiTempHome env{esi.base_url()};
    test::FakePageClock page_clock{1'780'000'000.5};
    ThreadStarter previous_starter;
    MarketItemView previous_view;

    void SetUp() override {
        forget_kept_renders();
        test::clear_shell_lines();   // the golden page has an empty status line
        previous_starter = set_status_thread_starter([](std::string_view, std::function<void()>) { return false; });
        set_structure_scan_for_tests({});
        order_book_store().book_put(kForge, std::make_shared<const domain::OrderBook>(
                                                domain::make_order_book(held_orders())));
        test::reply_hub_books_and_histories(esi, env.clock.now());
        esi.reply("POST", "/universe/names",
                  test::kept_json(R"([{"id":60000144,"name":"Perimeter Station","category":"station"}])"));
        test::write_market_universe();
        previous_view = set_market_item_view(render_item_view);
    }
    void TearDown() override {
        forget_kept_renders();
        set_market_item_view(previous_view);
        order_book_store().book_put(kForge, nullptr);
        set_status_thread_starter(previous_starter);
        esi.stop();
    }
};

TEST_F(MarketItemPageBytes, ServedPageIsTheGoldenOneColdAndWarm) {
    test::ServedRouter served(MUST(build_router()));
    ASSERT_TRUE(served.listening());
    for (const std::string_view target : {"/market?type_id=34", "/market?type_id=34&jumps=Jita&days=30"}) {
        const std::string golden = target.find("jumps") == std::string_view::npos ? "market_item_page.html"
                                                                                   : "market_item_page_jita.html";
        // The first answer reads every reply from the fake, the second from memory,
        // the third is the render kept from the second.
        for (int round = 0; round < 3; ++round) {
            auto r = served.get(target);
            ASSERT_TRUE(r) << target;
            EXPECT_EQ(r->status, 200) << target;
            test::check_golden(without_data_stamp(r->body), "app/market/golden/" + golden);
        }
    }
}

// A kept page is answered only while what it shows stands: after each change
// the answer is the one a render made afresh gives, and it differs from the
// answer before (so a page kept past the change would have been caught).
TEST_F(MarketItemPageBytes, AKeptPageGivesWayToEveryChangeItShows) {
    test::ServedRouter served(MUST(build_router()));
    ASSERT_TRUE(served.listening());
    auto answer = [&] {
        auto r = served.get("/market?type_id=34");
        EXPECT_TRUE(r && r->status == 200);
        return r ? without_data_stamp(r->body) : std::string();
    };
    // A render that rested on replies past their time says so and refreshes
    // them behind the answer; on a busy machine that refresh may still run
    // when the next answer is asked, so the kept answer is taken after it.
    auto settled = [&] {
        std::string body = answer();
        for (int i = 0; i < 200 && body.find(kStaleRenderNote) != std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            body = answer();
        }
        return body;
    };
    const auto config = core::config_copy();
    struct Case {
        std::string what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"the region's book is read again",
         [] {
             auto orders = held_orders();
             orders[0].price = 0.5;   // the cheapest seller now
             order_book_store().book_put(kForge, std::make_shared<const domain::OrderBook>(
                                                     domain::make_order_book(std::move(orders))));
         }},
        {"a setting the page stores", [&] { ASSERT_TRUE(core::setting_set(config.db_file, "market_range", "5")); }},
        {"a setting another program stores",
         [&] {
             auto db = MUST(core::open_db(config.db_file));
             ASSERT_TRUE(db.exec("UPDATE settings SET value = '\"7\"' WHERE key = 'market_range'"));
         }},
        {"a station's name another program stores",
         [&] {
             auto db = MUST(core::open_connection(config.static_cache_file));
             ASSERT_TRUE(db.exec("UPDATE static SET body = '\"Perimeter Hub\"' WHERE key = 'name:60000144'"));
         }},
        {"a hub's orders come again",
         [&] {
             esi.reply("GET", "/markets/10000043/orders",
                       test::kept_json(R"([{"order_id":1,"type_id":34,"price":3.5,"volume_remain":9,)"
                                       R"("location_id":60008494,"is_buy_order":false}])"));
             core::reply_memory().clear();
         }},
        {"a new day", [&] { env.clock.advance(86'400); }},
    };
    for (const auto& c : cases) {
        (void)answer();
        const std::string before = answer();
        ASSERT_EQ(answer(), before) << c.what << ": kept";
        c.change();
        EXPECT_NE(answer(), before) << c.what << ": the page shows the change at once";
        // The first answer may have read books afresh: the kept answer is compared
        // with a new render once they are held. (Over several hubs' books, sellers
        // of one price come in the order the books were read, which no two renders
        // need share: the cases stay within jumps of Jita.)
        (void)settled();
        const std::string kept = answer();
        forget_kept_renders();
        EXPECT_EQ(kept, answer()) << c.what << ": the answer a new render gives";
    }
}

}  // namespace
}  // namespace vantrel::app
