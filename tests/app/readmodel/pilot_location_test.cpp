/*
 * Checks how location_system_id_cached turns a location id into a name and a system, against a
 * fake ESI server and a clock the tests move by hand. The fixture builds one lookup per pilot.
 * Stations are then answered from the universe database, structures from ESI. Structure records
 * and refusals are held in the lookup's cache, so the tests count requests to tell a held answer
 * from a fresh one.
 */
#include "app/readmodel/pilot_location.hpp"

#include "core/esi/esi_pilot.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <string>

namespace vantrel::app {
namespace {

using test::FakeReply;

constexpr int64_t kJitaStation = 60003760;
constexpr int64_t kStructure = 1'035'466'617'946;

class PilotLocationTest : public ::testing::Test {
protected:
    test::HttpFake esi;
    test::EsiTestEnv env{esi.base_url()};

    // The station row is in place before a test builds its first lookup. Testing conn before the
    // exec keeps a failed open from being dereferenced.
    PilotLocationTest() {
        auto conn = core::open_universe_db(core::universe_db_path());
        EXPECT_TRUE(conn && conn->exec("INSERT INTO npc_stations VALUES"
                                       " (60003760, 30000142, 1000035, 'Assembly Plant', 0.5, 0.05, 1, 1)"));
    }

    // Each pilot gets a token of its own, "token-9001" for 9001, so the Authorization header shows
    // who asked. With no names given, a known station falls back to the text "Location 60003760".
    PlaceLookup lookup_for(int64_t character_id, NameTable names = {}) {
        auto client = core::esi_client_build(std::make_shared<core::HeldToken>(fmt::format("token-{}", character_id)));
        EXPECT_TRUE(client);
        return PlaceLookup{character_id, core::open_static_cache(), client.value_or(core::EsiClient{}), std::move(names)};
    }

    std::string route(int64_t id) const { return fmt::format("/universe/structures/{}", id); }
    // The route holds no pilot id, so this is a running total over every pilot in the test.
    size_t asked(int64_t id) const { return esi.count("GET", route(id)); }
};

TEST_F(PilotLocationTest, StationsArePlacedFromTheStaticData) {
    const PlaceLookup named = lookup_for(9001, {{kJitaStation, "Jita IV - Moon 4 - Caldari Navy Assembly Plant"}});
    EXPECT_EQ(location_system_id_cached(named, kJitaStation),
              (PlaceLine{"Jita IV - Moon 4 - Caldari Navy Assembly Plant", kJitaStation, 30000142}));
    const PlaceLookup unnamed = lookup_for(9001);
    EXPECT_EQ(location_system_id_cached(unnamed, kJitaStation), (PlaceLine{"Location 60003760", kJitaStation, 30000142}));
    // Zero, a negative id and an id without a station row give no place, and the request check
    // below shows that none of them is tried at ESI.
    for (int64_t id : {int64_t{0}, int64_t{-1}, int64_t{60000099}})
        EXPECT_EQ(location_system_id_cached(unnamed, id), std::nullopt) << id;
    EXPECT_TRUE(esi.requests().empty());
}

TEST_F(PilotLocationTest, AStructureIsReadOnceAndPlacedInItsSystem) {
    esi.reply("GET", route(kStructure),
              FakeReply::json(200, R"({"name":"Perimeter - Tranquility Trading Tower","solar_system_id":30000144})"));
    const PlaceLookup lookup = lookup_for(9001);
    const PlaceLine want{"Perimeter - Tranquility Trading Tower", kStructure, 30000144};
    EXPECT_EQ(location_system_id_cached(lookup, kStructure), want);
    EXPECT_EQ(location_system_id_cached(lookup, kStructure), want);
    EXPECT_EQ(asked(kStructure), 1u) << "the record stays in the static cache";
    EXPECT_EQ(esi.requests_to("GET", route(kStructure)).front().header("Authorization"), "Bearer token-9001");
}

TEST_F(PilotLocationTest, AStructureWithoutAUsableSystemIsNotPlaced) {
    // Each body arrives with status 200 but yields no system id: the member is missing, a text, a
    // fraction, or 2^63, one more than int64_t can hold. The last body isn't an object at all.
    const std::string bodies[] = {
        R"({"name":"No System"})",
        R"({"name":"Text","solar_system_id":"30000144"})",
        R"({"name":"Fraction","solar_system_id":30000144.5})",
        R"({"name":"Too Large","solar_system_id":9223372036854775808})",
        R"([30000144])",
    };
    const PlaceLookup lookup = lookup_for(9001);
    int64_t id = kStructure;
    for (const std::string& body : bodies) {
        // A new id for each body means a new route and a new cache entry, so no earlier result can
        // answer for it.
        esi.reply("GET", route(++id), FakeReply::json(200, body));
        EXPECT_EQ(location_system_id_cached(lookup, id), std::nullopt) << body;
    }
}

TEST_F(PilotLocationTest, ARefusalIsRememberedForADayForThatPilotAlone) {
    esi.reply("GET", route(kStructure), FakeReply::json(403, R"({"error":"Forbidden"})"));
    const PlaceLookup first = lookup_for(9001);
    EXPECT_EQ(location_system_id_cached(first, kStructure), std::nullopt);
    ASSERT_EQ(asked(kStructure), 1u);
    // The key is spelled out here, pilot first and then structure, so a change to its stored form
    // fails this test.
    auto mark = core::ttl_get(first.cache, "struct:refused:9001:1035466617946");
    ASSERT_TRUE(mark && *mark);
    EXPECT_EQ(**mark, boost::json::value(true));

    env.clock.advance(kStructureRefusalSeconds - 1);
    EXPECT_EQ(location_system_id_cached(first, kStructure), std::nullopt);
    EXPECT_EQ(asked(kStructure), 1u) << "refused within the day: not asked again";

    const PlaceLookup second = lookup_for(9002);
    EXPECT_EQ(location_system_id_cached(second, kStructure), std::nullopt);
    EXPECT_EQ(asked(kStructure), 2u) << "another pilot may still ask";

    // The first pilot's mark is now exactly kStructureRefusalSeconds old and no longer holds. The
    // second pilot's is one second old, so only the first is used to see the new reply.
    env.clock.advance(1);
    esi.reply("GET", route(kStructure), FakeReply::json(200, R"({"name":"Now Open","solar_system_id":30000144})"));
    EXPECT_EQ(location_system_id_cached(first, kStructure), (PlaceLine{"Now Open", kStructure, 30000144}));
    EXPECT_EQ(asked(kStructure), 3u);
}

TEST_F(PilotLocationTest, OnlyARefusalIsRemembered) {
    const PlaceLookup lookup = lookup_for(9001);
    int64_t id = kStructure;
    for (int status : {404, 401, 500}) {
        esi.reply("GET", route(++id), FakeReply::json(status, R"({"error":"no"})"));
        EXPECT_EQ(location_system_id_cached(lookup, id), std::nullopt) << status;
        // How many requests one lookup sends may differ by status, so the count is taken here and
        // the second lookup must send as many again.
        const size_t first = asked(id);
        EXPECT_GE(first, 1u) << status;
        EXPECT_EQ(location_system_id_cached(lookup, id), std::nullopt) << status;
        EXPECT_EQ(asked(id), 2 * first) << status << " is asked again";
        auto mark = core::ttl_get(lookup.cache, structure_refusal_key(9001, id));
        // The read itself must succeed and find no value; a failed read doesn't pass for a missing
        // mark.
        EXPECT_TRUE(mark && !*mark) << status;
    }
}

}  // namespace
}  // namespace vantrel::app
