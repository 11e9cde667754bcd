/*
 * Hands short wiki pages and a small set of CCP facts to build_site_entry and compares two
 * results: the site's compact JSON and the log of what was corrected or dropped. The fixture fills
 * the facts, build() turns one page into text, and left_out_json() shows the notes gathered so far
 * in that test. The expected strings pin the order of the entry's fields as well as the rules for
 * when CCP's data beats the wiki. The last test calls the faction and rating helpers directly,
 * without the fixture.
 */
#include "domain/library/site_records.hpp"

#include "base/json_text.hpp"
#include "tests/support/library_check.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vantrel::domain::library {
namespace {

// GoogleTest makes a fresh fixture for each TEST_F, so the facts start out the same and the
// left-out log starts empty. A test may add facts of its own without touching the others.
class SiteRecordsTest : public ::testing::Test {
protected:
    SiteRecordsTest() {
        LibraryFacts& f = check.facts;
        // The first four numbers are damage dealt as EM, thermal, kinetic, explosive. The next
        // four keep that order, and the two lowest name the damage types to use against the enemy.
        f.npcs = {
            {1001, {"Coreli Guardian Agent", "Asteroid Serpentis Frigate", {0, 0, 10, 5}, {100, 120, 90, 200}, {}}},
            {1002, {"Emergent Patroller", "Sleeper Frigate", {20, 20, 0, 0}, {300, 330, 400, 500}, {"Web"}}},
            {1003, {"Gistii Hijacker", "Asteroid Angel Cartel Frigate", {0, 0, 0, 30}, {50, 50, 50, 50}, {}}},
        };
        // After the name come the faction id, the description a rating is read from, and the ship
        // classes: 26 comes out as Cruiser, 25 as Frigate. The ids 0 and 500001 give no faction.
        f.dungeons = {
            {10, {"Angel Cartel Naval Shipyard", 500011, "An Angel complex (8 of 10).", {26}}},
            {11, {"Serpentis Narcotic Warehouses", 500020, "Serpentis (4/10) site", {25}}},
            {12, {"Drone Infestation 1234 Zone", 500025, "", {}}},
            {13, {"Ancient Ruins Site", 500001, "", {}}},
            {14, {"Rich Scordite Deposit", 0, "", {}}},
        };
        // An ore or gas named on a page must be found here to count as contents; tests below use
        // Unobtainium and Fullerite-C51 as names that are not.
        f.ores = {
            {1, "Scordite", "Scordite", 0.15, 100, {}},
            {2, "Veldspar", "Veldspar", 0.1, 100, {}},
            {3, "Fullerite-C50", "Harvestable Cloud", 10, 1, {}},
        };
        f.regions = {"Catch", "Delve", "Fountain"};
    }

    // The entry's compact JSON, or "none" when the page is left out.
    std::string build(std::string_view title, std::string_view kind, std::string text) {
        // The fixed date comes back unchanged as the eleventh field of each entry, so the expected
        // strings can spell it out.
        const std::optional<SiteRecord> site = build_site_entry(check.context(), title, kind, {"2025-01-02", std::move(text)});
        if (!site) return "none";
        // The name is CCP's where a dungeon matched, not the title asked for; the wiki title
        // stands second to last in the entry.
        EXPECT_EQ(site->name, site->entry[0].as_string());
        return json_text(site->entry);
    }

