// The Market page of one item as the dashboard serves it (shell, view and the
// snapshot note), with the region's book held and every ESI reply kept: the
// bytes are pinned to a golden file, so work done to make the page cheaper
// cannot change what the player is sent.
#include "app/market/market_item_view.hpp"
#include "app/market/market_page.hpp"
#include "app/market/order_book_store.hpp"
#include "app/market/structure_markets.hpp"
#include "app/server/routes.hpp"
#include "app/shell/players_online.hpp"
#include "domain/trade/order_book.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/golden_text.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/kept_reply.hpp"
#include "tests/support/market_replies.hpp"
#include "tests/support/market_universe.hpp"
#include "tests/support/served_router.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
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
        // The first answer reads every reply from the fake, the second from memory.
        for (int round = 0; round < 2; ++round) {
            auto r = served.get(target);
            ASSERT_TRUE(r) << target;
            EXPECT_EQ(r->status, 200) << target;
            test::check_golden(without_data_stamp(r->body), "app/market/golden/" + golden);
        }
    }
}

}  // namespace
}  // namespace vantrel::app
