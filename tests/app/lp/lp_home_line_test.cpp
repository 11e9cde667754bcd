/*
 * Checks which loyalty point offer is proposed on the home page and how its line is worded, first
 * on hand-made snapshots and then through the shared state. An offer counts only if its
 * corporation is known and has a route to the hub, and if a pilot can afford it; among those the
 * highest value wins.
 */
#include "app/lp/lp_home_line.hpp"

#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

// The cost is fixed at 1,000 LP, so a value of 20,000 reads as 20 ISK/LP.
domain::lp::LpOfferLine line(int64_t id, int64_t corp, double value, int64_t per_week,
                             std::vector<domain::lp::LpBuyer> buyers) {
    domain::lp::LpOfferLine o;
    o.offer_id = id;
    o.corporation_id = corp;
    o.lp_cost = 1'000;
    o.value = value;
    o.per_week = per_week;
    o.item_name = "Gun " + std::to_string(id);
    o.buyers = std::move(buyers);
    return o;
}

TEST(LpHomeLine, PicksTheBestOfferAPilotCanBuyAndHaul) {
    LpSnapshot s;
    LpCorporation priced;
    priced.name = "Corp";
    priced.nearest_store = "Store";
    priced.hub_jumps = 2;
    LpCorporation no_route = priced;
    no_route.hub_jumps.reset();
    s.corporations = {{1, priced}, {2, no_route}};
    s.offers = {
        line(1, 2, 99'000, 9, {{"Ann", 5'000, 5}}),      // best, but no route to the hub
        line(2, 1, 50'000, 9, {{"Ann", 500, 0}}),       // nobody can afford it
        line(3, 1, 20'000, 1, {{"Bo", 2'500, 2}, {"Cy", 1'000, 1}}),
        line(4, 1, 20'000, 0, {{"Bo", 2'500, 2}}),      // ties with 3: the last wins
        line(5, 3, 90'000, 9, {{"Bo", 2'500, 2}}),      // corporation unknown
    };
    auto got = lp_best_offer_line_of(s);
    ASSERT_TRUE(got);
    // Offers 1, 2 and 5 drop out although each is worth more, which leaves 3 and 4. A per_week of
    // 0 still gives one redemption, so the profit is 20,000 once.
    EXPECT_EQ(got->title, "Spend 2,500 LP on Gun 4");
    EXPECT_EQ(got->detail, "20 ISK/LP · 1 redemption");
    EXPECT_DOUBLE_EQ(got->profit, 20'000);
    EXPECT_EQ(got->place, "Store");
    EXPECT_EQ(got->link, "/lp");
    EXPECT_EQ(got->label, "LP");

    // Removes offers 5 and 4, so 3 wins.
    s.offers.pop_back();
    s.offers.pop_back();
    got = lp_best_offer_line_of(s);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->detail, "20 ISK/LP · 1 redemption");   // 2,500 LP but a per_week of 1
    s.offers[2].per_week = 5;
    // The buyers can redeem 2 and 1 times, 3 together, which is now below the weekly 5.
    EXPECT_EQ(lp_best_offer_line_of(s)->detail, "20 ISK/LP · 3 redemptions");

    s.offers.erase(s.offers.begin() + 2);
    EXPECT_FALSE(lp_best_offer_line_of(s));
}

TEST(LpHomeLine, NothingBeforeTheFirstScan) {
    reset_lp_state_for_tests();
    EXPECT_FALSE(lp_best_offer_line());
    {
        // The block releases the lock before lp_best_offer_line() is called.
        std::scoped_lock lock(lp_state_lock());
        lp_state().snapshot = LpSnapshot{};
        lp_state().snapshot->scanned_at = 12;
    }
    auto got = lp_best_offer_line();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->scanned_at, 12);
    // A scan without a usable offer still gives its time, unlike no scan at all.
    EXPECT_FALSE(got->line);
    reset_lp_state_for_tests();
}

}  // namespace
}  // namespace vantrel::app
