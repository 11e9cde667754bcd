/*
 * Checks how a wiki page about a mission becomes one JSON entry once it is compared with CCP's
 * facts. The fixture fills the facts, derives the mission map from them and hands both to every
 * build call. The tests compare the whole entry or single positions of it, then the notes on what
 * was left out or corrected. Those notes add up over the build calls of a test, so the text
 * expected at its end covers all of them. The last test examines the map by itself, with facts of
 * its own.
 */
#include "domain/library/mission_records.hpp"

#include "base/json_text.hpp"
#include "base/utf8.hpp"
#include "tests/support/library_check.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vantrel::domain::library {
namespace {

// GoogleTest constructs a new fixture for each test, so notes recorded by one test never reach
// another.
class MissionRecordsTest : public ::testing::Test {
protected:
    // The map comes last because it is derived from the facts filled in above it. Ids tie the
    // tables together: Pirate Invasion leads to dungeons 24 and 25, which share faction 500010,
    // while Mixed Raid leads to 24 and 26, which differ. Quiet Patrol points to 99, for which
    // there is no dungeon, so only its name is known.
    MissionRecordsTest() {
        LibraryFacts& f = check.facts;
        // The first four numbers become shares of damage: 10 and 10 in the first two places give
        // EM 50 and Thermal 50. In the second four the lowest value names the weakness, so 80 in
        // the first place gives EM, and four equal values give Any.
        f.npcs = {
            {2001, {"Pithi Despoiler", "Asteroid Guristas Frigate", {0, 0, 10, 0}, {100, 100, 100, 100}, {}}},
            {2002, {"Imperial Slicer", "Mission Amarr Empire Frigate", {10, 10, 0, 0}, {80, 100, 100, 100}, {}}},
            {2003, {"Khanid Sentinel", "Mission Khanid Frigate", {10, 0, 0, 0}, {100, 100, 100, 100}, {"Neut"}}},
            {2004, {"Coreli Guardian Agent", "Asteroid Serpentis Frigate", {0, 0, 10, 0}, {100, 100, 100, 100}, {}}},
        };
        f.dungeons = {
            {20, {"Blockade", 500010, "", {27}}},
            {21, {"Damsel", 0, "", {}}},
            {22, {"Interception", 0, "", {}}},
            {24, {"Invasion A", 500010, "", {26}}},
            {25, {"Invasion B", 500010, "", {26}}},
            {26, {"Serpentis hideout", 500020, "", {}}},
        };
        // A name is repeated once per dungeon; the rows of one name are gathered into a single
        // mission.
        f.missions = {{"The Blockade", 20},         {"The Damsel In Distress", 21}, {"Smuggler Interception", 22},
                      {"Pirate Invasion", 24},      {"Pirate Invasion", 25},        {"Quiet Patrol", 99},
                      {"Guristas Hunt", 26},        {"Mixed Raid", 24},             {"Mixed Raid", 26},
                      {"Mixed Raid (Guristas", 24}, {"Mixed Raid (Guristas", 26}};
        missions = build_mission_map(f);
    }

    // The entry's compact JSON, or "none" when the page is left out.
    std::string build(std::string_view title, std::string text, std::string_view kind = "Security") {
        // The date is fixed, so position 8 is the same in every expected entry.
        const std::optional<boost::json::array> entry =
            build_mission_entry(check.context(), title, kind, {"2025-01-02", std::move(text)}, missions);
        return entry ? json_text(*entry) : "none";
    }

