/*
 * Checks how blueprints are cut down to a list worth examining and then turned into ranked ideas.
 * The fixture's helpers fill the blueprint, type, price and pilot tables. `examined()` wires those
 * tables into the inputs and runs the first pass, and `ideas()` feeds that list to the second
 * pass. Prices are tiny round numbers, so each expected profit, rate and rank can be worked out by
 * hand.
 */
#include "app/industry/make_ideas.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::app {
namespace {

constexpr int64_t kTrit = 34, kPye = 35;
// Gunnery is left out of the fixture's skill index and type records, so a test can require a skill
// that has no name.
constexpr int64_t kIndustry = 3380, kMassProduction = 3387, kAdvancedIndustry = 3388, kGunnery = 3300;

// Fees, index and hauling all 0: profit per run is revenue less materials at 1 ISK a unit.
class MakeIdeas : public ::testing::Test {
protected:
    BlueprintMap blueprints;
    domain::TypeInfoMap types;
    domain::SkillIndex index{{"Industry", kIndustry}, {"Mass Production", kMassProduction},
                             {"Advanced Industry", kAdvancedIndustry}};
    std::vector<ScanPilot> pilots;
    // Its pointers stay unset until `ready()` runs, so tests go through `examined()` or `ideas()`
    // instead of passing it on directly.
    IdeaInputs in;

