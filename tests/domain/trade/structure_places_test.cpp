/*
 * Tests the readers that pull player structure ids out of JSON: a saved setting of known places,
 * and replies about searches, assets and clones. An id counts from 1,000,000,000,000 upwards,
 * which keeps out station ids such as 60003760. Results come back sorted by id and without
 * repeats, and input of the wrong shape is passed over or gives an empty list instead of an error.
 */
#include "domain/trade/structure_places.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <string>

namespace vantrel::domain {
namespace {

TEST(StructurePlacesFromJson, ReadsStructureMembersWithIntegerSystemAndRegion) {
    // The ids are the object's keys and so arrive as text. A leading plus is accepted, but a
    // leading space, a minus sign or a number too large for 64 bits drops the member. The values
    // must be JSON integers: 30000142.0 is a double and is refused, as is a member lacking its
    // region.
    const auto setting = boost::json::parse(R"({
        "1035466617946": {"system": 30000142, "region": 10000002},
        "+1022734985679": {"system": 30002187, "region": 10000043, "name": "kept anyway"},
        "1000000000000": {"system": 1, "region": 2},
        "999999999999": {"system": 1, "region": 2},
        "-1035466617947": {"system": 1, "region": 2},
        "1035466617948": {"system": 30000142.0, "region": 10000002},
        "1035466617949": {"system": 30000142},
        "1035466617950": [30000142, 10000002],
        " 1035466617951": {"system": 1, "region": 2},
        "99999999999999999999": {"system": 1, "region": 2}
    })");
    // The bound itself is included, while 999999999999, one below it, is not. Extra fields such as
    // a name do no harm.
    const std::vector<StructurePlace> want = {
        {1000000000000, 1, 2}, {1022734985679, 30002187, 10000043}, {1035466617946, 30000142, 10000002}};
    EXPECT_EQ(structure_places_from_json(setting), want);
    // The outermost value has to be an object; an array holding a valid member is not searched.
    EXPECT_TRUE(structure_places_from_json(boost::json::parse(R"([{"1035466617946":{"system":1,"region":2}}])")).empty());
    EXPECT_TRUE(structure_places_from_json(boost::json::parse("null")).empty());
}

TEST(SearchStructureIds, TheStructureIdsSortedAndDistinct) {
    struct Case { std::string reply; std::vector<int64_t> want; };
    // In the first reply the repeat collapses, the station id is too small, and both the quoted id
    // and 1.5e12 are not JSON integers, which leaves two ids.
    const Case cases[] = {
        {R"({"structure":[1035466617946,1022734985679,1035466617946,60003760,"1035466617947",1.5e12]})",
         {1022734985679, 1035466617946}},
        {R"({"station":[60003760]})", {}},
        {R"({"structure":1035466617946})", {}},
        {R"([1035466617946])", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(search_structure_ids(boost::json::parse(c.reply)), c.want) << c.reply;
}

TEST(AssetStructureIds, HangarsAndDeliveriesOfStructuresNotTheOwnContainers) {
    const auto reply = boost::json::parse(R"([
        {"item_id": 1, "location_id": 1035466617946, "location_type": "item", "location_flag": "Hangar"},
        {"item_id": 2, "location_id": 1035466617946, "location_type": "item", "location_flag": "Hangar"},
        {"item_id": 3, "location_id": 1022734985679, "location_type": "item", "location_flag": "Deliveries"},
        {"item_id": 1000000000001, "location_id": 1035466617946, "location_type": "item", "location_flag": "Hangar"},
        {"item_id": 4, "location_id": 1000000000001, "location_type": "item", "location_flag": "Hangar"},
        {"item_id": 5, "location_id": 1030000000000, "location_type": "item", "location_flag": "Cargo"},
        {"item_id": 6, "location_id": 1030000000001, "location_type": "station", "location_flag": "Hangar"},
        {"item_id": 7, "location_id": 60003760, "location_type": "item", "location_flag": "Hangar"},
        {"item_id": 8, "location_id": "1030000000002", "location_type": "item", "location_flag": "Hangar"}
    ])");
    // Items 1, 2 and 3 supply the two ids. Item 4 lies in 1000000000001, which is large enough to
    // pass for a structure but is itself an item_id in this reply, so it is one of the owner's
    // containers. The other rows fail on the flag, the location type, the size of the id or its
    // being a string.
    EXPECT_EQ(asset_structure_ids(reply), (std::vector<int64_t>{1022734985679, 1035466617946}));
    EXPECT_TRUE(asset_structure_ids(boost::json::parse(R"({"item_id":1})")).empty());
}

TEST(CloneLocationIds, TheStructuresOfTheHomeAndTheJumpClones) {
    struct Case { std::string reply; std::vector<int64_t> want; };
    // Both tests must hold: a large id marked as a station is dropped, and so is 60003760 marked
    // as a structure. In the third reply the home has no location_type and jump_clones is an
    // object rather than an array, so neither yields an id.
    const Case cases[] = {
        {R"({"home_location":{"location_id":60003760,"location_type":"station"},
             "jump_clones":[{"location_id":1035466617946,"location_type":"structure"},
                            {"location_id":1035466617946,"location_type":"structure"}]})",
         {1035466617946}},
        {R"({"home_location":{"location_id":1022734985679,"location_type":"structure"},
             "jump_clones":[{"location_id":1035466617946,"location_type":"station"},
                            {"location_id":60003760,"location_type":"structure"}]})",
         {1022734985679}},
        {R"({"home_location":{"location_id":1022734985679},"jump_clones":{"location_id":1}})", {}},
        {R"([])", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(clone_location_ids(boost::json::parse(c.reply)), c.want) << c.reply;
}

}  // namespace
}  // namespace vantrel::domain
