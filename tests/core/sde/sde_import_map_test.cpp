/*
 * Tests the import of types and map data from a zip, the profile calculation for NPCs, and the
 * database built from the result. Most tests fill only the members they need and compare whole row
 * vectors, which fixes order, defaults and dropped lines together. The error tests and the last
 * one start from the shared small_sde fixture, which has data in the members a full import needs.
 * That last test follows the data through import_zip and build_universe_db and reads it back with
 * SQL.
 */
#include "core/sde/sde_import_map.hpp"

#include "core/sde/universe_db.hpp"
#include "tests/support/sde_fixture.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::core {
namespace {

using test::SdeZip;
using test::TempHome;

// Writes the fixture to a fixed name in the temporary home and imports it from there. Tests that
// loop over cases reuse the path, so each write has to replace the zip before it. The types are
// read by the import itself here, so errors in them come back with member and line.
Result<SdeData> import_zip(const TempHome& home, const SdeZip& sde) {
    fs::path file = home.root() / "sde.zip";
    TRY_VOID(sde.write(file));
    auto zip = TRY(ZipArchive::open(file));
    return import_sde_types_and_map(zip);
}

TEST(SdeImportMap, WormholeClassesComeFromTheSystemItsConstellationOrItsRegion) {
    TempHome home;
    SdeZip z;
    z.lines("mapRegions.jsonl", {
        R"j({"_key":1,"name":{"en":"Region Three"},"wormholeClassID":3})j",
        R"j({"_key":2,"name":{"en":"Region None"}})j",
        R"j({"_key":3,"wormholeClassID":4})j",  // no English name: neither row nor class
        R"j({"_key":4,"name":{"en":"Region Zero"},"wormholeClassID":0})j",
    });
    // Class 2.0 on constellation 13 is not a whole number and counts as absent. None of these
    // constellations has a name, and their classes are used anyway, unlike that of a nameless
    // region.
    z.lines("mapConstellations.jsonl", {
        R"j({"_key":11,"wormholeClassID":5})j",
        R"j({"_key":12})j",
        R"j({"_key":13,"wormholeClassID":2.0})j",
    });
    struct Case {
        std::string system;  // members after _key and name
        OptI64 want;
    };
    // The system's own class comes first, then the constellation's, then the region's, and 0 or a
    // value of the wrong type passes the question on. In the first case the system has 0, so
    // constellation 11 gives 5; in the second the system's 6 wins over that 5. An unknown or
    // missing constellation falls through to region 1 and its 3. Region 4 has 0 and region 3 has
    // no name, so both end without a class.
    const Case cases[] = {
        {R"j("constellationID":11,"regionID":1,"wormholeClassID":0)j", 5},
        {R"j("constellationID":11,"regionID":1,"wormholeClassID":6)j", 6},
        {R"j("constellationID":12,"regionID":1)j", 3},
        {R"j("constellationID":13,"regionID":1)j", 3},
        {R"j("constellationID":99,"regionID":1)j", 3},
        {R"j("constellationID":12,"regionID":2)j", std::nullopt},
        {R"j("constellationID":12,"regionID":3)j", std::nullopt},
        {R"j("constellationID":12,"regionID":4)j", std::nullopt},
        {R"j("constellationID":12,"regionID":2,"wormholeClassID":2.0)j", std::nullopt},
        {R"j("constellationID":11,"regionID":2,"wormholeClassID":"1")j", 5},
        {R"j("regionID":1)j", 3},
    };
    int64_t id = 100;
    // The doubled braces are how fmt writes literal ones. The text from the case supplies the
    // remaining members and must not begin with a comma.
    for (const auto& c : cases)
        z.add("mapSolarSystems.jsonl", fmt::format(R"j({{"_key":{},"name":{{"en":"S{}"}},{}}})j", id++, id, c.system));
    auto sde = import_zip(home, z);
    ASSERT_TRUE(sde) << sde.error().text;
    EXPECT_EQ(sde->regions, (std::vector<RegionRow>{{1, "Region Three"}, {2, "Region None"}, {4, "Region Zero"}}));
    // The loop below pairs systems with cases by position, so the counts must agree before it may
    // index.
    ASSERT_EQ(sde->systems.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(sde->systems[i].wh_class, cases[i].want) << cases[i].system;
}

TEST(SdeImportMap, SystemsAndGates) {
    TempHome home;
    SdeZip z;
    // The third system has its name as plain text and gets no row. The second has a name only, and
    // its missing numbers become 0 and 0.0.
    z.lines("mapSolarSystems.jsonl", {
        R"j({"_key":30000001,"name":{"en":"Tanoo"},"constellationID":20000001,"regionID":10000001,"securityStatus":-0.987})j",
        R"j({"_key":30000002,"name":{"en":"Lashesih"}})j",
        R"j({"_key":30000003,"name":"plain"})j",
    });
    // A gate is stored once per pair with the lower id first, so the lines from 30000003 to
    // 30000001 and back give one row. Destinations that are missing, 0 or negative are dropped.
    // The pair 1 and 2 stays although neither is a known system: gates are not checked against the
    // system list.
    z.lines("mapStargates.jsonl", {
        R"j({"solarSystemID":30000003,"destination":{"solarSystemID":30000001}})j",
        R"j({"solarSystemID":30000001,"destination":{"solarSystemID":30000003}})j",
        R"j({"solarSystemID":30000002,"destination":{"solarSystemID":30000001}})j",
        R"j({"solarSystemID":30000001,"destination":{"solarSystemID":0}})j",
        R"j({"solarSystemID":30000001})j",
        R"j({"solarSystemID":30000001,"destination":{"solarSystemID":-5}})j",
        R"j({"solarSystemID":1,"destination":{"solarSystemID":2}})j",
    });
    auto sde = import_zip(home, z);
    ASSERT_TRUE(sde) << sde.error().text;
    EXPECT_EQ(sde->systems, (std::vector<SystemRow>{{30000001, "Tanoo", 20000001, 10000001, -0.987, {}},
                                                    {30000002, "Lashesih", 0, 0, 0.0, {}}}));
    // The rows are sorted by both ids, not kept in the order of the lines.
    EXPECT_EQ(sde->gates,
              (std::vector<GateRow>{{1, 2}, {30000001, 30000002}, {30000001, 30000003}}));
}

TEST(SdeImportMap, WormholeCodesAndMarketTypes) {
    TempHome home;
    SdeZip z;
    // A wormhole type must be in group 988 and have a name made of the word Wormhole, a space and
    // a code that is not blank. That rules out 30584, 30585 and 30586 by name and 30587 by group.
    // The code is trimmed, so 30579 and 30600 both give C247 and both are kept. Market types need
    // to be published and to have a market group; 589 lacks the first and 590 the second.
    z.lines("types.jsonl", {
        R"j({"_key":30583,"groupID":988,"name":{"en":"Wormhole K162"}})j",
        R"j({"_key":30584,"groupID":988,"name":{"en":"Wormhole"}})j",
        R"j({"_key":30585,"groupID":988,"name":{"en":"Wormholes X"}})j",
        R"j({"_key":30586,"groupID":988,"name":{"en":"Wormhole   "}})j",
        R"j({"_key":30587,"groupID":987,"name":{"en":"Wormhole A009"}})j",
        R"j({"_key":30579,"groupID":988,"name":{"en":"Wormhole  C247 "}})j",
        R"j({"_key":30600,"groupID":988,"name":{"en":"Wormhole C247"}})j",
        R"j({"_key":587,"groupID":25,"name":{"en":" Rifter "},"published":true,"marketGroupID":61,"volume":27289})j",
        R"j({"_key":588,"name":{"en":"No Group Or Volume"},"published":true,"marketGroupID":61})j",
        R"j({"_key":589,"groupID":25,"name":{"en":"Unpublished"},"marketGroupID":61})j",
        R"j({"_key":590,"groupID":25,"name":{"en":"Off Market"},"published":true})j",
    });
    // When an attribute is repeated, the last value wins: 1381 goes from 2 to 3. An entry without
    // a value does not erase an earlier one, so 1382 stays at 1440.
    z.lines("typeDogma.jsonl", {
        R"j({"_key":30579,"dogmaAttributes":[{"attributeID":1381,"value":2},{"attributeID":1382,"value":1440},{"attributeID":1383,"value":1e9},{"attributeID":1385,"value":3e8},{"attributeID":1384,"value":1},{"attributeID":1381,"value":3},{"attributeID":1382}]})j",
        R"j({"_key":30600,"dogmaAttributes":[{"attributeID":1381,"value":4}]})j",
    });
    auto sde = import_zip(home, z);
    ASSERT_TRUE(sde) << sde.error().text;
    // Rows are in order of type id, which puts 30579 first although its line comes sixth. K162 has
    // no dogma line and keeps empty values instead of zeros. The last two columns come from
    // attributes 1385 and 1384, in that order.
    EXPECT_EQ(sde->wh_types, (std::vector<WhTypeRow>{{"C247", 30579, 3.0, 1440.0, 1e9, 3e8, 1.0},
                                                     {"K162", 30583, {}, {}, {}, {}, {}},
                                                     {"C247", 30600, 4.0, {}, {}, {}, {}}}));
    // Market names keep their outer spaces, and a missing group or volume stays empty, so it can
    // be told from a real 0.
    EXPECT_EQ(sde->market_types, (std::vector<MarketTypeRow>{{587, " Rifter ", 25, 27289.0},
                                                             {588, "No Group Or Volume", {}, {}}}));
}

TEST(SdeImportMap, AgentsAtStationsWithTheirCorporation) {
    TempHome home;
    SdeZip z;
    // The second station has no system, which is what drops agent 6 below.
    z.lines("npcStations.jsonl", {R"j({"_key":60000004,"solarSystemID":30000001})j", R"j({"_key":60000005})j"});
    // One name is plain text and the other localized; both forms must be read.
    z.lines("agentTypes.jsonl", {R"j({"_key":2,"name":"BasicAgent"})j", R"j({"_key":3,"name":{"en":"ResearchAgent"}})j"});
    z.lines("npcCorporationDivisions.jsonl", {R"j({"_key":24,"internalName":"Security"})j", R"j({"_key":25,"internalName":""})j"});
    // Two of the names differ only in an added word, to show that the pirate flag in the agent row
    // needs the exact faction name.
    z.lines("factions.jsonl", {R"j({"_key":500010,"name":{"en":"Guristas"}})j",
                               R"j({"_key":500011,"name":{"en":"Guristas Pirates"}})j",
                               R"j({"_key":500012,"name":{"en":"Sansha's Nation"}})j"});
    // The last corporation has no name but does have a faction. An agent of it must still get that
    // faction, with only the corporation name left empty.
    z.lines("npcCorporations.jsonl", {R"j({"_key":1000127,"factionID":500010,"name":{"en":"Guristas"}})j",
                                      R"j({"_key":1000128,"factionID":500011,"name":{"en":"Guristas Pirates Inc"}})j",
                                      R"j({"_key":1000129,"factionID":500012})j"});
    struct Case {
        std::string line;
        std::optional<AgentRow> want;
    };
    // An agent needs a name, an agent member and a location that is a station with a known system.
    // Agent 5 is located at a system id and is dropped. An agent member that is null still counts
    // as present, so agent 9 gets a row of defaults, while agent 7 lacks the member and gets none.
    // For isLocator, 1 is true and 0.0 false. Corporation 42 is unknown: its id is kept, its name
    // is empty and the faction is 0.
    const Case cases[] = {
        {R"j({"_key":1,"name":{"en":"Pirate Agent"},"corporationID":1000127,"locationID":60000004,"agent":{"level":4,"agentTypeID":2,"divisionID":24,"isLocator":false}})j",
         AgentRow{1, "Pirate Agent", 4, "BasicAgent", "Security", false, 1000127, "Guristas", 500010, "Guristas", true, 60000004, 30000001}},
        {R"j({"_key":2,"name":{"en":"Not Quite"},"corporationID":1000128,"locationID":60000004,"agent":{"level":3,"agentTypeID":3,"divisionID":25,"isLocator":1}})j",
         AgentRow{2, "Not Quite", 3, "ResearchAgent", "", true, 1000128, "Guristas Pirates Inc", 500011, "Guristas Pirates", false, 60000004, 30000001}},
        {R"j({"_key":3,"name":{"en":"Nameless Corp"},"corporationID":1000129,"locationID":60000004,"agent":{"isLocator":0.0}})j",
         AgentRow{3, "Nameless Corp", 0, "", "", false, 1000129, "", 500012, "Sansha's Nation", true, 60000004, 30000001}},
        {R"j({"_key":4,"name":{"en":"Unknown Corp"},"corporationID":42,"locationID":60000004,"agent":{"isLocator":true,"agentTypeID":9}})j",
         AgentRow{4, "Unknown Corp", 0, "", "", true, 42, "", 0, "", false, 60000004, 30000001}},
        {R"j({"_key":5,"name":{"en":"In Space"},"locationID":30000001,"agent":{}})j", std::nullopt},
        {R"j({"_key":6,"name":{"en":"Station Without System"},"locationID":60000005,"agent":{}})j", std::nullopt},
        {R"j({"_key":7,"name":{"en":"Not An Agent"},"locationID":60000004})j", std::nullopt},
        {R"j({"_key":8,"locationID":60000004,"agent":{}})j", std::nullopt},
        {R"j({"_key":9,"name":{"en":"Null Agent"},"locationID":60000004,"agent":null})j",
         AgentRow{9, "Null Agent", 0, "", "", false, 0, "", 0, "", false, 60000004, 30000001}},
    };
    for (const auto& c : cases) z.add("npcCharacters.jsonl", c.line);
    auto sde = import_zip(home, z);
    ASSERT_TRUE(sde) << sde.error().text;
    // Built in case order, so the comparison also requires the agents to come out in the order of
    // their lines.
    std::vector<AgentRow> want;
    for (const auto& c : cases)
        if (c.want) want.push_back(*c.want);
    EXPECT_EQ(sde->agents, want);
}

TEST(SdeImportMap, LibraryRowsAndTheReleaseDate) {
    TempHome home;
    SdeZip z;
    z.lines("groups.jsonl", {R"j({"_key":562,"categoryID":11,"name":{"en":"Asteroid Guristas Frigate"}})j"});
    z.lines("categories.jsonl", {R"j({"_key":11,"name":{"en":"Entity"}})j"});
    z.lines("types.jsonl", {R"j({"_key":23707,"groupID":562,"name":{"en":"  Pithi Despoiler "}})j",
                            R"j({"_key":23708,"groupID":1,"name":{"en":"Unknown Group"}})j",
                            R"j({"_key":23709,"name":{"en":"No Group"}})j"});
    // List 2 shares group 26 with list 1 and holds two entries that are not whole numbers; list 3
    // has no groups.
    z.lines("typeLists.jsonl", {R"j({"_key":1,"includedGroupIDs":[25,26]})j", R"j({"_key":2,"includedGroupIDs":[26,419,"420",4.5]})j",
                                R"j({"_key":3})j"});
    // Dungeon 10 merges the groups of its lists. Lists 1 and 2 give 25, 26 and 419 with the shared
    // 26 once; list 3 is empty, 99 is unknown and the text "1" is ignored. A description may be
    // plain or localized, and a missing name drops the dungeon.
    z.lines("dungeons.jsonl", {
        R"j({"_key":10,"name":{"en":" Guristas Hideaway "},"factionID":500010,"description":"Plain words","allowedShipsList":[1,2,3,99,"1"]})j",
        R"j({"_key":11,"name":{"en":"No Ships"},"description":{"en":"Localized words"}})j",
        R"j({"_key":12,"name":{"en":"Empty Description"},"description":""})j",
        R"j({"_key":13,"description":"No name"})j",
    });
    // Missions need a name but no key, and stay in line order. A dungeon id given as text counts
    // as none and becomes 0.
    z.lines("missions.jsonl", {R"j({"name":{"en":" Second "},"killMission":{"dungeonID":10}})j",
                               R"j({"name":{"en":"First"}})j",
                               R"j({"name":{"en":"Odd Kill"},"killMission":{"dungeonID":"10"}})j",
                               R"j({"_key":5})j"});
    struct Case {
        std::string sde_lines;
        std::string want;
    };
    // The release date is the first ten characters of the first releaseDate that is text. In the
    // third case the number 5 is passed over, the short 2025 is taken whole, and the later 2026
    // line changes nothing. The last case shows that characters are counted, not bytes: its result
    // has ten characters but twelve bytes, because each accented letter takes two.
    const Case released[] = {
        {"", ""},
        {R"j({"_key":"sde","buildNumber":1,"releaseDate":"2025-06-12T11:00:00Z"})j", "2025-06-12"},
        {R"j({"_key":"x","releaseDate":5}
{"_key":"sde","releaseDate":"2025"}
{"releaseDate":"2026-01-01T00:00:00Z"})j", "2025"},
        {R"j({"releaseDate":"\u00e9t\u00e9 2025-06-12 du soir"})j", "\xC3\xA9t\xC3\xA9 2025-0"},
    };
    for (const auto& r : released) {
        // Only this member changes from one pass to the next, so the library rows checked below
        // must be the same whatever the release line holds, even when it is empty.
        z.raw("_sde.jsonl", r.sde_lines);
        auto sde = import_zip(home, z);
        ASSERT_TRUE(sde) << sde.error().text;
        EXPECT_EQ(sde->released, r.want) << r.sde_lines;
        // None of these types is published, and all are listed. A group that is unknown or missing
        // leaves both names empty.
        EXPECT_EQ(sde->lib_types, (std::vector<NamedTypeRow>{{23707, "Pithi Despoiler", "Asteroid Guristas Frigate", "Entity"},
                                                             {23708, "Unknown Group", "", ""},
                                                             {23709, "No Group", "", ""}}));
        EXPECT_EQ(sde->lib_dungeons, (std::vector<LibDungeonRow>{{10, "Guristas Hideaway", 500010, "Plain words", {25, 26, 419}},
                                                                 {11, "No Ships", 0, "Localized words", {}},
                                                                 {12, "Empty Description", 0, "", {}}}));
        EXPECT_EQ(sde->lib_missions, (std::vector<LibMissionRow>{{"Second", 10}, {"First", 0}, {"Odd Kill", 0}}));
    }
}

// Fitting types get their dogma, and their sizes where the dogma lacks them.
TEST(SdeImportMap, TypeAttributesEffectsAndBaseAttributes) {
    TempHome home;
    SdeZip z;
    z.lines("categories.jsonl", {R"j({"_key":6,"name":{"en":"Ship"}})j", R"j({"_key":4,"name":{"en":"Material"}})j"});
    // Group 920 is in the Material category, like the mineral group. Its type 602 gets dogma and
    // the mineral 34 does not, so the group alone can be enough.
    z.lines("groups.jsonl", {R"j({"_key":25,"categoryID":6,"name":{"en":"Frigate"}})j",
                             R"j({"_key":18,"categoryID":4,"name":{"en":"Mineral"}})j",
                             R"j({"_key":920,"categoryID":4,"name":{"en":"Effect Beacon"}})j"});
    // Type 601 has no dogma line, and 603 is not published. The capacity 0 on type 600 is there to
    // show that a zero size adds no attribute.
    z.lines("types.jsonl", {
        R"j({"_key":600,"groupID":25,"name":{"en":"B"},"published":true,"mass":5000,"volume":10,"capacity":0,"radius":40})j",
        R"j({"_key":587,"groupID":25,"name":{"en":"A"},"published":true,"mass":1000,"volume":20,"capacity":140,"radius":31})j",
        R"j({"_key":34,"groupID":18,"name":{"en":"Tritanium"},"published":true,"mass":1,"volume":0.01})j",
        R"j({"_key":601,"groupID":25,"name":{"en":"No Dogma"},"published":true,"mass":7})j",
        R"j({"_key":602,"groupID":920,"name":{"en":"Beacon"},"published":true})j",
        R"j({"_key":603,"groupID":25,"name":{"en":"Unpublished"},"mass":9})j",
    });
    // Type 600 already has attribute 4, so its 4500 must survive against the mass 5000 on the type
    // line. Entries without an attribute or effect id are kept under id 0.
    z.lines("typeDogma.jsonl", {
        R"j({"_key":600,"dogmaAttributes":[{"attributeID":4,"value":4500},{"attributeID":9,"value":300},{"value":2}],"dogmaEffects":[{"effectID":11,"isDefault":true},{"isDefault":true}]})j",
        R"j({"_key":587,"dogmaAttributes":[{"attributeID":162},{"attributeID":9,"value":350}]})j",
        R"j({"_key":587,"dogmaAttributes":[{"attributeID":9,"value":360}],"dogmaEffects":[{"effectID":12}]})j",
        R"j({"_key":34,"dogmaAttributes":[{"attributeID":9,"value":1}]})j",
        R"j({"_key":602,"dogmaAttributes":[{"attributeID":2,"value":1}]})j",
        R"j({"_key":603,"dogmaAttributes":[{"attributeID":2,"value":1}]})j",
    });
    auto sde = import_zip(home, z);
    ASSERT_TRUE(sde) << sde.error().text;
    // The later line for 587 replaced the earlier, so its radius comes from the type line.
    EXPECT_EQ(sde->items.type_attrs, (std::vector<TypeAttrRow>{
                                         {587, 9, 360.0},
                                         {600, 4, 4500.0}, {600, 9, 300.0}, {600, 0, 2.0},
                                         {602, 2, 1.0},
                                         {587, 4, 1000.0}, {601, 4, 7.0},
                                         {587, 38, 140.0},
                                         {587, 161, 20.0}, {600, 161, 10.0},
                                         {587, 162, 31.0}, {600, 162, 40.0}}));
    // A missing isDefault is read as false, as for effect 12.
    EXPECT_EQ(sde->items.type_effects,
              (std::vector<TypeEffectRow>{{587, 12, false}, {600, 11, true}, {600, 0, true}}));
}

TEST(SdeImportMap, NpcProfiles) {
    // Effects are recognized by name, not by id, so the ids here are arbitrary. The names mix
    // upper and lower case on purpose, and shieldBoosting must lead to neither damage nor a
    // warfare label.
    const std::unordered_map<int64_t, std::string> effect_names = {
        {10, "targetAttack"}, {11, "targetDisintegratorAttack"}, {12, "missileLaunchingForEntity"},
        {13, "entityWebifyingEffect"}, {14, "EntityWarpScrambleEffect"}, {15, "npcEnergyNeutralizer"},
        {16, "EntityTargetPaint"}, {17, "entityECMJam"}, {18, "entitySensorDampener"},
        {19, "npcGuidanceDisruptor"}, {20, "shieldBoosting"}};
    // Values are optional so that a case can hold an attribute that is present without a value.
    auto attrs = [](std::vector<std::pair<int64_t, std::optional<double>>> list) {
        std::vector<DogmaAttr> out;
        for (auto& [id, v] : list) out.push_back({id, v});
        return out;
    };
    auto effects = [](std::vector<int64_t> ids) {
        std::vector<DogmaEffect> out;
        for (int64_t id : ids) out.push_back({id, false});
        return out;
    };
    // Stands for the dogma lines of other types, in which the profile looks up a missile by its
    // type id. Type 209 has damage, 210 has a line without attributes, and the 211 used below is
    // missing altogether.
    std::map<int64_t, DogmaLine> kept;
    kept[209] = DogmaLine{209, attrs({{114, 100.0}, {118, 20.0}}), {}};
    kept[210] = DogmaLine{210, attrs({}), {}};

    // One row of input and expected profile. The arrays have four slots, one per damage type;
    // attributes 114, 118 and 117 feed the first three slots of deals.
    struct Case {
        std::string what;
        DogmaLine line;
        // For takes, each layer's hit points are divided by its resonance and the layers are added
        // up; a missing resonance counts as 1. With 1000 shield and 0.5 in the first slot that
        // gives 2000. In the case with all layers, the second slot is 100 / 0.01 + 200 / 0.5 + 300
        // / 1 = 10700: the resonance 0.001 is raised to 0.01, which keeps a tiny value from
        // blowing up the result.
        std::array<double, 4> deals, takes;
        // The labels come in a fixed order, whatever the order of the effects: the case that lists
        // them backwards expects the same sequence.
        std::vector<std::string> ewar;
    };
    const std::array<double, 4> zero{0, 0, 0, 0};
    // Damage per second is damage times multiplier over the cycle in seconds, with a missing
    // multiplier as 1: 10 * 2 / 4 = 5. A turret cycle of 100 ms counts as no weapon. For missiles,
    // attribute 507 names the missile type, cut to a whole number, so 209.9 finds 209 and gives
    // 100 * 3 / 10 = 30. Each weapon needs its own effect, and the two add up: 1 + 100 / 5 = 21.
    // When an attribute is repeated the first entry decides, even without a value.
    const Case cases[] = {
        {"turret every 4 s, doubled", {1, attrs({{51, 4000.0}, {114, 10.0}, {118, 5.0}, {64, 2.0}}), effects({10})},
         {5.0, 2.5, 0.0, 0.0}, zero, {}},
        {"turret without a multiplier", {1, attrs({{51, 2000.0}, {117, 8.0}}), effects({11})}, {0, 0, 4.0, 0}, zero, {}},
        {"turret too fast to count", {1, attrs({{51, 100.0}, {114, 10.0}}), effects({10})}, zero, zero, {}},
        {"turret without its effect", {1, attrs({{51, 4000.0}, {114, 10.0}}), effects({20})}, zero, zero, {}},
        {"first entry decides", {1, attrs({{51, std::nullopt}, {51, 4000.0}, {114, 10.0}}), effects({10})}, zero, zero, {}},
        {"missiles every 10 s, tripled",
         {1, attrs({{506, 10000.0}, {507, 209.9}, {212, 3.0}}), effects({12})}, {30.0, 6.0, 0, 0}, zero, {}},
        {"missile type without dogma", {1, attrs({{506, 10000.0}, {507, 211.0}}), effects({12})}, zero, zero, {}},
        {"missiles without the launch effect", {1, attrs({{506, 10000.0}, {507, 209.0}}), effects({10})}, zero, zero, {}},
        {"turret and missiles add up",
         {1, attrs({{51, 1000.0}, {114, 1.0}, {506, 5000.0}, {507, 209.0}}), effects({10, 12})}, {21.0, 4.0, 0, 0},
         zero, {}},
        {"shield with an EM hole", {1, attrs({{263, 1000.0}, {271, 0.5}}), {}}, zero, {2000, 1000, 1000, 1000}, {}},
        {"every layer, tiny resonance",
         {1, attrs({{263, 100.0}, {265, 200.0}, {9, 300.0}, {274, 0.001}, {270, 0.5}, {110, 1.0}}), {}}, zero,
         {600, 10000 + 400 + 300, 600, 600}, {}},
        {"all warfare, in table order", {1, {}, effects({19, 18, 17, 16, 15, 14, 13})}, zero, zero,
         {"Web", "Scram", "Neut", "Painter", "Jam", "Damp", "Tracking"}},
        {"web and scram in any case", {1, {}, effects({14, 13})}, zero, zero, {"Web", "Scram"}},
        {"effects without names", {1, {}, effects({99, 98})}, zero, zero, {}},
    };
    for (const auto& c : cases) {
        // The lines in the table have id 1, so the check for 77 proves that the id comes from the
        // argument and not from the dogma line.
        LibNpcRow row = npc_profile(77, c.line, kept, effect_names);
        EXPECT_EQ(row.id, 77) << c.what;
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_DOUBLE_EQ(row.deals[k], c.deals[k]) << c.what << " deals " << k;
            EXPECT_DOUBLE_EQ(row.takes[k], c.takes[k]) << c.what << " takes " << k;
        }
        EXPECT_EQ(row.ewar, c.ewar) << c.what;
    }
}

// Only Entity types with a kept dogma line get a profile, in lib_types order.
TEST(SdeImportMap, NpcProfilesComeFromTheImport) {
    TempHome home;
    auto sde = import_zip(home, test::small_sde());
    ASSERT_TRUE(sde) << sde.error().text;
    ASSERT_EQ(sde->lib_npcs.size(), 1u);
    // The figures match the first turret case and the shield case of the table test, this time
    // reached through a zip.
    EXPECT_EQ(sde->lib_npcs[0], (LibNpcRow{23707, {5.0, 2.5, 0, 0}, {2000, 1000, 1000, 1000}, {"Web"}}));
}

TEST(SdeImportMap, AnyMissingMemberStopsTheImportWithItsName) {
    TempHome home;
    // Starting from a fixture with all members makes the removed one the only possible cause. The
    // list has to name what the import requires: an optional member in it would let the import
    // succeed and fail the assertion.
    for (const std::string& m : test::sde_member_names()) {
        auto sde = import_zip(home, test::small_sde().without(m));
        ASSERT_FALSE(sde) << m;
        EXPECT_EQ(sde.error().text, m + ": No such file");
    }
}

TEST(SdeImportMap, ALineThatDoesNotParseStopsTheImport) {
    TempHome home;
    struct Case {
        std::string member, line, error;
    };
    // The messages come in two styles. Members read field by field name the field or the expected
    // token, mostly with a column counted from 1: in the second case the bad value starts at
    // column 20. The other members give a general JSON message without a column. The line numbers
    // depend on how many lines small_sde has in each member, so adding a line to that fixture
    // shifts them; types.jsonl reports 13 because 11 lines and the blank one come before.
    const Case cases[] = {
        {"types.jsonl", "{\"_key\": 1", "types.jsonl: line 13: expected ',' or '}' at column 11"},
        {"types.jsonl", R"j({"_key":1,"radius":"big"})j", "types.jsonl: line 13: `radius` must be a number or null at column 20"},
        {"typeDogma.jsonl", R"j({"_key":1,"dogmaEffects":null})j", "typeDogma.jsonl: line 7: `dogmaEffects` must be an array at column 26"},
        {"typeDogma.jsonl", "not json", "typeDogma.jsonl: line 7: expected a JSON object at column 1"},
        {"mapPlanets.jsonl", R"j({"_key":1,"solarSystemID":2,"typeID":11.0})j", "mapPlanets.jsonl: line 3: `typeID` must be a whole number in the 64-bit range at column 38"},
        {"mapPlanets.jsonl", R"j({"_key":1,"typeID":11})j", "mapPlanets.jsonl: line 3: missing field `solarSystemID`"},
        {"mapSolarSystems.jsonl", "{]", "mapSolarSystems.jsonl: line 5: syntax error"},
        {"npcCharacters.jsonl", "{\"a\":1} x", "npcCharacters.jsonl: line 4: extra data"},
        {"blueprints.jsonl", "\"\xC3\"", "blueprints.jsonl: line 3: stream did not contain valid UTF-8"},
        {"missions.jsonl", "[1,]", "missions.jsonl: line 3: syntax error"},
    };
    for (const auto& c : cases) {
        SdeZip z = test::small_sde();
        // The blank line must be skipped without an error and still be counted in the reported
        // line number.
        z.add(c.member, "");
        z.add(c.member, c.line);
        auto sde = import_zip(home, z);
        ASSERT_FALSE(sde) << c.member << ": " << c.line;
        EXPECT_EQ(sde.error().text, c.error);
    }
}

// Returns the first column of a query as text, one entry per row. A failure to open or prepare is
// recorded as a test failure and gives an empty vector, so the caller's own comparison then fails
// too.
std::vector<std::string> column(const fs::path& path, const std::string& sql) {
    std::vector<std::string> out;
    // Opened anew on each call, so it reads whatever file is at the path now and not one that was
    // replaced earlier.
    auto db = DbConn::open(path, SQLITE_OPEN_READONLY);
    EXPECT_TRUE(db) << db.error().text;
    if (!db) return out;
    auto st = db->prepare(sql);
    EXPECT_TRUE(st) << st.error().text;
    if (!st) return out;
    while (*st->step()) out.push_back(st->col_text(0));
    return out;
}

// The whole road: a fixture zip becomes universe.db with every table filled,
// put in place of an older one.
TEST(SdeImportMap, AFixtureZipBuildsACompleteUniverseDb) {
    TempHome home;
    fs::path path = universe_db_path();
    // Puts an older database with build 1 and no data at the path, so that the second build has
    // something to replace.
    ASSERT_TRUE(build_universe_db(path, 1, SdeData{}));
    // A mark left only in the old file. The new meta table must not contain it, which shows that
    // the file is replaced and not updated.
    ASSERT_TRUE(meta_set(path, "checked_at", "1.0"));
    // Has to be opened before the second build. Opened later, it would read the new build number
    // and the last check would prove nothing.
    auto held = open_universe_db(path);
    ASSERT_TRUE(held) << held.error().text;

    auto sde = import_zip(home, test::small_sde());
    ASSERT_TRUE(sde) << sde.error().text;
    ASSERT_TRUE(build_universe_db(path, 3044337, *sde));

    auto tables = column(path, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
    // A new table changes this count and also needs data in small_sde, since the loop below
    // accepts no empty table.
    EXPECT_EQ(tables.size(), 33u);
    for (const std::string& t : tables) {
        auto count = column(path, "SELECT COUNT(*) FROM " + t);
        // Guards the index below in case the query failed and gave no rows.
        ASSERT_EQ(count.size(), 1u);
        EXPECT_NE(count[0], "0") << t << " is empty";
    }
    // The schema number is spelled out, so raising it means changing this line as well. The
    // release date is already cut to its ten characters.
    EXPECT_EQ(column(path, "SELECT key || '=' || value FROM meta ORDER BY key"),
              (std::vector<std::string>{"build=3044337", "released=2025-06-12", "schema=15"}));
    EXPECT_EQ(column(path, "SELECT a || '-' || b FROM gates"), std::vector<std::string>{"30000142-30000144"});
    // Joining text with NULL gives NULL in SQL, so a system without a class needs IFNULL to show
    // up as readable text.
    EXPECT_EQ(column(path, "SELECT name || ':' || IFNULL(wh_class, 'none') FROM systems ORDER BY id"),
              (std::vector<std::string>{"Jita:none", "Perimeter:none", "J100001:1"}));
    // The four-slot arrays are stored as JSON text, with a decimal even for whole values.
    EXPECT_EQ(column(path, "SELECT deals || ' ' || takes || ' ' || ewar FROM lib_npcs"),
              std::vector<std::string>{"[5.0,2.5,0.0,0.0] [2000.0,1000.0,1000.0,1000.0] Web"});
    EXPECT_EQ(column(path, "SELECT modifiers FROM dogma_effects WHERE id = 10"),
              std::vector<std::string>{R"([{"domain":"shipID","func":"ItemModifier","modifiedAttributeID":51,"operation":6}])"});
    EXPECT_EQ(column(path, "SELECT name || ' ' || ship_groups FROM lib_dungeons"),
              std::vector<std::string>{"Guristas Hideaway [25,26]"});
    // The join proves that the station's system id matches a row in systems; a station without one
    // would vanish from the result. The closing 11 is two flags side by side, factory and lab,
    // both set.
    EXPECT_EQ(column(path, "SELECT name || ' ' || operation || ' ' || factory || lab FROM npc_stations "
                           "JOIN systems ON systems.id = npc_stations.system_id"),
              std::vector<std::string>{"Jita Assembly Plant 11"});
    // The connection opened before the swap still reads the old file whole.
    auto old_build = held->query_text("SELECT value FROM meta WHERE key = 'build'");
    ASSERT_TRUE(old_build) << old_build.error().text;
    EXPECT_EQ(*old_build, "1");
}

}  // namespace
}  // namespace vantrel::core
