/*
 * Checks which market orders a browser scope lets through, first order by order and then over a
 * list. A scope is a kind with a location id and a jump limit, and a kind reads only the part it
 * needs. Jump distances come in from outside as a map from system to jumps, so a system absent
 * from the map is out of reach.
 */
#include "domain/trade/browser_scope.hpp"

#include <gtest/gtest.h>

namespace vantrel::domain {
namespace {

// Sets only the id and the two places, as the scope tests look at nothing else in an order.
MarketOrder at(int64_t id, int64_t location, int64_t system) {
    MarketOrder o;
    o.order_id = id;
    o.location_id = location;
    o.system_id = system;
    return o;
}

TEST(BrowserScopeMatches, EachKindTestsItsOwnPartOfTheOrder) {
    using K = BrowserScope::Kind;
    // The limit is inclusive: with 5 allowed, the system at 5 matches and the one at 6 does not.
    // System 30000146 is left out on purpose and fails even within 60.
    const SystemJumps jumps = {{30000142, 0}, {30000144, 5}, {30000145, 6}};
    struct Case { const char* what; BrowserScope scope; MarketOrder order; const SystemJumps* jumps; bool want; };
    const Case cases[] = {
        {"the location", {K::Location, 60003760, 0}, at(1, 60003760, 1), &jumps, true},
        {"another location", {K::Location, 60003760, 0}, at(1, 60003761, 30000142), &jumps, false},
        {"5 jumps within 5", {K::WithinJumps, 0, 5}, at(1, 1, 30000144), &jumps, true},
        {"6 jumps within 5", {K::WithinJumps, 0, 5}, at(1, 1, 30000145), &jumps, false},
        {"unknown system", {K::WithinJumps, 0, 60}, at(1, 1, 30000146), &jumps, false},
        {"origin within 0", {K::WithinJumps, 0, 0}, at(1, 1, 30000142), &jumps, true},
        {"no jumps known", {K::WithinJumps, 0, 60}, at(1, 1, 30000142), nullptr, false},
        {"a hub station", {K::Hubs, 0, 0}, at(1, 60005686, 0), &jumps, true},
        {"Jita, not its station", {K::Hubs, 0, 0}, at(1, 60003761, 30000142), &jumps, false},
        {"anywhere", {K::Anywhere, 0, 0}, at(1, 0, 0), nullptr, true},
    };
    // Stands in for the rows with a null map, since the function takes the map by reference.
    const SystemJumps none;
    for (const auto& c : cases)
        EXPECT_EQ(browser_scope_matches(c.scope, c.order, c.jumps ? *c.jumps : none), c.want) << c.what;
}

TEST(OrdersInBrowserScope, KeepsTheMatchingOrdersInOrder) {
    const std::vector<MarketOrder> orders = {at(3, 60008494, 0), at(1, 60003760, 0), at(2, 1, 0), at(4, 60011866, 0)};
    // The order at location 1 is no hub and goes; the others keep their incoming order 3, 1, 4 and
    // are not sorted by id. The Hubs kind needs no distances, so the map is empty.
    auto kept = orders_in_browser_scope(orders, {BrowserScope::Kind::Hubs, 0, 0}, {});
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].order_id, 3);
    EXPECT_EQ(kept[1].order_id, 1);
    EXPECT_EQ(kept[2].order_id, 4);
}

}  // namespace
}  // namespace vantrel::domain