    // Must outlive the map, whose missions reach their dungeons through pointers; declared first,
    // it is destroyed last.
    test::LibraryCheck check;
    MissionMap missions;
};

// The template says level 2 so that a level taken from the title can be told apart. The link
// brackets in the objective must be gone from the entry, and of the row only the count and the
// ship's name arrive there.
const std::string kBlockade =
    "{{Missiondetails\n| Faction = Guristas\n| Level = 2\n| ShipSizeLimit = Battleship\n"
    "| Objective = Destroy the [[blockade]]\n}}\nKill everything.\n"
    "{{NPCTableHead|Pocket 1}}\n{{NPCTableRow|x|5|Pithi Despoiler}}\n";

// Without a level in the title the template's value is used. The level is cut from the name in
// position 0 but stays in the page title near the end.
TEST_F(MissionRecordsTest, TheLevelComesFromTheTitleBeforeTheTemplate) {
    EXPECT_EQ(build("The Blockade (Level 4)", kBlockade),
              R"j(["The Blockade","Security","4","Guristas",[["Kinetic",100]],["Any"],"Battleship",[],"2025-01-02",)j"
              R"j([["",["Kill everything."],[]]],[["Pocket 1",[["5","Pithi Despoiler",[],"",1]]]],)j"
              R"j("Destroy the blockade","The Blockade (Level 4)",0,0])j");
    EXPECT_EQ(build("The Blockade", kBlockade, "Storyline"),
              R"j(["The Blockade","Storyline","2","Guristas",[["Kinetic",100]],["Any"],"Battleship",[],"2025-01-02",)j"
              R"j([["",["Kill everything."],[]]],[["Pocket 1",[["5","Pithi Despoiler",[],"",1]]]],)j"
              R"j("Destroy the blockade","The Blockade",0,0])j");
    EXPECT_EQ(check.left_out_json(), "{}");
}

TEST_F(MissionRecordsTest, FindingTheMission) {
    struct Case {
        std::string title;
        std::string name;   // position 0, or "none"
    };
    // A near miss needs a similarity of 0.95, which is twice the common bytes over both key
    // lengths. The key damselindistres shares 15 bytes with CCP's 16-byte key, and 30 / 31 is
    // 0.97; blockades against blockade gives only 16 / 17, or 0.94.
    const Case cases[] = {
        {"The Damsel in Distres", "The Damsel In Distress"},   // closest key: CCP's spelling
        // Found by a piece or without the chapter, the wiki's name stays.
        {"Smuggler Interception - The Chase", "Smuggler Interception - The Chase"},
        {"Sisters/Chapter 3: The Damsel In Distress", "Sisters/Chapter 3: The Damsel In Distress"},
        {"Arc/Chapter 2: Pirate - Invasion", "Arc/Chapter 2: Pirate - Invasion"},
        {"Unknown Errand (Level 2)", "none"},
        {"Blockades", "none"},   // 16 of 17 bytes is under 0.95
    };
    for (const Case& c : cases) {
        const std::string got = build(c.title, "{{Missiondetails\n| Objective = Fly\n}}");
        // The word none is not valid JSON and would make the parser throw, so it is compared as it
        // is.
        EXPECT_EQ(got == "none" ? got : boost::json::parse(got).as_array()[0].as_string().c_str(), c.name) << c.title;
    }
    // The mission's name, not the title, is recorded.
    EXPECT_EQ(check.left_out_json(), R"j({"Mission: not in CCP's data":["Unknown Errand","Blockades"]})j");
}

// The rule works in one direction only: Amarr ships may stand for Khanid, but Khanid ships do not
// confirm Amarr.
TEST_F(MissionRecordsTest, AFactionInTheNameMustBeAmongTheShipsSeen) {
    const std::string amarr_ships =
        "{{Missiondetails\n| Objective = Stop the smugglers\n}}\n{{NPCTableRow|x|2|Imperial Slicer}}\n";
    // CCP files Khanid ships under Amarr, so Amarr ships stand for them.
    EXPECT_EQ(build("Smuggler Interception (Khanid)", amarr_ships),
              R"j(["Smuggler Interception (Khanid)","Security","","Khanid",[["EM",50],["Thermal",50]],["EM"],"",[],)j"
              R"j("2025-01-02",[],[["Enemies",[["2","Imperial Slicer",[],"",1]]]],"Stop the smugglers",)j"
              R"j("Smuggler Interception (Khanid)",0,0])j");
    EXPECT_EQ(check.left_out_json(), "{}");

    const std::string khanid_ships =
        "{{Missiondetails\n| Objective = Stop the smugglers\n}}\n{{NPCTableRow|x|2|Khanid Sentinel}}\n";
    // The only listed ship is refused, so the enemy list, the damage and the weakness are blank
    // and two notes are made. The entry itself survives because the page still has an objective.
    EXPECT_EQ(build("Smuggler Interception (Amarr)", khanid_ships),
              R"j(["Smuggler Interception (Amarr)","Security","","Amarr",[],[],"",[],"2025-01-02",[],[],)j"
              R"j("Stop the smugglers","Smuggler Interception (Amarr)",0,0])j");
    EXPECT_EQ(check.left_out_json(),
              R"j({"Enemy list: over a quarter unknown to CCP, left out":["Smuggler Interception (Amarr)"],)j"
              R"j("Mission: the page lists another faction's ships, left out":["Smuggler Interception (Amarr)"]})j");
}

TEST_F(MissionRecordsTest, TheEnemyIsCcpsWhenTheWikiClaimsAnother) {
    // All of CCP's dungeons are Guristas; the first "Faction" field is the one read.
    EXPECT_EQ(build("Pirate Invasion", "{{Missiondetails\n| Faction = Serpentis\n| Faction2 = Angel\n"
                                       "| Objective = Kill the pirates\n}}"),
              R"j(["Pirate Invasion","Security","","Guristas",[],[],"",[],"2025-01-02",[],[],"Kill the pirates",)j"
              R"j("Pirate Invasion",0,0])j");
    // The single dungeon's faction outweighs both the claim and the name, which also says
    // Guristas. Faction1 stands before Faction here, so it is the order on the page that picks the
    // field, not its exact name.
    EXPECT_EQ(build("Guristas Hunt", "{{Missiondetails\n| Faction1 = Guristas\n| Faction = Angel\n"
                                     "| Objective = Hunt\n}}\n{{NPCTableRow|x|1|Coreli Guardian Agent}}"),
              R"j(["Guristas Hunt","Security","","Serpentis",[["Kinetic",100]],["Any"],"",[],"2025-01-02",[],)j"
              R"j([["Enemies",[["1","Coreli Guardian Agent",[],"",1]]]],"Hunt","Guristas Hunt",0,0])j");
    EXPECT_EQ(check.left_out_json(),
              R"j({"Mission: enemy corrected from CCP's data":["Pirate Invasion: Serpentis -> Guristas",)j"
              R"j("Guristas Hunt: Guristas -> Serpentis"]})j");
}

TEST_F(MissionRecordsTest, OfDungeonsOfTwoFactionsTheHintIsTakenOnlyWhenTheNameBracketsIt) {
    const std::string page = "{{Missiondetails\n| Faction = Guristas\n| Objective = Raid\n}}";
    // Dungeons 24 and 26 disagree, so the claim on the page can be neither confirmed nor
    // corrected: the faction stays blank and no note is made.
    EXPECT_EQ(boost::json::parse(build("Mixed Raid", page)).as_array()[3], "");
    // An unclosed bracket names no faction of its own, so only the hint can.
    EXPECT_EQ(boost::json::parse(build("Mixed Raid (Guristas", page)).as_array()[3], "Guristas");
    EXPECT_EQ(check.left_out_json(), "{}");
}

// Both invasion dungeons hold group 26, which reads as Cruiser, so a claim of battleships is
// dropped and noted. Any is kept even there. With no class from CCP, as for the damsel, there is
// nothing to contradict the wiki and its claim stands.
TEST_F(MissionRecordsTest, TheWikisShipLimitMustBeOneCcpAdmits) {
    struct Case {
        std::string limit;
        std::string title;
        std::string ship;
    };
    // The invasion's two dungeons admit cruisers; the damsel's give no class.
    const Case cases[] = {
        {"Cruisers", "Pirate Invasion", "Cruiser"},
        {"Battleships", "Pirate Invasion", ""},
        {"Any", "Pirate Invasion", "Any"},
        {"Battleships", "The Damsel In Distress", "Battleship"},
    };
    for (const Case& c : cases) {
        const std::string got = build(c.title, "{{Missiondetails\n| ShipSizeLimit = " + c.limit + "\n| Objective = Go\n}}");
        EXPECT_EQ(boost::json::parse(got).as_array()[6].as_string().c_str(), c.ship) << c.limit;
    }
    EXPECT_EQ(check.left_out_json(), R"j({"Mission: biggest ship not confirmed, left out":["Pirate Invasion"]})j");
}

TEST_F(MissionRecordsTest, APageWithoutEnemiesOrObjectiveNeedsEightyCharacters) {
    // 79 characters, two of them outside ASCII.
    const std::string line79 = "Fly out, scan the belt and come back é. Nothing else ever happens here at all é";
    // The text takes 81 bytes, so a limit counted in bytes would let it through. The check guards
    // the sample itself: if an edit changed its length, the two builds below would prove nothing
    // about the limit.
    ASSERT_EQ(char_count(line79), 79u);
    EXPECT_EQ(build("Quiet Patrol", line79), "none");
    EXPECT_EQ(build("Quiet Patrol", line79 + "!"),
              R"j(["Quiet Patrol","Security","","",[],[],"",[],"2025-01-02",[["",[")j" + line79 +
                  R"j(!"],[]]],[],"","Quiet Patrol",0,0])j");
    // The warning template changes the outcome: the short text is dropped, yet the entry is kept
    // with the flag 1 in the place before the last.
    EXPECT_EQ(build("Quiet Patrol", "{{Outdated}}\nShort."),
              R"j(["Quiet Patrol","Security","","",[],[],"",[],"2025-01-02",[],[],"","Quiet Patrol",1,0])j");
    // The refusal was recorded first but is printed second, so the reasons do not appear in the
    // order of the calls.
    EXPECT_EQ(check.left_out_json(),
              R"j({"Flagged by the wiki: only CCP's facts are shown":["Quiet Patrol"],)j"
              R"j("Mission: no content worth showing":["Quiet Patrol"]})j");
}

