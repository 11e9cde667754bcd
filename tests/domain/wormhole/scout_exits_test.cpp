/*
 * Checks the path from a JSON reply about wormhole exits to the short list of the nearest ones.
 * scout_signatures_from_json turns the reply into ScoutSignature values and passes over entries it
 * cannot use. nearest_scout_exits then joins such values with a table of jump distances, filters
 * them by space class, sorts them and cuts the list to the given count.
 */
#include "domain/wormhole/scout_exits.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::domain::wormhole {
namespace {

// Keeps order and duplicates, so comparing the result also checks the order of the list.
std::vector<int64_t> ids(const std::vector<ScoutSignature>& list) {
    std::vector<int64_t> out;
    for (const ScoutSignature& s : list) out.push_back(s.in_system_id);
    return out;
}

TEST(ScoutSignatures, OnlyWormholesWithAWholeSystemIdAreKept) {
    // The type must match by case, and the id must be an integer in the JSON itself: 30000147.0 is
    // dropped although its value is whole. 9223372036854775808 is one more than int64_t holds, so
    // that entry goes too. The sign is not checked, hence -7 stays.
    const auto list = scout_signatures_from_json(boost::json::parse(R"([
        {"signature_type": "wormhole", "in_system_id": 30000142, "out_system_name": "Thera", "out_signature": "ABC-123",
         "in_system_name": "Jita", "in_region_name": "The Forge", "in_system_class": "hs", "in_signature": "XYZ-789",
         "max_ship_size": "large", "wh_type": "F353", "remaining_hours": 12, "completed": true},
        {"signature_type": "combat", "in_system_id": 30000143},
        {"signature_type": "Wormhole", "in_system_id": 30000144},
        {"in_system_id": 30000145},
        {"signature_type": "wormhole", "in_system_id": 30000146.5},
        {"signature_type": "wormhole", "in_system_id": 30000147.0},
        {"signature_type": "wormhole", "in_system_id": 9223372036854775808},
        {"signature_type": "wormhole", "in_system_id": "30000148"},
        {"signature_type": "wormhole"},
        {"signature_type": "wormhole", "in_system_id": -7, "out_system_name": 5, "remaining_hours": 1.5},
        {"signature_type": "wormhole", "in_system_id": 31000005, "remaining_hours": 9223372036854775808},
        "wormhole", 7, null
    ])"));
    EXPECT_EQ(ids(list), (std::vector<int64_t>{30000142, -7, 31000005}));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], (ScoutSignature{30000142, "Thera", "ABC-123", "Jita", "The Forge", "hs", "XYZ-789", "large",
                                       "F353", 12}));
    // A wrong kind in an optional field does not cost the entry: the number 5 as a name reads as
    // an empty text, and 1.5 hours read as 0.
    EXPECT_EQ(list[1], (ScoutSignature{.in_system_id = -7})) << "other kinds give empty texts and 0 hours";
    EXPECT_EQ(list[2].remaining_hours, 0) << "hours above the signed range";

    // A body that is no array gives an empty list instead of an error, even when it is an object
    // that would be a good entry inside an array.
    for (const char* body : {"{}", R"({"signature_type":"wormhole","in_system_id":1})", "null", "\"x\"", "[]"})
        EXPECT_TRUE(scout_signatures_from_json(boost::json::parse(body)).empty()) << body;
}

TEST(ScoutSignatures, TheNearestExitsAreInKnownSpaceFewestJumpsThenMostHoursLeft) {
    auto exit = [](int64_t system, std::string space, int64_t hours) {
        ScoutSignature s;
        s.in_system_id = system;
        s.in_system_class = std::move(space);
        s.remaining_hours = hours;
        return s;
    };
    // Six candidates at 3, 3, 4, 4, 4 and 9 jumps, and exits that never show.
    const std::vector<ScoutSignature> list{
        exit(1, "hs", 4),  exit(2, "ls", 10), exit(3, "ns", 1),  exit(4, "hs", 6), exit(5, "ls", 6),
        exit(6, "hs", 20), exit(7, "c2", 16), exit(8, "HS", 16), exit(9, "pochven", 16), exit(10, "hs", 16),
        exit(11, "", 16),
    };
    // Systems 7, 8, 9 and 11 get 0 or 1 jumps so that they would lead the list if their class were
    // let through; "HS" in capitals counts as another class. System 10 is high-sec but has no
    // distance, so it cannot be ranked.
    const JumpDistances distances{{1, 4}, {2, 3}, {3, 4}, {4, 3}, {5, 4}, {6, 9}, {7, 0}, {8, 0}, {9, 0}, {11, 1}};
    std::vector<std::pair<int64_t, int32_t>> got;
    for (const ScoutExit& e : nearest_scout_exits(list, distances, 5)) got.emplace_back(e.signature->in_system_id, e.jumps);
    // Of the 4-jump ones, 5 (6 h) before 1 (4 h) before 3 (1 h); the 9-jump one is the sixth.
    EXPECT_EQ(got, (std::vector<std::pair<int64_t, int32_t>>{{2, 3}, {4, 3}, {5, 4}, {1, 4}, {3, 4}}));

    // All three are 2 jumps away. 22 leads with 7 hours, and 20 and 21 tie at 5 hours, so they
    // must keep their input order.
    const std::vector<ScoutSignature> ties{exit(20, "hs", 5), exit(21, "ls", 5), exit(22, "hs", 7)};
    got.clear();
    for (const ScoutExit& e : nearest_scout_exits(ties, {{20, 2}, {21, 2}, {22, 2}}, 5))
        got.emplace_back(e.signature->in_system_id, e.jumps);
    EXPECT_EQ(got, (std::vector<std::pair<int64_t, int32_t>>{{22, 2}, {20, 2}, {21, 2}})) << "a stable sort";
    EXPECT_TRUE(nearest_scout_exits(list, {{7, 0}, {11, 1}}, 5).empty()) << "a wormhole class, or no class";
    EXPECT_TRUE(nearest_scout_exits(list, {{12, 1}}, 5).empty()) << "no exit the distances reach";
}

}  // namespace
}  // namespace vantrel::domain::wormhole