    // Shared by the builds of one test, so notes add up from call to call and a log check covers
    // the builds before it.
    test::LibraryCheck check;
};

TEST_F(SiteRecordsTest, CcpsFactionRatingAndShipOverrideTheWikisWithANoteForEachCorrection) {
    // The title's key is one letter off CCP's dungeon; the wiki says Guristas
    // and cruisers where CCP says Serpentis and frigates.
    const std::string page =
        "{{Infobox site\n| faction = Guristas\n| rating = 4/10\n| ship limit = Cruisers\n| location = Lowsec\n}}\n"
        "The site is a DED complex.\n"
        "== Enemies ==\n{{NPCTableHead|Pocket 1}}\n{{NPCTableRow|x|2|Coreli Guardian Agent}}\n"
        "== Loot ==\nWorth 50m ISK.\n";
    // After name and kind come space, faction, rating, biggest ship, contents, a mark for dropped
    // contents, effects, a mark for an outdated page, date, sections, waves, damage dealt, damage
    // to use, wiki title and a mark for a CCP match. The agent deals 10 kinetic and 5 explosive,
    // so the shares are 10/15 = 67 and 5/15 = 33. Its lowest figures in the second group are 90
    // and 100, hence Kinetic before EM. The Loot section is gone.
    EXPECT_EQ(build("Serpentis Narcotic Warehouse", "DED complex", page),
              R"(["Serpentis Narcotic Warehouses","DED complex",["Low"],"Serpentis","4/10","Frigate",[],0,[],0,)"
              R"("2025-01-02",[["",["The site is a DED complex."],[]]],)"
              R"([["Pocket 1",[["2","Coreli Guardian Agent",[],"",1]]]],[["Kinetic",67],["Explosive",33]],)"
              R"(["Kinetic","EM"],"Serpentis Narcotic Warehouse",1])");
    // The rating leaves no note because wiki and CCP both say 4/10. "Cruisers" is logged in the
    // singular, the form CCP's value has.
    EXPECT_EQ(check.left_out_json(),
              R"({"Site: biggest ship corrected from CCP's data":["Serpentis Narcotic Warehouse: Cruiser -> Frigate"],)"
              R"("Site: faction corrected from CCP's data":["Serpentis Narcotic Warehouse: Guristas -> Serpentis"]})");
}

// Without spaces each title has 24 letters and digits, and 23 agree; counted on both sides that is
// 46 of 48. The missing letter in the test before was forgiven, a changed digit is not.
TEST_F(SiteRecordsTest, AKeyOneDigitOffIsAnotherSite) {
    // 46 of 48 bytes in common would pass the threshold; the digits do not.
    EXPECT_EQ(build("Drone Infestation 1235 Zone", "Combat anomaly", "Drones found in nullsec."), "none");
    EXPECT_EQ(check.left_out_json(), R"({"Site: not in CCP's data":["Drone Infestation 1235 Zone"]})");
}

// The final 0 in the entry marks a site with no CCP dungeon behind it. Such a site stays without a
// note in the log, and a single unknown row is enough to lose it.
TEST_F(SiteRecordsTest, AWormholeSiteOutsideCcpsDataStaysWhileCcpKnowsEveryEnemy) {
    const std::string page =
        "Sleepers guard this site.\n{{NPCTableHead|Wave 1}}\n{{NPCTableRow|x|3|Emergent Patroller}}\n";
    EXPECT_EQ(build("Perimeter Ambush Point", "Wormhole site", page),
              R"(["Perimeter Ambush Point","Wormhole site",["Wormhole"],"Sleepers","","",[],0,["Web"],0,"2025-01-02",)"
              R"([["",["Sleepers guard this site."],[]]],[["Wave 1",[["3","Emergent Patroller",["Web"],"",1]]]],)"
              R"([["EM",50],["Thermal",50]],["EM","Thermal"],"Perimeter Ambush Point",0])");
    EXPECT_EQ(check.left_out_json(), "{}");

    EXPECT_EQ(build("Perimeter Ambush Point", "Wormhole site", page + "{{NPCTableRow|x|1|Mystery Drone}}\n"), "none");
    // A gate CCP does not know keeps the enemy list, but not the site.
    EXPECT_EQ(build("Perimeter Ambush Point", "Wormhole site", page + "{{NPCTableRow|x|1|Unknown Gate}}\n"), "none");
    EXPECT_EQ(build("Perimeter Ambush Point", "Combat anomaly", page), "none");   // other kinds never stay
    // One note for each of the three refused builds: repeats are kept, not merged.
    EXPECT_EQ(check.left_out_json(),
              R"({"Site: not in CCP's data":["Perimeter Ambush Point","Perimeter Ambush Point","Perimeter Ambush Point"]})");
}

TEST_F(SiteRecordsTest, AGasNebulaNamesItsGasAndRegions) {
    const std::string page =
        "A nebula of Fullerite gas.\n{{Infobox\n| type = Fullerite-C50\n| sum of units = 6,000\n"
        "| location = Nullsec: [[Catch]] and [[Delve]] {{sup|x}}\n| units = 6000\n}}\n"
        "== About ==\nHuffers come here often.\n";
    // The comma in 6,000 is read as a thousands mark. The opening sentence and the About section
    // give way to one section built from the region names found in the location.
    EXPECT_EQ(build("Sister Nebula", "Gas site", page),
              R"(["Sister Nebula","Gas site",["Null"],"","","",[["Fullerite-C50",6000]],0,[],0,"2025-01-02",)"
              R"([["Found in these regions",["Catch, Delve"],[]]],[],[],[],"Sister Nebula",0])");
    // Naming no region, a nebula keeps no section at all; without its gas
    // CCP's data does not back it.
    std::string no_region = page;
    // 23 is the length of "[[Catch]] and [[Delve]]". "Nullsec:" stays in front, so the space class
    // survives while the regions go.
    no_region.replace(no_region.find("[[Catch]] and [[Delve]]"), 23, "far away");
    EXPECT_EQ(build("Sister Nebula", "Gas site", no_region),
              R"(["Sister Nebula","Gas site",["Null"],"","","",[["Fullerite-C50",6000]],0,[],0,"2025-01-02",)"
              R"([],[],[],[],"Sister Nebula",0])");
    std::string unknown_gas = page;
    // The first hit is the type field, as the opening sentence says only "Fullerite gas"; 13 is
    // the length of the name.
    unknown_gas.replace(unknown_gas.find("Fullerite-C50"), 13, "Fullerite-C51");
    EXPECT_EQ(build("Sister Nebula", "Gas site", unknown_gas), "none");
    // Only the last build is logged: with a known gas, the two before it were kept although no
    // dungeon has that name.
    EXPECT_EQ(check.left_out_json(), R"({"Site: not in CCP's data":["Sister Nebula"]})");
}

// Sections, waves and damage come out empty even though CCP knows the Gistii Hijacker. The space
// class is still taken from the wiki's location, and the rating 8/10 from "(8 of 10)" in CCP's
// description.
TEST_F(SiteRecordsTest, AnOutOfDatePageKeepsOnlyCcpsFacts) {
    const std::string page =
        "{{Outdated}}\n{{Infobox\n| location = Nullsec\n| ship limit = Battleship\n}}\nOld text here.\n"
        "{{NPCTableRow|x|1|Gistii Hijacker}}\n";
    EXPECT_EQ(build("Angel Cartel Naval Shipyard", "DED complex", page),
              R"(["Angel Cartel Naval Shipyard","DED complex",["Null"],"Angel Cartel","8/10","Cruiser",[],0,[],1,)"
              R"("2025-01-02",[],[],[],[],"Angel Cartel Naval Shipyard",1])");
    // Where CCP names no biggest ship, the wiki's goes too.
    EXPECT_EQ(build("Rich Scordite Deposit", "Ore site", "{{Outdated}}\n{{Infobox\n| location = Highsec\n| ship limit = Frigates\n}}"),
              R"(["Rich Scordite Deposit","Ore site",["High"],"","","",[],0,[],1,"2025-01-02",[],[],[],[],)"
              R"("Rich Scordite Deposit",1])");
    // With no space class and no faction nothing is left to show.
    EXPECT_EQ(build("Ancient Ruins Site", "Relic site", "{{ update }}\nSome words about the ruins."), "none");
    // Outside CCP's data a flagged page never stays, whatever its kind allows.
    EXPECT_EQ(build("Forgotten Outpost", "Wormhole site", "{{historical}}\n{{NPCTableRow|x|3|Emergent Patroller}}"),
              "none");
    // Reasons are sorted by their text, not by when they arose: Forgotten Outpost was built last
    // but its reason precedes "nothing left". Ancient Ruins Site stands under two reasons.
    // Removing the wiki's Frigates from Rich Scordite Deposit is no correction, as CCP has no
    // value to put there.
    EXPECT_EQ(check.left_out_json(),
              R"({"Flagged by the wiki: only CCP's facts are shown":["Angel Cartel Naval Shipyard","Rich Scordite Deposit",)"
              R"("Ancient Ruins Site"],)"
              R"("Site: biggest ship corrected from CCP's data":["Angel Cartel Naval Shipyard: Battleship -> Cruiser"],)"
              R"("Site: flagged by the wiki and not in CCP's data":["Forgotten Outpost"],)"
              R"("Site: nothing left after the checks":["Ancient Ruins Site"]})");
}

TEST_F(SiteRecordsTest, ContentsThatDontAddUpAndEnemiesCcpDoesNotKnowLeaveTheRestStanding) {
    const std::string page =
        "{{Infobox\n| location = Highsec\n}}\n{|\n! Ore type !! Units\n|-\n| Scordite || 12.7\n|-\n| Veldspar || 0\n|}\n";
    // Units are cut, not rounded: 12.7 gives 12. A zero becomes an empty string, while the table
    // in the section keeps the wiki's own figures.
    EXPECT_EQ(build("Rich Scordite Deposit", "Ore site", page),
              R"(["Rich Scordite Deposit","Ore site",["High"],"","","",[["Scordite",12],["Veldspar",""]],0,[],0,)"
              R"("2025-01-02",[["",[],[[["Ore type","Units"],[["Scordite","12.7"],["Veldspar","0"]]]]]],[],[],[],)"
              R"("Rich Scordite Deposit",1])");
    std::string unknown = page;
    // The row must go in before the closing "|}" to belong to the table. One unknown ore drops the
    // whole contents list and sets the mark after it, yet the table is still shown.
    unknown.insert(unknown.find("|}"), "|-\n| Unobtainium || 5\n");
    // One unknown enemy out of one is over the quarter allowed, so the waves go but the site
    // stays.
    unknown += "{{NPCTableRow|x|1|Mystery Drone}}\n";
    EXPECT_EQ(build("Rich Scordite Deposit", "Ore site", unknown),
              R"(["Rich Scordite Deposit","Ore site",["High"],"","","",[],1,[],0,"2025-01-02",)"
              R"([["",[],[[["Ore type","Units"],[["Scordite","12.7"],["Veldspar","0"],["Unobtainium","5"]]]]]],)"
              R"([],[],[],"Rich Scordite Deposit",1])");
    EXPECT_EQ(check.left_out_json(),
              R"({"Enemy list: over a quarter unknown to CCP, left out":["Rich Scordite Deposit"],)"
              R"("Site: contents don't add up, left out":["Rich Scordite Deposit"]})");
}

TEST_F(SiteRecordsTest, WithoutCcpsFactionTheEnemiesGoFirstThenTheWikiWhereItCanBeBelieved) {
    // "Odd Wreckage" names no faction, so this enemy gives a page waves that say nothing about
    // whose site it is.
    check.facts.npcs[1004] = {"Drifting Hulk", "Odd Wreckage", {1, 0, 0, 0}, {10, 10, 10, 10}, {}};
    check.facts.dungeons[18] = {"Angel Watch Post", 0, "", {}};
    check.facts.dungeons[19] = {"Quiet Watch Post", 0, "", {}};
    struct Case {
        const char* what;
        std::string kind;
        std::string text;
        std::string faction;
    };
    const Case cases[] = {
        {"the enemies' faction over the title's", "Combat anomaly", "{{NPCTableRow|x|1|Coreli Guardian Agent}}",
         "Serpentis"},
        {"the title's when there are no waves", "Combat anomaly", "Quiet.", "Angel Cartel"},
        {"none when the waves name no faction", "Combat anomaly", "{{NPCTableRow|x|1|Drifting Hulk}}", ""},
        {"a wormhole site believes the wiki all the same", "Wormhole site", "{{NPCTableRow|x|1|Drifting Hulk}}",
         "Angel Cartel"},
    };
    for (const Case& c : cases) {
        const std::string entry = build("Angel Watch Post", c.kind, c.text);
        // "none" is not JSON and could not be parsed, so the test has to stop here when the site
        // was left out.
        ASSERT_NE(entry, "none") << c.what;
        // Index 3 is the faction in the entry.
        EXPECT_EQ(boost::json::parse(entry).as_array()[3], boost::json::value(c.faction)) << c.what;
    }
    // An npcwh page says Sleepers; without waves that is no claim to believe,
    // but a wormhole site's.
    EXPECT_EQ(boost::json::parse(build("Quiet Watch Post", "Combat anomaly", "An {{npcwh}} page.")).as_array()[3], "");
    // Same title and text as the check before; only the kind differs.
    EXPECT_EQ(boost::json::parse(build("Quiet Watch Post", "Wormhole site", "An {{npcwh}} page.")).as_array()[3],
              "Sleepers");
}

TEST(SiteRecords, CcpsFactionsAndRatingsOfTheDungeons) {
    // One rating given three times in two spellings still counts as one.
    const DungeonFact angel{"A", 500011, "(3 of 10) then (3 of 10), also (3/10)", {}};
    // Blanks inside the brackets keep "( 5 of 10 )" from being read, which leaves 4/10 as the only
    // rating.
    const DungeonFact angel_too{"B", 500011, "(4 of 10), never ( 5 of 10 )", {}};
    const DungeonFact serpentis{"C", 500020, "", {}};
    const DungeonFact empire{"D", 500001, "(10/10)", {}};
    struct Case {
        DungeonList dungeons;
        std::string faction;
        std::string rating;
    };
    // Each list yields a value only when its dungeons agree. 3/10 and 4/10 clash, so the rating is
    // empty while the shared faction stands. With Serpentis the factions clash, but its empty
    // description adds no rating, so 3/10 holds.
    const Case cases[] = {
        {{&angel}, "Angel Cartel", "3/10"},
        {{&angel_too}, "Angel Cartel", "4/10"},
        {{&angel, &angel_too}, "Angel Cartel", ""},
        {{&angel, &serpentis}, "", "3/10"},
        {{&empire}, "", "10/10"},
        {{}, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(only_one_of(ccp_site_factions(c.dungeons)), c.faction) << c.dungeons.size();
        EXPECT_EQ(only_one_of(ccp_site_ratings(c.dungeons)), c.rating) << c.dungeons.size();
    }
    // Only ASCII digits are kept, run together: 2 and 10 give 210, and the Arabic-Indic three is
    // dropped.
    EXPECT_EQ(digits_only("Part 2 of 10: ٣"), "210");
}

}  // namespace
}  // namespace vantrel::domain::library