// Three spellings fold into the key score and their dungeons are gathered in the order of the
// rows. The facts are a local that outlives the map, since the dungeons are read through pointers.
TEST(MissionMap, KeysOfCcpsMissionNames) {
    LibraryFacts facts;
    facts.dungeons = {{1, {"One", 0, "", {}}}, {2, {"Two", 0, "", {}}}};
    facts.missions = {{"The Score", 1}, {"Score", 2}, {"Score!", 7}, {"(Level 1)", 1}};
    const MissionMap map = build_mission_map(facts);
    ASSERT_EQ(map.size(), 1u);   // the empty key is dropped
    const CcpMission& score = map.at("score");
    EXPECT_EQ(score.name, "Score!");   // the last one names the key
    // Fatal on purpose, because the next lines index the list.
    ASSERT_EQ(score.dungeons.size(), 2u);   // dungeon 7 is not in the facts
    EXPECT_EQ(score.dungeons[0]->name, "One");
    EXPECT_EQ(score.dungeons[1]->name, "Two");
    // Brackets do not give a faction precedence here, and letter case does not matter. A text that
    // names no faction gives an empty string.
    EXPECT_EQ(mission_faction_hint("The Serpentis (Amarr) job"), "Serpentis");
    EXPECT_EQ(mission_faction_hint("AMARR"), "Amarr");
    EXPECT_EQ(mission_faction_hint("Nobody"), "");
}

}  // namespace
}  // namespace vantrel::domain::library
