/*
 * Checks how recorded jumps become mass figures for each link. Jump rows give the ship types, a
 * fake ESI gives the hull masses, and the link's code picks the hole type whose two mass limits
 * come from the map. The sources fail independently: a missing one empties its own figures and
 * leaves the others standing. Types fetched once are kept in a static store, so the tests also
 * count requests.
 */
#include "app/wormhole/link_masses.hpp"

#include "tests/app/wormhole/chain_db.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/wormhole_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <vector>

namespace vantrel::app {
namespace {

namespace wh = domain::wormhole;
using test::FakeReply;

constexpr double kT = 1'750'000'000;
constexpr int64_t kH1 = 30000001, kH2 = 30000002, kH3 = 30000003;
constexpr int64_t kW1 = 31000001, kW2 = 31000002;
constexpr int64_t kRifter = 587, kBattleship = 24690, kHauler = 648;

class LinkMassesTest : public ::testing::Test {
protected:
    test::HttpFake esi;
    // Takes the fake's address when constructed, so esi has to be declared before it.
    test::EsiTempHome env{esi.base_url()};
    wh::UniverseMap map = test::MapFixture().wh_type({"U210", 30585, 3, 960.0, 3e9, 3.75e8}).build();
    std::vector<wh::Link> links;

    void SetUp() override {
        esi.reply("GET", "/universe/types/587", FakeReply::json(200, R"({"name":"Rifter","mass":1067000})"));
        esi.reply("GET", "/universe/types/648", FakeReply::json(200, R"({"name":"Badger","mass":1.25e7})"));
        // This reply has no mass: a jump in this hull is counted but adds 0 to the sum.
        esi.reply("GET", "/universe/types/24690", FakeReply::json(200, R"({"name":"Hurricane"})"));

        wh::Link coded = test::hole(kH1, kW1, kT);
        coded.code = "U210";
        wh::Link plain = test::hole(kH2, kW2, kT);
        wh::Link quiet = test::hole(kH3, kW1, kT);
        // A code the map doesn't know leaves the limits empty, just like no code at all. This link
        // also shares kW1 with the first one, so jumps matched by one end alone would be counted
        // here by mistake.
        quiet.code = "Z999";
        links = {coded, plain, quiet};

        struct Jump {
            double ts;
            int64_t from, to;
            const char* kind;
            int64_t ship;
        };
        // Three rows count for kH1 - kW1: the one at kT, the return at kT + 10 and the unconfirmed
        // one at kT + 30. The start is inclusive, direction doesn't matter, and gate, skip and
        // ship 0 rows are left out.
        const Jump rows[] = {
            {kT - 1, kH1, kW1, "wormhole", kRifter},      // before the link was seen
            {kT, kH1, kW1, "wormhole", kRifter},          // at it
            {kT + 10, kW1, kH1, "wormhole", kHauler},     // the other way
            {kT + 20, kH1, kW1, "gate", kRifter},
            {kT + 25, kH1, kW1, "skip", kRifter},
            {kT + 26, kH1, kW1, "wormhole", 0},           // ship unknown
            {kT + 30, kH1, kW1, "unconfirmed", kHauler},  // the same hull again
            {kT + 40, kH1, kH2, "wormhole", kRifter},     // another pair
            {kT + 5, kW2, kH2, "unconfirmed", kBattleship},
        };
        std::string sql;
        for (const Jump& j : rows)
            sql += fmt::format("INSERT INTO jumps VALUES ({}, 90000001, {}, {}, '{}', {});", j.ts, j.from, j.to, j.kind,
                               j.ship);
        test::chain_sql(sql);
    }
};

TEST_F(LinkMassesTest, JumpsSinceFirstSeenThroughEachHoleAddUpTheirHulls) {
    EXPECT_EQ(link_jump_ship_types(core::db_path(), links[0]), (std::vector<int64_t>{kRifter, kHauler, kHauler}));
    const CollectedJumpTypes collected = collect_link_jump_types(core::db_path(), links);
    EXPECT_EQ(collected.links, (std::vector<LinkJumpTypes>{{kH1, kW1, {kRifter, kHauler, kHauler}},
                                                           {kH2, kW2, {kBattleship}},
                                                           {kH3, kW1, {}}}));

    const LinkMasses records = link_mass_records(core::db_path(), links, &map);
    // The first sum is 1067000 + 2 * 12500000 = 26067000: a hull weighs in once for every jump it
    // made.
    EXPECT_EQ(records, (LinkMasses{{{kH1, kW1}, {3, 1067000 + 2 * 1.25e7, 3e9, 3.75e8}},
                                   {{kH2, kW2}, {1, 0, std::nullopt, std::nullopt}},   // no code, no mass
                                   {{kH3, kW1}, {0, 0, std::nullopt, std::nullopt}}}));
    // Requests go by distinct type, so the hauler is asked for once although it jumped twice.
    for (int64_t type : {kRifter, kHauler, kBattleship})
        EXPECT_EQ(esi.count("GET", fmt::format("/universe/types/{}", type)), 1u) << type;

    // The static store keeps the types: the next draw asks ESI nothing.
    esi.clear_log();
    EXPECT_EQ(link_mass_records(core::db_path(), links, &map), records);
    EXPECT_TRUE(esi.requests().empty());
}

TEST_F(LinkMassesTest, MissingSourcesLeaveFiguresEmpty) {
    // Jumps and hull masses don't depend on the map; only the two limits need it to resolve the
    // code.
    const LinkMasses no_map = link_mass_records(core::db_path(), links, nullptr);
    EXPECT_EQ(no_map.at({kH1, kW1}), (LinkMass{3, 1067000 + 2 * 1.25e7, std::nullopt, std::nullopt}));

    esi.reply("GET", "/universe/types/587", test::esi_error(500, "boom"));
    esi.reply("GET", "/universe/types/648", FakeReply::text(200, "not json"));
    // The call above stored the hull masses in this file. With it left in place they would be
    // served from there, and the failing replies would never be reached.
    std::filesystem::remove(env.data_dir() / "static_cache.db");
    const LinkMasses no_hulls = link_mass_records(core::db_path(), links, &map);
    EXPECT_EQ(no_hulls.at({kH1, kW1}), (LinkMass{3, 0, 3e9, 3.75e8})) << "jumps counted, hulls unknown";

    test::ScrambledDatabase broken;
    esi.clear_log();
    // With the jumps unreadable there are no ship types, hence no requests, but the limits still
    // come from the map.
    const LinkMasses no_jumps = link_mass_records(core::db_path(), links, &map);
    EXPECT_EQ(no_jumps.at({kH1, kW1}), (LinkMass{0, 0, 3e9, 3.75e8}));
    EXPECT_TRUE(esi.requests().empty()) << "no ship type to ask for";
}

}  // namespace
}  // namespace vantrel::app
