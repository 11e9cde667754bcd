/*
 * Reads the locations of several pilots in one call and checks that each result lands at its
 * pilot's index, empty where nothing usable came back. The pilots are stored first so that their
 * logins are found, the fake server then answers each in a different way, and the tracker passed
 * in must collect the reads from all threads.
 */
#include "app/market/pilot_locations.hpp"

#include "core/storage/config.hpp"
#include "core/storage/token_refresh.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/pilot_esi_fake.hpp"

#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

using test::FakeReply;

TEST(PilotLocations, EachPilotDockedInSpaceOrUnreadInThePilotsOrder) {
    test::HttpFake fake;
    test::EsiTestEnv env{fake.base_url()};
    core::reset_token_refresh_state_for_tests();
    // The last number of each entry is the region, which ESI's location reply doesn't give; the
    // expected regions below come from here.
    const SystemsMap systems = {{30000142, {"Jita", 0.9, 10000002}}, {30002187, {"Amarr", 1.0, 10000043}}};

    std::vector<core::Character> pilots;
    core::CharacterMap stored;
    for (int64_t id = 91000001; id <= 91000006; ++id) {
        pilots.push_back(test::pilot_record(id, "Pilot " + std::to_string(id)));
        stored.emplace(id, pilots.back());
    }
    pilots.push_back(test::pilot_record(91000099, "Not stored"));   // no login: no client
    ASSERT_TRUE(core::write_character_records(core::config()->characters_file, stored));

    auto location = [&](int64_t id, std::string body) {
        fake.reply("GET", "/characters/" + std::to_string(id) + "/location", FakeReply::json(200, std::move(body)));
    };
    location(91000001, R"({"solar_system_id":30000142,"station_id":60003760})");
    // Both ids are present, and the structure must win over the station.
    location(91000002, R"({"solar_system_id":30002187,"structure_id":1035466617946,"station_id":60008494})");
    // Neither a station nor a structure means in space: a valid result with docked false and
    // location 0, not an empty one.
    location(91000003, R"({"solar_system_id":30000142})");
    fake.reply("GET", "/characters/91000004/location", test::esi_error(403, "token not valid for scope"));
    location(91000005, R"({"solar_system_id":31000005,"station_id":1})");   // a system the table lacks
    // The system id is text here; the reply counts as unread and the digits aren't converted.
    location(91000006, R"({"solar_system_id":"30000142","station_id":60003760})");

    auto tracker = std::make_shared<core::RequestTracker>();
    auto got = read_pilot_locations(pilots, systems, std::make_pair(tracker, core::TrackMode::DemandFresh));
    // Fatal, because the loop below indexes got by the pilots' positions.
    ASSERT_EQ(got.size(), pilots.size());

    struct Want { bool docked; int64_t location; int64_t system; int64_t region; };
    // The four empty entries are, in order, the refused read, the unknown system, the id sent as
    // text and the pilot without a login.
    const std::optional<Want> want[] = {
        Want{true, 60003760, 30000142, 10000002},
        Want{true, 1035466617946, 30002187, 10000043},
        Want{false, 0, 30000142, 10000002},
        std::nullopt, std::nullopt, std::nullopt, std::nullopt,
    };
    for (size_t i = 0; i < pilots.size(); ++i) {
        // Has to stop the test on a mismatch, as the lines below dereference got[i].
        ASSERT_EQ(got[i].has_value(), want[i].has_value()) << pilots[i].name;
        if (!want[i]) continue;
        EXPECT_EQ(got[i]->docked, want[i]->docked) << pilots[i].name;
        EXPECT_EQ(got[i]->location_id, want[i]->location) << pilots[i].name;
        EXPECT_EQ(got[i]->system_id, want[i]->system) << pilots[i].name;
        EXPECT_EQ(got[i]->region_id, want[i]->region) << pilots[i].name;
        EXPECT_EQ(got[i]->pilot.character_id, pilots[i].character_id);
    }
    // Every pilot's read counted for the page's tracker, though each ran on its own thread.
    std::lock_guard lock(tracker->lock);
    // Five is the number of 200 replies registered above, including the two whose content was
    // unusable.
    EXPECT_EQ(tracker->seen.size(), 5u);
    EXPECT_GE(tracker->misses, 1u);
}

}  // namespace
}  // namespace vantrel::app
