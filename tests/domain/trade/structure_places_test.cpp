#include "domain/trade/structure_places.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <string>

namespace vantrel::domain {
namespace {

TEST(StructurePlacesFromJson, ReadsStructureMembersWithIntegerSystemAndRegion) {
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
    const std::vector<StructurePlace> want = {
        {1000000000000, 1, 2}, {1022734985679, 30002187, 10000043}, {1035466617946, 30000142, 10000002}};
    EXPECT_EQ(structure_places_from_json(setting), want);
    EXPECT_TRUE(structure_places_from_json(boost::json::parse(R"([{"1035466617946":{"system":1,"region":2}}])")).empty());
    EXPECT_TRUE(structure_places_from_json(boost::json::parse("null")).empty());
}

TEST(SearchStructureIds, TheStructureIdsSortedAndDistinct) {
    struct Case { std::string reply; std::vector<int64_t> want; };
    const Case cases[] = {
        {R"({"structure":[1035466617946,1022734985679,1035466617946,60003760,"1035466617947",1.5e12]})",
         {1022734985679, 1035466617946}},
        {R"({"station":[60003760]})", {}},
        {R"({"structure":1035466617946})", {}},
        {R"([1035466617946])", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(search_structure_ids(boost::json::parse(c.reply)), c.want) << c.reply;
}

}  // namespace
}  // namespace vantrel::domain
