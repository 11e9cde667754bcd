/*
 * Checks the steps between a player's choice of range and the places and pilots used to read the
 * market. A range becomes a scope with a label and a list of regions, and a scope in turn selects
 * the systems to look for structures in and the remembered structures to keep. Pilots are ordered
 * and their scopes turned into permissions separately. The functions get their data as arguments,
 * so a small hand-made map around Jita is enough.
 */
#include "app/market/market_context.hpp"

#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

using Kind = domain::BrowserScope::Kind;

// Jita is the origin of the distances: two systems lie 1 jump away, a nameless one 2 and Amarr 9.
// The nameless system's region, 10000016, is missing from the region list, so a test can tell
// regions found through systems from regions taken from that list.
struct World {
    SystemsMap systems = {{30000142, {"Jita", 0.9, 10000002}},
                          {30000144, {"Perimeter", 1.0, 10000002}},
                          {30000139, {"Urlen", 1.0, 10000002}},
                          {30002187, {"Amarr", 1.0, 10000043}},
                          {30000200, {"", 0.5, 10000016}}};
    MarketRegions regions = {{10000043, "Domain"}, {10000002, "The Forge"}};
    domain::SystemJumps distances = {{30000142, 0}, {30000144, 1}, {30000139, 1}, {30000200, 2}, {30002187, 9}};
    std::optional<PilotLocation> location;
    // Hands out addresses of this World's own members, so the result is valid only while the World
    // lives.
    ScopeInputs inputs() const {
        return {&location, "Jita IV - Moon 4 - Caldari Navy Assembly Plant", 30000142, "Jita", &distances, &systems,
                &regions, &domain::kDefaultTradeHub};
    }
};

TEST(MarketContext, RangesBecomeScopesWithLabelsAndRegions) {
    World w;
    struct Case {
        MarketRange range;
        bool docked;
        Kind kind;
        std::string label;
        std::vector<int64_t> regions;
    };
    // The regions follow from the distances: 1 jump stays in 10000002, 2 jumps reach the nameless
    // system and add 10000016, and 10 jumps reach Amarr at 9 and add 10000043. Anywhere gives the
    // region list in its own order instead. The hub cases name regions the World does not list,
    // such as 10000032. RangeHere means the station when docked and 0 jumps otherwise.
    const Case cases[] = {
        {domain::RangeHere{}, true, Kind::Location, "in Jita IV - Moon 4 - Caldari Navy Assembly Plant", {10000002}},
        {domain::RangeHere{}, false, Kind::WithinJumps, "in Jita", {10000002}},
        {domain::RangeJumps{0}, false, Kind::WithinJumps, "in Jita", {10000002}},
        {domain::RangeJumps{1}, false, Kind::WithinJumps, "within 1 jump of Jita", {10000002}},
        {domain::RangeJumps{2}, false, Kind::WithinJumps, "within 2 jumps of Jita", {10000002, 10000016}},
        {domain::RangeJumps{10}, false, Kind::WithinJumps, "within 10 jumps of Jita", {10000002, 10000016, 10000043}},
        {domain::RangeAnywhere{}, false, Kind::Anywhere, "anywhere", {10000043, 10000002}},
        {domain::RangeHub{60011866}, false, Kind::Location, "at Dodixie", {10000032}},
        {domain::RangeHubs{}, false, Kind::Hubs, "at the 5 trade hubs", {10000002, 10000043, 10000032, 10000030, 10000042}},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that the docked location of the first one does not carry over
        // into the next.
        w.location.reset();
        if (c.docked) w.location = PilotLocation{true, 60003760, {}, 30000142, 10000002};
        auto got = market_scope_for(c.range, w.inputs());
        EXPECT_EQ(got.scope.kind, c.kind) << c.label;
        EXPECT_EQ(got.label, c.label);
        EXPECT_EQ(got.regions, c.regions) << c.label;
    }
}

TEST(MarketContext, WithoutAnItemHubsAndAnywhereNarrow) {
    // The second hub of the table must be Amarr, with station 60008494, for the expectations below
    // to hold.
    const auto& amarr = domain::kTradeHubs[1];
    EXPECT_EQ(adjusted_market_range(domain::RangeHubs{}, false, amarr), MarketRange(domain::RangeHub{60008494}));
    EXPECT_EQ(adjusted_market_range(domain::RangeAnywhere{}, false, amarr), MarketRange(domain::RangeJumps{40}));
    EXPECT_EQ(adjusted_market_range(domain::RangeHubs{}, true, amarr), MarketRange(domain::RangeHubs{}));
    EXPECT_EQ(adjusted_market_range(domain::RangeAnywhere{}, true, amarr), MarketRange(domain::RangeAnywhere{}));
}

