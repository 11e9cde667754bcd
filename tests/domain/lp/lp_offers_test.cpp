/*
 * Checks the arithmetic behind loyalty point store offers: spending a budget, shipping volumes,
 * the value of one redemption, and the ranking of whole offer lists. value_lp_offer is tested by
 * itself with hand-worked figures; the ranking tests then run it through two passes, with a
 * callback supplying trade history in between. RankFixture holds the maps these tests share and
 * records in `asked` which products the callback was called for. Offer literals read: items to
 * hand in, offer id, store, product, quantity, LP, ISK.
 */
#include "domain/lp/lp_offers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantrel::domain::lp {
namespace {

TEST(LpAllocation, SpendsTheBudgetBestProfitPerLpFirst) {
    struct Case {
        const char* name;
        int64_t budget;
        std::vector<AllocationItem> items;
        std::vector<std::pair<size_t, int64_t>> want;
    };
    // An item is its LP cost, its profit and the most units to take. Offers are served by profit
    // per LP: 60 LP for 600 comes before 50 for 400 and leaves 40 LP, enough for a later item of
    // 30 but not for one of 50.
    const Case cases[] = {
        {"second item no longer fits", 100, {{60, 600, 5}, {50, 400, 5}}, {{0, 1}}},
        {"cheaper one after takes the rest", 100, {{60, 600, 5}, {30, 200, 5}}, {{0, 1}, {1, 1}}},
        {"cap limits", 1000, {{10, 50, 2}, {10, 40, 100}}, {{0, 2}, {1, 98}}},
        {"order by profit per lp", 100, {{50, 100, 9}, {10, 100, 9}}, {{1, 9}, {0, 0}}},
        {"non-positive fields skipped", 100, {{0, 10, 1}, {10, -1, 1}, {10, 10, 0}, {10, 10, 1}}, {{3, 1}}},
        {"ties keep list order", 20, {{10, 10, 1}, {10, 10, 1}}, {{0, 1}, {1, 1}}},
    };
    for (const auto& c : cases) {
        auto want = c.want;
        // Items that get no unit are missing from the result, so the zero written out in one case
        // for clarity is removed before comparing.
        std::erase_if(want, [](const auto& p) { return p.second == 0; });
        EXPECT_EQ(allocate_lp_budget(c.budget, c.items), want) << c.name;
    }
}

TEST(LpPackagedVolume, ShipsTakeTheirHullClass) {
    struct Case {
        const char* category;
        const char* group;
        double want;
    };
    // The last argument is the volume returned when the category isn't exactly "Ship" or the group
    // has no packaged size listed, as with "Titan" here.
    const Case cases[] = {
        {"Ship", "Battlecruiser", 15'000},      {"Ship", "Heavy Assault Cruiser", 10'000},
        {"Ship", "Combat Battlecruiser", 15'000}, {"Ship", "Shuttle", 500},
        {"Ship", "Assault Frigate", 2'500},     {"Ship", "Exhumer", 3'750},
        {"Ship", "Deep Space Transport", 20'000}, {"Ship", "Titan", 7},
        {"Module", "Frigate Thing", 7},          {"ship", "Frigate", 7},
    };
    for (const auto& c : cases) EXPECT_EQ(packaged_volume(c.category, c.group, 7), c.want) << c.group;
}

struct Market {
    PriceMap sell, buy, volume;
    // The result points into this Market, which must outlive it. The two rates are the share lost
    // when selling at the sell price, 0.05, and when selling to buy orders, 0.03.
    OfferPrices prices() const { return {&sell, &buy, &sell, &volume, 0.05, 0.03}; }
};

TEST(LpValue, PricesOneRedemptionWithCourierBothWays) {
    Market m;
    m.sell = {{1, 1'000}, {2, 100}};
    m.buy = {{1, 800}};
    m.volume = {{1, 10}, {2, 1}};
    LpStoreOffer o{{{2, 5}}, 1, 9, 1, 2, 100, 50};
    // Trips in: max(500/1000, 5/100) = 0.5; out: max(20/100, 2000/1000) = 2; F = 3 × 10.
    auto v = value_lp_offer(o, m.prices(), {10, 100, 1'000, 3});
    ASSERT_TRUE(v);
    EXPECT_DOUBLE_EQ(v->items_cost, 500);
    EXPECT_DOUBLE_EQ(v->courier, 75);
    EXPECT_DOUBLE_EQ(v->value, 1'900);
    EXPECT_DOUBLE_EQ(v->instant, 0.97 * 2 * 800);
    EXPECT_DOUBLE_EQ(v->isk_cost, 50);

    // Zero limits are ignored rather than divided by; negative jumps count 0.
    auto free = value_lp_offer(o, m.prices(), {10, 0, 0, -4});
    ASSERT_TRUE(free);
    EXPECT_DOUBLE_EQ(free->courier, 0);
    // Without the value limit only volume counts: 5 / 100 in and 20 / 100 out.
    auto no_cap = value_lp_offer(o, m.prices(), {10, 100, 0, 1});
    EXPECT_DOUBLE_EQ(no_cap->courier, 10 * (0.05 + 0.2));

    // A hand-in item without a sell price makes the offer's cost unknown, so there is no value at
    // all. The same holds for a product that has only a buy price.
    LpStoreOffer missing_hand_in{{{3, 1}}, 1, 9, 1, 1, 100, 0};
    EXPECT_FALSE(value_lp_offer(missing_hand_in, m.prices(), {}));
    LpStoreOffer only_buy_orders{{}, 1, 9, 4, 1, 100, 0};
    m.buy[4] = 1e9;
    EXPECT_FALSE(value_lp_offer(only_buy_orders, m.prices(), {}));
}

TEST(LpKeepRule, DropsFreeUnknownAndBlueprintOffers) {
    std::unordered_map<int64_t, LpItem> items{{1, {"A", "Module", 1}}, {2, {"B", "Blueprint", 1}}};
    // Offer 2 costs no LP, offer 3 yields a blueprint and offer 4 a product missing from the
    // items. The rest keep their order.
    std::vector<LpStoreOffer> offers{{{}, 1, 1, 1, 1, 10, 0}, {{}, 2, 1, 1, 1, 0, 0}, {{}, 3, 1, 2, 1, 10, 0},
                                     {{}, 4, 1, 3, 1, 10, 0}, {{}, 5, 1, 1, 1, 5, 0}};
    auto kept = lp_offers_kept(offers, items);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].offer_id, 1);
    EXPECT_EQ(kept[1].offer_id, 5);
}

struct RankFixture : ::testing::Test {
    std::unordered_map<int64_t, LpItem> items{{10, {"Gun", "Module", 5}},
                                              {11, {"Ammo", "Charge", 0.01}},
                                              {12, {"Tag", "Commodity", 0.1}},
                                              {13, {"Orphan", "Module", 1}}};
    PriceMap sell{{10, 1'000'000}, {11, 500'000}, {12, 1'000}};
    PriceMap buy{{13, 5'000'000}};
    std::unordered_map<int64_t, std::optional<uint32_t>> jumps{{7, std::nullopt}};
    std::vector<LpBalance> balances{{"Ann", 7, 1'000}, {"Bo", 7, 3'000}, {"Cy", 8, 9}};
    LpRankSettings settings{1'000'000, 18'000, 1.5e9, 0.1};
    std::vector<int64_t> asked;
    std::map<int64_t, trade::HistoryStats> history{{10, {.daily_volume = 20, .vwap = 800'000}}};

    std::vector<LpOfferLine> rank(const std::vector<LpStoreOffer>& offers) {
        return rank_lp_offers(offers, items, sell, buy, jumps, balances, 2, 3, settings,
                              [this](const std::vector<int64_t>& types) {
                                  asked = types;
                                  return history;
                              });
    }
};

TEST_F(RankFixture, RanksBySecondPassIskPerLpAndFillsTheLine) {
    const std::vector<LpStoreOffer> offers{
        {{}, 1, 7, 11, 1, 1'000, 0},               // 475 ISK/LP at the sell price
        {{{12, 3}}, 2, 7, 10, 1, 1'000, 100'000},  // capped by the vwap: 800k
        {{}, 3, 7, 13, 1, 10, 0},                  // no sell order: never listed
        {{}, 4, 7, 11, 1, 1'000, 0},               // same figure as offer 1: stays after it
    };
    auto lines = rank(offers);
    // Product 13 has no sell price and is not asked for; product 11 appears once although two
    // offers yield it.
    EXPECT_EQ(asked, (std::vector<int64_t>{10, 11}));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].offer_id, 2);
    EXPECT_EQ(lines[1].offer_id, 1);
    EXPECT_EQ(lines[2].offer_id, 4);
    const auto& gun = lines[0];
    EXPECT_DOUBLE_EQ(gun.unit_price, 800'000);
    // The rates 2 and 3 are percentages that together take 5%. In the second pass the price is the
    // lower of sell price and vwap, leaving (760'000 - 3'000 - 100'000) / 1'000 = 657 ISK per LP,
    // still ahead of 475.
    EXPECT_DOUBLE_EQ(gun.value, 800'000 * 0.95);
    EXPECT_DOUBLE_EQ(gun.items_cost, 3'000);
    EXPECT_DOUBLE_EQ(gun.courier, 0);  // the store has no route to the hub
    EXPECT_EQ(gun.hand_in, (std::vector<LpHandIn>{{"Tag", 3, 1'000}}));
    // Buyers are the balances at store 7, most redemptions first: 3'000 LP cover three at 1'000
    // each. Cy's balance is at another store.
    EXPECT_EQ(gun.buyers, (std::vector<LpBuyer>{{"Bo", 3'000, 3}, {"Ann", 1'000, 1}}));
    EXPECT_DOUBLE_EQ(gun.daily, 20);
    // 20 a day is 140 a week, of which the last setting, 0.1, takes a tenth.
    EXPECT_EQ(gun.per_week, 14);
    EXPECT_EQ(gun.item_name, "Gun");
    EXPECT_EQ(lines[1].daily, 0);
    EXPECT_EQ(lines[1].per_week, 0);
}

TEST_F(RankFixture, HistoryIsReadForTheFirstFourHundredDistinctProducts) {
    std::vector<LpStoreOffer> offers;
    for (int64_t i = 0; i < 450; ++i) {
        items[1'000 + i] = {"X", "Module", 1};
        // Each product is 1 ISK cheaper than the one before, so the first pass ranks them by their
        // number and the cut falls after 1'399.
        sell[1'000 + i] = 1'000'000.0 - static_cast<double>(i);
        offers.push_back({{}, i, 7, 1'000 + i, 1, 100, 0});
        offers.push_back({{}, 1'000 + i, 7, 1'000 + i, 1, 100, 0});
    }
    auto lines = rank(offers);
    ASSERT_EQ(asked.size(), kLpHistoryTypes);
    EXPECT_EQ(asked.front(), 1'000);
    EXPECT_EQ(asked.back(), 1'399);
    // Both offers of each of the 400 products stay, while the offers of the other 50 products drop
    // out of the list.
    EXPECT_EQ(lines.size(), 800u);
}

TEST_F(RankFixture, BuyOrderOnlyProfitStaysButSortsLast) {
    // At the sell price the offer loses money, 95 - 1'000 over 1'000 LP, while the buy order makes
    // it hugely profitable. It therefore stays listed, but the order follows the sell price.
    sell[14] = 100;
    buy[14] = 10'000'000;
    items[14] = {"Rare", "Module", 1};
    auto lines = rank({{{}, 1, 7, 14, 1, 1'000, 1'000}, {{}, 2, 7, 11, 1, 1'000, 0}});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].offer_id, 2);
    EXPECT_EQ(lines[1].offer_id, 1);
    EXPECT_LT(lp_isk_per_lp(lines[1]), 0);
    EXPECT_GT(lp_instant_isk_per_lp(lines[1]), 0);
}

TEST(LpStoreItemRows, NameQuantityAndFiguresPerPairInOrder) {
    const std::unordered_map<int64_t, LpItem> items{{34, {"Tritanium", "Material", 0.01}}};
    const FigurePairMap figures{{34, {5, 4}}, {-7, {1, 2}}};
    const RequiredItem pairs[] = {{34, 10}, {35, 2}, {-7, 1}, {34, 0}};
    // Rows follow the pairs one for one, repeats and zero quantities included. A type without an
    // item shows its number as the name, and one without figures shows zeros.
    EXPECT_EQ(lp_store_item_rows(pairs, items, figures),
              (std::vector<LpStoreItemRow>{{"Tritanium", 10, 5, 4}, {"35", 2, 0, 0}, {"-7", 1, 1, 2},
                                           {"Tritanium", 0, 5, 4}}));
    EXPECT_TRUE(lp_store_item_rows({}, items, figures).empty());
}

TEST(LpCounts, SaturateInsteadOfOverflowing) {
    constexpr auto top = std::numeric_limits<int64_t>::max();
    EXPECT_EQ(saturating_floor(1.9), 1);
    EXPECT_EQ(saturating_floor(std::nan("")), 0);
    // Converting a double beyond the int64_t range is undefined in C++, so the limit has to be
    // applied before the cast. NaN has no integer value and becomes 0.
    EXPECT_EQ(saturating_floor(1e30), top);
    EXPECT_EQ(saturating_add(top - 1, 5), top);
    EXPECT_EQ(saturating_add(2, 3), 5);
}

}  // namespace
}  // namespace vantrel::domain::lp
