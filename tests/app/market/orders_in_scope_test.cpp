/*
 * Tests how market orders are gathered for a chosen scope, and how their locations get names.
 * Region books come from the fake server or the process's store, structure books come ready made
 * in the context, and the reader joins, filters and reports failures beside the orders. The
 * request counts matter as much as the results, since they show what was read once, cached or
 * never asked.
 */
#include "app/market/orders_in_scope.hpp"

#include "app/market/region_books.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/storage/config.hpp"
#include "core/storage/token_refresh.hpp"
#include "domain/trade/order_book.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace vantrel::app {
namespace {

using Kind = domain::BrowserScope::Kind;
using test::FakeReply;

// The location is derived from the system, so orders in one system share a station: system
// 30000142 gives 60000142.
domain::MarketOrder order(int64_t id, int64_t type, int64_t system, double price = 1) {
    domain::MarketOrder o;
    o.order_id = id;
    o.type_id = type;
    o.system_id = system;
    o.location_id = 60000000 + system % 1000;
    o.price = price;
    o.volume_remain = 1;
    o.range = domain::order_range_text("region");
    return o;
}

SharedOrderBook book_of(std::vector<domain::MarketOrder> orders) {
    return std::make_shared<const domain::OrderBook>(domain::make_order_book(std::move(orders)));
}

// Keeps the order of the input, so comparisons also check the sequence in which orders were
// joined.
std::vector<int64_t> ids_of(const std::vector<domain::MarketOrder>& orders) {
    std::vector<int64_t> out;
    for (const auto& o : orders) out.push_back(o.order_id);
    return out;
}

TEST(OrdersInScope, OneItemIsReadOncePerRegionOnAtMostEightWorkers) {
    test::HttpFake fake;
    test::EsiTestEnv env{fake.base_url()};
    // The handler may run for several requests at once, so the map needs a lock and the counters
    // are atomic.
    std::mutex lock;
    std::map<std::string, int> asked;
    std::atomic<int> in_flight{0}, most{0};
    fake.set_fallback([&](const test::FakeRequest& r) {
        const int now = ++in_flight;
        // Raises the peak without a lock. A failed exchange reloads m with the current peak, so
        // the loop ends once this count is stored or another thread has stored one at least as
        // high.
        for (int m = most.load(); now > m && !most.compare_exchange_weak(m, now);) {}
        // Holds each request open long enough for others to overlap it; with instant replies the
        // peak could stay low whatever the number of workers.
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        {
            std::lock_guard g(lock);
            ++asked[r.path];
        }
        --in_flight;
        // "/markets/" is 9 characters long and these region ids have 8 digits.
        const std::string region = r.path.substr(9, 8);   // "/markets/{region}/orders"
        if (region == "12000002") return FakeReply::json(500, R"({"error":"boom"})");
        // The region doubles as the order id, so orders from different regions can't be taken for
        // repeats of each other.
        return FakeReply::json(200, fmt::format(R"([{{"order_id":{},"type_id":34,"price":5,"volume_remain":1,)"
                                                R"("location_id":60003760,"system_id":30000142,"is_buy_order":false}}])",
                                                region));
    });
    auto client = core::esi_client_public();
    ASSERT_TRUE(client);
    // The rounds use separate regions, 12000101 to 12000103 and then 12000001 to 12000060, so
    // nothing kept from the first can answer the second. The failing region 12000002 is only in
    // the second.
    for (int64_t n : {3, 60}) {
        asked.clear();
        most = 0;
        std::vector<int64_t> regions;
        for (int64_t i = 1; i <= n; ++i) regions.push_back(12000000 + i + (n == 3 ? 100 : 0));
        auto got = region_orders_worker(*client, regions, 34);
        EXPECT_EQ(asked.size(), size_t(n));
        // This covers the region that answers 500 too: a failure isn't asked for again.
        EXPECT_TRUE(std::ranges::all_of(asked, [](const auto& a) { return a.second == 1; }));
        EXPECT_LE(most.load(), n == 3 ? 3 : 8);
        const size_t failed = n == 60 ? 1 : 0;
        // One failing region costs only its own order: 60 regions give 59 orders and one failure.
        EXPECT_EQ(got.orders.size(), size_t(n) - failed);
        EXPECT_EQ(got.failures.size(), failed);
    }
}

TEST(OrdersInScope, AllItemsRegionByRegionStructuresJoinedOnceAndKeptToTheScope) {
    test::HttpFake fake;
    test::EsiTestEnv env{fake.base_url()};
    // Only the book stored below can be read; the other two regions of the scope get this 404.
    fake.set_fallback([](const test::FakeRequest&) { return FakeReply::json(404, R"({"error":"Not found"})"); });
    // Against the distances below, order 1 is at 0 jumps, order 4 exactly at the limit of 5 and
    // order 2 one past it. The system of order 3 has no distance at all, which also puts it out of
    // scope.
    order_book_store().book_put(13000001, book_of({order(1, 34, 30000001), order(2, 35, 30000006),
                                                    order(3, 34, 39999999), order(4, 36, 30000005)}));
    MarketContext c;
    c.scope = {{Kind::WithinJumps, 0, 5}, "within 5 jumps of Here", {13000001, 13000002, 13000003}};
    c.region_names = {{13000001, "Alpha"}, {13000002, "Beta"}};
    c.distances = {{30000001, 0}, {30000005, 5}, {30000006, 6}};
    auto repeated = order(1, 34, 30000001, 99);   // the region's copy wins
    c.structure_books = {book_of({repeated, order(7, 35, 30000005), order(8, 34, 30000006)})};

    auto client = core::esi_client_public();
    ASSERT_TRUE(client);
    // The error texts are taken from the code itself, so the test fixes the region name put before
    // them and not their wording.
    const std::string beta = region_order_book(*client, 13000002).error();
    const std::string unnamed = region_order_book(*client, 13000003).error();
    auto got = read_orders_in_scope(c, std::nullopt);
    // The region's orders come first and the structure's after them. Order 8 is 6 jumps away and
    // drops out, so the jump limit holds for structure books as well.
    EXPECT_EQ(ids_of(got.orders), (std::vector<int64_t>{1, 4, 7}));
    EXPECT_EQ(got.orders[0].price, 1);
    EXPECT_EQ(got.failures, (std::vector<std::string>{"Beta: " + beta, "region: " + unnamed}));

    // Of the two orders for type 35 only 7 is within five jumps; order 2 is at 6.
    auto one = read_orders_in_scope(c, 35);
    EXPECT_EQ(ids_of(one.orders), (std::vector<int64_t>{7}));
}

TEST(OrdersInScope, WithoutAContactNothingIsRead) {
    test::EsiTestEnv env{std::nullopt, ""};
    MarketContext c;
    c.scope = {{Kind::Anywhere, 0, 0}, "anywhere", {10000002}};
    // An order that the scope "anywhere" would let through, already in memory: the result must be
    // empty even so, with a single failure for the whole read.
    c.structure_books = {book_of({order(1, 34, 30000001)})};
    auto got = read_orders_in_scope(c, std::nullopt);
    EXPECT_TRUE(got.orders.empty());
    EXPECT_EQ(got.failures, (std::vector<std::string>{"Couldn't reach ESI."}));
}

TEST(OrdersInScope, PlaceNamesHubsStationsAndStructuresCachedPerPilot) {
    test::HttpFake fake;
    test::EsiTestEnv env{fake.base_url()};
    // Refresh state belongs to the process, so what earlier tests left there must not decide
    // whether these pilots get a token.
    core::reset_token_refresh_state_for_tests();
    core::CharacterMap stored;
    for (int64_t id : {91000001, 91000002}) stored.emplace(id, test::pilot_record(id, "Pilot"));
    ASSERT_TRUE(core::write_character_records(core::config()->characters_file, stored));
    test::serve_universe(fake);
    fake.reply("POST", "/universe/names", FakeReply::json(200, R"([{"id":60000004,"name":"Muvolailen X - Moon 3","category":"station"}])"));
    // The name holds markup characters on purpose: it is expected back unchanged, so escaping is
    // left to whoever puts it in a page.
    fake.reply("GET", "/universe/structures/1000000000777",
               FakeReply::json(200, R"({"name":"<Fort> & Co","solar_system_id":30000142})"));

    const SystemsMap systems = {{30000142, {"Jita", 0.9, 10000002}}};
    // Gives the system of the locked structure, which is enough for "Jita - player structure" when
    // its name is refused. Structure 1000000000888 has no entry here and ends as "Unknown system".
    const std::unordered_map<int64_t, int64_t> system_of = {{test::kLockedStructure, 30000142}};
    auto names = resolve_location_names({60003760, 60000004, test::kLockedStructure, 1000000000777, 1000000000888},
                                        true, 91000001, system_of, systems);
    const std::unordered_map<int64_t, std::string> want = {
        {60003760, "Jita IV - Moon 4 - Caldari Navy Assembly Plant"},
        {60000004, "Muvolailen X - Moon 3"},
        {test::kLockedStructure, "Jita - player structure"},
        {1000000000777, "<Fort> & Co"},
        {1000000000888, "Unknown system - player structure"},
    };
    EXPECT_EQ(names, want);
    const std::string locked = fmt::format("/universe/structures/{}", test::kLockedStructure);
    // Asked exactly once so far; this is the base for the two counts that follow.
    EXPECT_EQ(fake.count("GET", locked), 1u);
    // The refused look-up is kept a day for that pilot; another pilot asks for itself.
    (void)resolve_location_names({test::kLockedStructure}, true, 91000001, system_of, systems);
    EXPECT_EQ(fake.count("GET", locked), 1u);
    auto other = resolve_location_names({test::kLockedStructure}, true, 91000002, system_of, systems);
    EXPECT_EQ(fake.count("GET", locked), 2u);
    EXPECT_EQ(other.at(test::kLockedStructure), "Jita - player structure");
    // Without a pilot nothing is asked at all.
    auto anonymous = resolve_location_names({1000000000999}, false, 0, {}, systems);
    EXPECT_EQ(anonymous.at(1000000000999), "Unknown system - player structure");
    EXPECT_EQ(fake.count("GET", "/universe/structures/1000000000999"), 0u);
}

}  // namespace
}  // namespace vantrel::app