    MakeIdeas() {
        types[kTrit] = domain::TypeInfo{"Tritanium", "Mineral", "Material", 1, 0.01, std::nullopt, true};
        types[kPye] = domain::TypeInfo{"Pyerite", "Mineral", "Material", 1, 0.01, std::nullopt, true};
        // Tritanium alone has a material price here and in the context below. Pyerite gets a type
        // record but no price, which makes it the unpriced material.
        in.buy_prices = {{kTrit, 1}};
        in.context.material_prices = {{kTrit, 1}};
    }
    // Blueprint `bp` makes product bp + 1000 from one Tritanium (and whatever else is given).
    void blueprint(int64_t bp, int64_t seconds = 5400, int64_t per_run = 1, std::vector<domain::MaterialLine> extra = {},
                   std::vector<domain::RequiredSkill> skills = {}) {
        BlueprintMake b{bp, bp + 1000, per_run, seconds, {{kTrit, 1}}, std::move(skills)};
        // The Tritanium line stays first and the extras follow it, so a blueprint given one
        // Pyerite has two material lines.
        b.materials.insert(b.materials.end(), extra.begin(), extra.end());
        blueprints[bp] = b;
        types[bp + 1000] = domain::TypeInfo{"Item " + std::to_string(bp), "Group", "Module", 1, 5, std::nullopt, true};
    }
    void sells(int64_t bp, double product_price, std::optional<double> bp_price = 1000) {
        in.sell_prices[bp + 1000] = product_price;
        // Passing no `bp_price` leaves the blueprint itself without a seller, so a pilot who
        // doesn't own it can't buy it.
        if (bp_price) in.sell_prices[bp] = *bp_price;
    }
    ScanPilot& pilot(std::string name, std::unordered_map<int64_t, int64_t> skills) {
        pilots.push_back(ScanPilot{.name = std::move(name), .skills = std::move(skills)});
        // The reference points into the vector, so use it before the next `pilot()` call, which
        // may move the elements.
        return pilots.back();
    }
    void ready() {
        in.blueprints = &blueprints;
        in.types = &types;
        in.skill_index = &index;
        // Pilots are copied while the tables above are pointed to. A pilot changed later reaches
        // the inputs only when this runs again.
        in.pilots = pilots;
    }
    std::vector<int64_t> examined() {
        ready();
        return examined_blueprints(in, candidate_blueprints(blueprints, types), owned_by_type(pilots));
    }
    std::vector<MakeIdea> ideas(const HubHistories& histories = {}) {
        // `examined()` has to come first, because it also refreshes `in` for the call below.
        const auto list = examined();
        return build_make_ideas(in, list, owned_by_type(pilots), histories, {});
    }
};

TEST_F(MakeIdeas, TheFirstPassKeepsOwnedBlueprintsAndTheBestPricedUnownedOnes) {
    blueprint(1, 5400, 1, {{kPye, 1}});   // unowned, Pyerite unpriced at both hubs: out
    blueprint(2, 5400, 1, {{kPye, 1}});   // the same but owned: in
    blueprint(3);                         // unowned, nobody sells the blueprint: out
    blueprint(4);                         // unowned, the product has no sell-hub price: out
    blueprint(5, 1000);                   // unowned, profit 9 in 800 s
    blueprint(6, 100);                    // unowned, profit 9 in 80 s: ranks first
    blueprint(7);                         // unowned and loses money: out
    for (int64_t bp : {1, 2, 5, 6}) sells(bp, 10);
    sells(3, 10, std::nullopt);
    // This prices the blueprint, type 4, and not its product, type 1004, which stays without a
    // sell price.
    in.buy_prices[4] = 500;
    sells(7, 0.5);
    // Runs of -1 mark an original; the last two numbers are ME 10 and TE 20.
    pilot("Ann", {}).blueprints.push_back(OwnedBlueprint{2, "Ann", 77, -1, 10, 20});
    // The owned blueprint leads. Then 6 goes before 5, since the same profit of 9 comes in a tenth
    // of the time.
    EXPECT_EQ(examined(), (std::vector<int64_t>{2, 6, 5}));

    auto made = ideas();
    ASSERT_EQ(made.size(), 3u);
    const auto& owned = made[0];   // no history: 0 a day, kept for its profit per run; ties keep their order
    EXPECT_EQ(owned.bp_id, 2);
    EXPECT_EQ(owned.unpriced_materials, std::vector<int64_t>{kPye});
    // Revenue 10 less one Tritanium at 1. The Pyerite is reported as unpriced and adds nothing to
    // the cost.
    EXPECT_DOUBLE_EQ(owned.revenue - owned.material_cost, 9);
}

TEST_F(MakeIdeas, OnlyTheSixHundredBestUnownedAreExamined) {
    for (int64_t bp = 1; bp <= 800; ++bp) {
        blueprint(bp, 10'000 + bp);   // a later blueprint is slower for the same profit
        sells(bp, 10);
    }
    const auto list = examined();
    ASSERT_EQ(list.size(), kExaminedUnowned);
    EXPECT_EQ(list.front(), 1);
    // Times run from 10,001 s to 10,800 s at an equal profit of 9, so the cut falls right after
    // blueprint 600.
    EXPECT_EQ(list.back(), 600);
}

TEST_F(MakeIdeas, SellPriceBuildRateAndMarketShare) {
    struct Case {
        const char* what;
        double hub_price;
        std::optional<domain::trade::HistoryStats> history;
        double sell, daily, per_day;
        bool limited;
    };
    // One slot makes 20 a day, and the market takes a tenth of the daily volume. A volume of 1000
    // allows 100, so the slot is the limit; a volume of 10 allows 1, so the market is.
    const Case cases[] = {
        {"the 30-day average below the hub price wins", 100, domain::trade::HistoryStats{.daily_volume = 1000, .vwap = 80},
         80, 1000, 20, false},
        {"no history: the hub price and nothing a day", 100, std::nullopt, 100, 0, 0, true},
        {"an average of 0 leaves the hub price", 100, domain::trade::HistoryStats{.daily_volume = 10, .vwap = 0}, 100,
         10, 1, true},
        {"one slot makes 20 a day, the market takes 10% of 50", 100,
         domain::trade::HistoryStats{.daily_volume = 50, .vwap = 120}, 100, 50, 5, true},
    };
    for (const auto& c : cases) {
        blueprints.clear();
        in.sell_prices.clear();
        blueprint(1);   // 5400 s × 0.8 for TE 20: 20 runs a day without builders
        sells(1, c.hub_price);
        HubHistories histories;
        if (c.history) histories[1001] = *c.history;
        auto made = ideas(histories);
        ASSERT_EQ(made.size(), 1u) << c.what;
        EXPECT_DOUBLE_EQ(made[0].sell_price, c.sell) << c.what;
        EXPECT_DOUBLE_EQ(made[0].hub_daily_units, c.daily) << c.what;
        EXPECT_DOUBLE_EQ(made[0].units_per_day, c.per_day) << c.what;
        EXPECT_EQ(made[0].market_limited, c.limited) << c.what;
        // In the first case that is (80 - 1) × 20 = 1580 a day.
        EXPECT_DOUBLE_EQ(made[0].isk_per_day, (c.sell - 1) * c.per_day) << c.what;
        EXPECT_DOUBLE_EQ(made[0].build_seconds, 4320) << c.what;
    }
}

TEST_F(MakeIdeas, CopiesCapTheDailyUnitsAndAnOriginalLiftsTheCap) {
    blueprint(1, 864, 10);   // 100 runs a day at TE 0
    sells(1, 10);
    auto& ann = pilot("Ann", {});
    ann.blueprints = {{1, "Ann", 11, 3, 8, 4}, {1, "Ann", 12, 4, 9, 2}};
    // A tenth of a million units is far above what the copies can make, so the market can't be the
    // limit here.
    const HubHistories busy{{1001, domain::trade::HistoryStats{.daily_volume = 1e6, .vwap = 10}}};
    auto made = ideas(busy);
    ASSERT_EQ(made.size(), 1u);
    // The copies hold 3 and 4 runs, and 7 runs of 10 units make 70, well under the 1000 units a
    // slot could make in a day.
    EXPECT_EQ(made[0].copy_units, 70);
    EXPECT_DOUBLE_EQ(made[0].units_per_day, 70);
    EXPECT_EQ(made[0].me, 9) << "the better copy costs the run";

    pilots.back().blueprints.push_back({1, "Ann", 13, -1, 5, 10});
    made = ideas(busy);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_FALSE(made[0].copy_units.has_value());
    EXPECT_EQ(made[0].owned_blueprints.front().item_id, 13) << "originals first";
    EXPECT_EQ(made[0].owned_blueprints[1].item_id, 12) << "then higher ME";
    // The original's ME 5 is used although a copy has ME 9, so being an original counts before
    // research.
    EXPECT_EQ(made[0].me, 5);
    EXPECT_EQ(made[0].te, 10);
}

TEST_F(MakeIdeas, BuildersComeBestFirstAndTheFastestSetsTheTime) {
    blueprint(1, 10'000, 1, {}, {{kGunnery, 1}});
    sells(1, 10);
    pilot("Novice", {{kIndustry, 1}, {kGunnery, 1}});
    pilot("Untrained", {{kIndustry, 5}});   // lacks Gunnery
    pilot("Veteran", {{kIndustry, 5}, {kAdvancedIndustry, 5}, {kMassProduction, 4}, {kGunnery, 1}});
    pilot("Skills unread", {});
    auto made = ideas();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].builders, (std::vector<std::string>{"Veteran", "Novice"}));
    // The time uses TE 20 for a blueprint nobody owns and the Veteran's Industry 5 and Advanced
    // Industry 5. Untrained has Industry 5 too but can't build it, so doesn't count.
    EXPECT_DOUBLE_EQ(made[0].build_seconds, domain::manufacturing_time(10'000, 20, 5, 5));
    EXPECT_EQ(made[0].skill_names.size(), 1u);
    EXPECT_EQ(made[0].skill_names[0].name, std::to_string(kGunnery)) << "a skill the type records lack shows its id";
}

TEST_F(MakeIdeas, IdeasRankByProfitPerDayAndEqualOnesKeepTheirOrder) {
    for (int64_t bp : {1, 2, 3, 4}) blueprint(bp);
    sells(1, 5);
    sells(2, 9);
    sells(3, 5);
    sells(4, 1);   // no profit at all: dropped
    HubHistories histories;
    // The average of 50 lies above each hub price, so the hub prices stand. At 20 units a day, 1
    // and 3 make 80 and 2 makes 160.
    for (int64_t bp : {1, 2, 3, 4}) histories[bp + 1000] = domain::trade::HistoryStats{.daily_volume = 1000, .vwap = 50};
    auto made = ideas(histories);
    std::vector<int64_t> order;
    for (const auto& idea : made) order.push_back(idea.bp_id);
    // 2 pays most per run; 1 and 3 pay alike and keep the examined order.
    EXPECT_EQ(order, (std::vector<int64_t>{2, 1, 3}));
    EXPECT_EQ(made[0].bp_price, 1000);
    EXPECT_EQ(made[0].name, "Item 2");
}

TEST_F(MakeIdeas, TheBuildPlaceScalesBlueprintTimesOnlyWhenItSaves) {
    blueprint(1, 1001);
    blueprint(2, 1000);
    scale_blueprint_times(blueprints, 1.0);
    EXPECT_EQ(blueprints.at(1).time, 1001);
    // The map is changed in place. This works from the full 1001 s because the factor of 1.0 above
    // left it alone.
    scale_blueprint_times(blueprints, 0.5);
    EXPECT_EQ(blueprints.at(1).time, 501) << "500.5 rounds away from zero";
    EXPECT_EQ(blueprints.at(2).time, 500);
}

}  // namespace
}  // namespace vantrel::app
