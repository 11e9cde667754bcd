// The removed pilots' list: read all or nothing, newest first, one entry per id, 50 at most.
#include "domain/support/removed_pilots.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

namespace json = boost::json;

// One bad entry empties the whole result: [91,"Ann"] is lost when [92] follows it. An entry is an
// array of exactly an integer and a string. 92.0 fails because it parses as a double, while a
// negative id such as -3 stands.
TEST(RemovedPilots, ReadingIsAllOrNothing) {
    const std::vector<RemovedPilot> two = {{91, "Ann"}, {-3, "Bob"}};
    const std::pair<std::string, std::vector<RemovedPilot>> cases[] = {
        {R"([[91,"Ann"],[-3,"Bob"]])", two},
        {"[]", {}},
        {"null", {}},
        {R"({"91":"Ann"})", {}},
        {R"([[91,"Ann"],[92]])", {}},
        {R"([[91,"Ann"],[92,"Cat",1]])", {}},
        {R"([[91,"Ann"],[92.0,"Cat"]])", {}},
        {R"([[91,"Ann"],["92","Cat"]])", {}},
        {R"([[91,"Ann"],[92,null]])", {}},
        {R"([[91,"Ann"],"x"])", {}},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(read_removed_pilots(json::parse(text)), want) << text;
}

TEST(RemovedPilots, ANewRemovalGoesFirstOnceAndTheOldestFallOff) {
    std::vector<RemovedPilot> list;
    // Each new id goes to the front, so the list ends up running from 50 down to 1.
    for (int64_t id = 1; id <= 50; ++id) list = with_removed_pilot(std::move(list), id, "P" + std::to_string(id));
    ASSERT_EQ(list.size(), 50u);
    EXPECT_EQ(list.front(), (RemovedPilot{50, "P50"}));

    // Id 7 is already listed, so its old entry makes way for the new name and nothing falls off
    // the end.
    list = with_removed_pilot(std::move(list), 7, "Renamed");
    ASSERT_EQ(list.size(), 50u);
    EXPECT_EQ(list.front(), (RemovedPilot{7, "Renamed"}));
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const RemovedPilot& p) { return p.character_id == 7; }), 1);

    // An unknown id on a full list pushes out the last entry, which leaves 51, 7, 50 and so on
    // down to 2.
    list = with_removed_pilot(std::move(list), 51, "P51");
    ASSERT_EQ(list.size(), 50u);
    EXPECT_EQ(list.back(), (RemovedPilot{2, "P2"})) << "the oldest, P1, is gone";
    EXPECT_EQ(read_removed_pilots(removed_pilots_json(list)), list);
}

}  // namespace
}  // namespace vantrel::domain
