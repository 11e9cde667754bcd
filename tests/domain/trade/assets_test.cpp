/*
 * Checks how a character's assets go from ESI's JSON to money per place. Records are read into
 * items, each item is counted at the outermost place its chain of containers leads to, and those
 * totals are then multiplied by unit prices. Blueprint copies are left out of the counts, and sums
 * stop at the 64-bit maximum instead of wrapping. The stages are tested apart, each on hand-made
 * input, so a failure points at one of them.
 */
#include "domain/trade/assets.hpp"

#include <boost/json.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <limits>

namespace vantrel::domain {
namespace {

namespace json = boost::json;

constexpr int64_t kJita = 60003760;
constexpr int64_t kI64Max = std::numeric_limits<int64_t>::max();

// The three ids must be JSON integers within the signed 64-bit range, so 587.0 is refused as much
// as "587", while negative ids stand. The other members never cost the record: a quantity that is
// no integer or is below 1 becomes 1, a text of the wrong kind becomes empty and a flag of the
// wrong kind false.
TEST(Assets, ElementsWithoutTheirThreeIdsAreLeftOutAndTheRestRead) {
    struct Case {
        std::string what, element;
        std::optional<AssetItem> want;
    };
    const Case cases[] = {
        {"a full record",
         R"({"item_id":1,"type_id":587,"location_id":60003760,"location_type":"station","location_flag":"Hangar",)"
         R"("quantity":3,"is_blueprint_copy":false,"is_singleton":true})",
         AssetItem{1, 587, kJita, "station", "Hangar", 3, false, true}},
        {"no location", R"({"item_id":1,"type_id":587})", std::nullopt},
        {"a type as text", R"({"item_id":1,"type_id":"587","location_id":5})", std::nullopt},
        {"a type with a fraction", R"({"item_id":1,"type_id":587.5,"location_id":5})", std::nullopt},
        {"a type written as a float", R"({"item_id":1,"type_id":587.0,"location_id":5})", std::nullopt},
        {"an id past the signed range", R"({"item_id":9223372036854775808,"type_id":1,"location_id":5})", std::nullopt},
        {"negative ids stand", R"({"item_id":-1,"type_id":-2,"location_id":-3})", AssetItem{-1, -2, -3, "", "", 1}},
        {"quantity 0", R"({"item_id":1,"type_id":2,"location_id":3,"quantity":0})", AssetItem{1, 2, 3, "", "", 1}},
        {"quantity negative", R"({"item_id":1,"type_id":2,"location_id":3,"quantity":-7})", AssetItem{1, 2, 3, "", "", 1}},
        {"quantity a fraction", R"({"item_id":1,"type_id":2,"location_id":3,"quantity":2.5})", AssetItem{1, 2, 3, "", "", 1}},
        {"texts and flags of other kinds",
         R"({"item_id":1,"type_id":2,"location_id":3,"location_type":5,"location_flag":null,"is_blueprint_copy":1,)"
         R"("is_singleton":"true","quantity":"9"})",
         AssetItem{1, 2, 3, "", "", 1}},
        {"not an object", "[1,2,3]", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(asset_from_json(json::parse(c.element)), c.want) << c.what;

    // The middle element has only an item id and is skipped, so the second item read is the third
    // element, with id 5.
    const auto list = assets_from_json(json::parse(
        R"([{"item_id":1,"type_id":2,"location_id":3},{"item_id":4},{"item_id":5,"type_id":6,"location_id":7,"quantity":2}])"));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].item_id, 5);
    // A lone record outside an array is not taken as a list of one.
    EXPECT_TRUE(assets_from_json(json::parse(R"({"item_id":1,"type_id":2,"location_id":3})")).empty());
}

// Builds an item with empty location texts. Location is either a station or the id of another
// item, which is how the cases nest things.
AssetItem item(int64_t id, int64_t type, int64_t location, int64_t quantity = 1, bool bpc = false) {
    return AssetItem{id, type, location, "", "", quantity, bpc, false};
}

TEST(Assets, ItemsCountAtTheOutermostPlace) {
    struct Case {
        std::string what;
        std::vector<AssetItem> items;
        LocationTotals want;
    };
    // 12 containers deep in Jita: container k (id 100 + k) sits in container k - 1, the first in Jita.
    std::vector<AssetItem> deep;
    // The walk begins at an item's own location, and that start is not a step. Container 110
    // starts at 109, needs nine steps to reach 100 and a tenth to reach Jita. Container 111 starts
    // at 110 and has used its ten steps at 100.
    for (int k = 0; k < 12; ++k) deep.push_back(item(100 + k, 17366, k == 0 ? kJita : 100 + k - 1));
    deep.push_back(item(500, 34, 111, 50));
    LocationTotals deep_want;
    deep_want[kJita][17366] = 11;   // containers 100..110 reach Jita within ten steps
    deep_want[100][17366] = 1;      // 111 stops at 100 after ten: a container, not the station
    deep_want[101][34] = 50;        // the item in 111: 111 -> 110 -> ... -> 101 is ten steps

    // When an item id appears twice, both records are still counted where each one lies: type 587
    // shows once at 60008494 and once in Jita. Only the walk uses the later record, so the type 34
    // item inside id 1 ends up in Jita.
    const Case cases[] = {
        {"a ship in Jita holding modules",
         {item(1, 587, kJita), item(2, 2881, 1, 2), item(3, 2881, 1, 3)},
         {{kJita, {{587, 1}, {2881, 5}}}}},
        {"stacks in the station and in a container there add up",
         {item(1, 34, kJita, 100), item(2, 17366, kJita), item(3, 34, 2, 25)},
         {{kJita, {{34, 125}, {17366, 1}}}}},
        {"a blueprint copy is not counted but is walked through",
         {item(1, 587, kJita), item(2, 691, 1, 1, true), item(3, 34, 2, 7)},
         {{kJita, {{34, 7}, {587, 1}}}}},
        {"an item inside itself stops at its own id", {item(9, 34, 9, 4)}, {{9, {{34, 4}}}}},
        {"a later record of an item id replaces the earlier in the walk",
         {item(1, 587, 60008494), item(1, 587, kJita), item(2, 34, 1)},
         {{60008494, {{587, 1}}}, {kJita, {{34, 1}, {587, 1}}}}},
        {"totals stop at the 64-bit limit",
         {item(1, 34, kJita, kI64Max), item(2, 34, kJita, kI64Max), item(3, 34, kJita, 5)},
         {{kJita, {{34, kI64Max}}}}},
        {"only blueprint copies", {item(1, 691, kJita, 1, true)}, {}},
        {"a container twelve deep is counted ten steps up", deep, deep_want},
    };
    for (const Case& c : cases) EXPECT_EQ(asset_root_location(c.items), c.want) << c.what;
}

// No containers are followed here: stacks of one type add up by type alone, whatever their
// location. The original of type 691 counts as 1 and its copy as nothing.
TEST(Assets, TypeTotalsAddStacksWhereverTheySitLeavingBlueprintCopiesOut) {
    const std::vector<AssetItem> items = {
        item(1, 34, kJita, 100), item(2, 34, 60008494, 25),   // two stations
        item(3, 691, kJita, 1, true), item(4, 691, kJita),     // a copy and an original
        item(5, 35, kJita, kI64Max), item(6, 35, 1, 2),        // passes the limit
    };
    EXPECT_EQ(asset_type_totals(items), (TypeQuantities{{34, 125}, {35, kI64Max}, {691, 1}}));
    // A type held only as copies gets no entry at all, not an entry of 0.
    EXPECT_TRUE(asset_type_totals({item(1, 691, kJita, 3, true)}).empty());
}

// Type 35 has no price, so it keeps its row and its quantity but is worth 0. In Jita that gives
// 100 * 5.5 = 550 plus 0.
TEST(Assets, ValuesUseUnitPricesAndCountUnpricedTypesAsZero) {
    const LocationTotals places = {{kJita, {{34, 100}, {35, 10}}}, {60008494, {{36, 3}}}, {2004, {}}};
    const UnitPrices prices = {{34, 5.5}, {36, 1000}};
    EXPECT_EQ(asset_type_values(places.at(kJita), prices),
              (std::vector<TypeValue>{{34, 100, 550}, {35, 10, 0}}));
    // A place with no items still gets a row of 0, and the rows come in ascending order of
    // location id, so 2004 leads.
    EXPECT_EQ(asset_values_by_location(places, prices),
              (std::vector<std::pair<int64_t, double>>{{2004, 0}, {kJita, 550}, {60008494, 3000}}));
    EXPECT_EQ(asset_values_by_location(places, {}),
              (std::vector<std::pair<int64_t, double>>{{2004, 0}, {kJita, 0}, {60008494, 0}}));
}

}  // namespace
}  // namespace vantrel::domain
