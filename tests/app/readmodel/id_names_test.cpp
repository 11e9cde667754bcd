#include "app/readmodel/id_names.hpp"

#include "core/esi/esi_pilot.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/test_jwt.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <vector>

namespace vantrel::app {
namespace {

using Names = NameTable;
using test::FakeReply;

class IdNamesTest : public ::testing::Test {
protected:
    test::HttpFake esi;
    test::EsiTempHome env{esi.base_url()};
    core::EsiClient client = *core::esi_client_public();

    void SetUp() override { test::serve_universe(esi); }

    void market_types(std::string_view values) {
        auto conn = core::open_universe_db(core::universe_db_path());
        ASSERT_TRUE(conn) << conn.error().text;
        ASSERT_TRUE(conn->exec("INSERT INTO market_types VALUES " + std::string(values)));
    }
};

TEST_F(IdNamesTest, TheMarketTypesNameFirstAndEsiOnlyTheRestAboveZero) {
    market_types("(34, 'Tritanium', 18, 0.01), (-5, 'Odd', 0, 1), (0, 'Zero', 0, 1)");
    struct Case {
        std::vector<int64_t> ids;
        Names want;
        size_t name_requests;   // POST /universe/names made by this call
    };
    const Case cases[] = {
        {{0, -5, -7, 34}, {{0, "Zero"}, {-5, "Odd"}, {34, "Tritanium"}}, 0},
        {{}, {}, 0},
        // One unknown id makes ESI refuse the list: it is split until the id stands alone.
        {{34, 587, test::kUnknownId, 587, 3300}, {{34, "Tritanium"}, {587, "Rifter"}, {3300, "Gunnery"}}, 5},
        // What ESI named once comes from the static cache; the unknown id is asked again.
        {{587, 3300, test::kUnknownId}, {{587, "Rifter"}, {3300, "Gunnery"}}, 1},
        {{587, 3300, 2'000'000'000'000}, {{587, "Rifter"}, {3300, "Gunnery"}}, 0},   // beyond what ESI names
    };
    for (const auto& c : cases) {
        esi.clear_log();
        EXPECT_EQ(resolve_type_names(client, c.ids), c.want) << fmt::format("{}", fmt::join(c.ids, ","));
        EXPECT_EQ(esi.count("POST", "/universe/names"), c.name_requests) << fmt::format("{}", fmt::join(c.ids, ","));
    }
}

TEST_F(IdNamesTest, PlacesFallBackByKind) {
    constexpr int64_t kNamedStructure = 1'030'000'000'001;
    esi.reply_sequence("GET", fmt::format("/universe/structures/{}", kNamedStructure),
                       {FakeReply::json(200, R"({"name":"Perimeter - Tranquility Trading Tower","solar_system_id":30000144})"),
                        test::esi_error(500, "no")});
    constexpr int64_t kNamelessStructure = 1'030'000'000'002;
    esi.reply("GET", fmt::format("/universe/structures/{}", kNamelessStructure), FakeReply::json(200, R"({"name":7})"));
    const core::StaticCache cache = core::open_static_cache();
    const Names names = {{60003760, "Jita IV - Moon 4 - Caldari Navy Assembly Plant"}, {test::kLockedStructure, "Mine"}};
    struct Case {
        int64_t id;
        std::string want;
    };
    const Case cases[] = {
        {60003760, "Jita IV - Moon 4 - Caldari Navy Assembly Plant"},
        {test::kLockedStructure, "Mine"},   // a name in the map wins even for a structure
        {2004, "Asset safety"},
        {60008494, "Location 60008494"},
        {0, "Location 0"},
        {-3, "Location -3"},
        {999'999'999'999, "Location 999999999999"},
        {kNamedStructure, "Perimeter - Tranquility Trading Tower"},
        {kNamedStructure, "Perimeter - Tranquility Trading Tower"},   // kept: the 500 is never asked for
        {kNamelessStructure, "Structure (no docking access)"},
        {1'035'466'617'947, "Structure (no docking access)"},   // the fake's 404
    };
    for (const auto& c : cases) EXPECT_EQ(describe_character_location(client, cache, c.id, names), c.want) << c.id;
    EXPECT_EQ(describe_character_location(client, cache, test::kLockedStructure, {}), "Structure (no docking access)");
    EXPECT_EQ(esi.count("GET", fmt::format("/universe/structures/{}", kNamedStructure)), 1u);
}

// A client built from a token in hand (as jobs and renders with fresh data get)
// names no pilot itself: the token does, and a structure that refused that pilot
// is not asked again, since every 403 spends ESI's error limit.
TEST_F(IdNamesTest, AStructureThatRefusedAPilotIsNotAskedAgainWhateverTheClientIsBuiltFrom) {
    constexpr int64_t kPilot = 90'000'001;
    const std::string route = fmt::format("/universe/structures/{}", test::kLockedStructure);
    core::EsiClient named = *core::esi_client_build(std::make_shared<core::HeldToken>("token-1"));
    named.character_id = kPilot;
    const core::EsiClient held = *core::esi_client_build(std::make_shared<core::HeldToken>(
        test::access_token_for_grant({.character_id = kPilot, .name = "Pilot", .expires_at = 4e9})));
    const core::StaticCache cache = core::open_static_cache();
    for (const core::EsiClient* client : std::initializer_list<const core::EsiClient*>{&held, &named}) {
        EXPECT_EQ(describe_character_location(*client, cache, test::kLockedStructure, {}), "Structure (no docking access)");
        EXPECT_EQ(describe_character_location(*client, cache, test::kLockedStructure, {}), "Structure (no docking access)");
    }
    EXPECT_EQ(esi.count("GET", route), 1u);
    auto mark = core::ttl_get(cache, structure_refusal_key(kPilot, test::kLockedStructure));
    ASSERT_TRUE(mark && *mark);
    EXPECT_EQ(**mark, boost::json::value(true));
}

}  // namespace
}  // namespace vantrel::app