TEST(MarketContext, CandidateSystemsNearestFirstNamedOnly) {
    World w;
    MarketScope jumps{{Kind::WithinJumps, 0, 2}, "", {}};
    using Want = std::vector<std::pair<int64_t, std::string>>;
    // Urlen and Perimeter are both 1 jump away and come in order of id, not of name. The nameless
    // system is within the 2 jumps but is left out.
    EXPECT_EQ(structure_candidate_systems(jumps, 30000142, w.distances, w.systems),
              (Want{{30000142, "Jita"}, {30000139, "Urlen"}, {30000144, "Perimeter"}}));
    // A structure gives just the system passed in as the origin; the station below, told apart by
    // its id alone, gives none.
    MarketScope structure{{Kind::Location, 1035466617946, 0}, "", {}};
    EXPECT_EQ(structure_candidate_systems(structure, 30000142, w.distances, w.systems), (Want{{30000142, "Jita"}}));
    MarketScope station{{Kind::Location, 60003760, 0}, "", {}};
    EXPECT_TRUE(structure_candidate_systems(station, 30000142, w.distances, w.systems).empty());
    MarketScope hubs{{Kind::Hubs, 0, 0}, "", {}};
    EXPECT_TRUE(structure_candidate_systems(hubs, 30000142, w.distances, w.systems).empty());
}

TEST(MarketContext, RememberedStructuresFilteredToTheScope) {
    World w;
    // The third place lies in a system that has no distance. No jump range can therefore include
    // it, however wide, but naming its id or choosing anywhere still does.
    const std::vector<domain::StructurePlace> places = {
        {1000000000001, 30000144, 10000002}, {1000000000002, 30002187, 10000043}, {1000000000003, 31000001, 1}};
    auto ids = [](const std::vector<domain::StructurePlace>& v) {
        std::vector<int64_t> out;
        for (const auto& p : v) out.push_back(p.structure_id);
        return out;
    };
    using Ids = std::vector<int64_t>;
    EXPECT_EQ(ids(structures_in_scope(places, {{Kind::WithinJumps, 0, 1}, "", {}}, w.distances)), (Ids{1000000000001}));
    EXPECT_EQ(ids(structures_in_scope(places, {{Kind::WithinJumps, 0, 9}, "", {}}, w.distances)),
              (Ids{1000000000001, 1000000000002}));
    EXPECT_EQ(ids(structures_in_scope(places, {{Kind::Location, 1000000000003, 0}, "", {}}, w.distances)),
              (Ids{1000000000003}));
    EXPECT_TRUE(structures_in_scope(places, {{Kind::Hubs, 0, 0}, "", {}}, w.distances).empty());
    EXPECT_EQ(structures_in_scope(places, {{Kind::Anywhere, 0, 0}, "", {}}, w.distances).size(), 3u);
}

TEST(MarketContext, PilotsMainFirstThenByNameAndPermissionsSelectedFirst) {
    auto pilot = [](int64_t id, std::string name, bool main, std::vector<std::string> scopes, bool relogin = false) {
        core::Character c;
        c.character_id = id;
        c.name = std::move(name);
        c.main = main;
        c.scopes = std::move(scopes);
        c.needs_relogin = relogin;
        return c;
    };
    // Given out of order on purpose. Bob and Alfred hold the same scope, so the only reason for
    // their different answers below is that Alfred needs to log in again.
    auto pilots = market_pilots({pilot(1, "Bob", false, {"esi-markets.structure_markets.v1"}),
                                 pilot(2, "Al", false, {}), pilot(3, "Zed", true, {}),
                                 pilot(4, "Alfred", false, {"esi-markets.structure_markets.v1"}, true)});
    ASSERT_EQ(pilots.size(), 4u);
    EXPECT_EQ(pilots[0].name, "Zed");
    EXPECT_EQ(pilots[1].name, "Al");
    EXPECT_EQ(pilots[2].name, "Alfred");
    EXPECT_EQ(pilots[3].name, "Bob");
    EXPECT_FALSE(pilots[2].may_read_structure_markets);   // must log in again: no scopes count
    EXPECT_TRUE(pilots[3].may_read_structure_markets);

    std::vector<MarketPilot> two(2);
    two[0].character_id = 7;
    two[1].character_id = 8;
    two[1].scopes = {"esi-search.search_structures.v1", "esi-clones.read_clones.v1"};
    auto perms = pilot_permissions_selected_first(two, 8);
    ASSERT_EQ(perms.size(), 2u);
    // Pilot 8 moves ahead of pilot 7 because it is the selected one. Its two scopes turn on two of
    // the five flags; pilot 7 has no scopes and keeps the defaults.
    EXPECT_EQ(perms[0], (PilotPermissions{8, true, false, false, true, false}));
    EXPECT_EQ(perms[1], (PilotPermissions{7}));
}

}  // namespace
}  // namespace vantrel::app
