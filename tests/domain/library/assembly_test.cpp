/*
 * Runs the whole library assembly on a small made-up world and pins what comes out.
 * library_facts() supplies the game data and wiki_pages() the wiki text, inputs() joins them with
 * the wormhole tables, and assemble_library() turns them into the lists and a record of what was
 * left out. The hash maps are filled in an order that depends on a seed, so the same content can
 * be assembled repeatedly to show that map order does not leak into the result. The date is passed
 * in as a fixed text, which keeps the golden files independent of the clock.
 */
#include "domain/library/assembly.hpp"

#include "base/json_text.hpp"
#include "base/utf8.hpp"
#include "tests/support/golden_text.hpp"
#include "tests/support/library_check.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::domain::library {
namespace {

using wormhole::DisputedStatics;
using wormhole::WormholeStaticsTable;

// With a count of 0 the result is empty. The guide paragraph below uses 12 copies of a 55-byte
// sentence, so it is 660 bytes long.
std::string repeated(std::string_view piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// A paragraph long enough for a guide.
const std::string kParagraph = repeated("Scan down the signature, warp to it and read the site. ", 12);

// Fills the map in an order of its own for each seed, with a bucket count of
// its own, so that any reliance on hash-map order shows.
template <class Map>
void fill_shuffled(Map& map, std::vector<std::pair<typename Map::key_type, typename Map::mapped_type>> items,
                   unsigned seed) {
    // The generator gives the same numbers everywhere, but how std::shuffle uses them is up to the
    // standard library. No test may therefore count on a particular order for a seed.
    std::mt19937 rng(seed);
    std::shuffle(items.begin(), items.end(), rng);
    map.clear();
    // The reserve comes after the clear and before the inserts, so the bucket count is settled
    // first. With 15 items, seed 1 asks for room for 28 and seed 6 for 93.
    map.reserve(seed * 13 + items.size());
    // insert() keeps the first of two equal keys. The keys in a list must therefore be unique, or
    // the shuffle would decide which value survives and the content would differ between seeds.
    for (auto& item : items) map.insert(std::move(item));
}

// The order of the members matters, because inputs() fills them by position.
struct Inputs {
    LibraryFacts facts;
    WikiPages pages;
    WormholeStaticsTable statics;
    DisputedStatics disputed;
};

// The seed affects only the hash maps. The vectors, such as ores, missions and schematics, keep
// the order written here, so the ids and names in them can be followed by reading.
LibraryFacts library_facts(unsigned seed) {
    LibraryFacts f;
    // Scordite II-Grade gives 158 and 95 against 150 and 90, about 1.05 times the base ore, where
    // the Veldspar grade gives 1.2 times. The wiki's ore table offers an old name for both, so the
    // two rows cover different ratios. The last two types have no materials at all.
    f.ores = {
        {1, "Veldspar", "Veldspar", 0.1, 100, {{34, 400}}},
        {2, "Veldspar II-Grade", "Veldspar", 0.1, 100, {{34, 480}}},   // 1.2: the wiki's old name is refused
        {3, "Scordite", "Scordite", 0.15, 100, {{34, 150}, {35, 90}}},
        {4, "Scordite II-Grade", "Scordite", 0.15, 100, {{34, 158}, {35, 95}}},
        {5, "Blue Ice", "Ice", 1000, 1, {{16272, 50}}},
        {6, "Fullerite-C50", "Harvestable Cloud", 1, 1, {}},
        {7, "Zeolites", "Common Moon Asteroids", 10, 100, {}},
    };
    // Stasis Tower is not among the NPCs below, yet the shipyard page lists it in an NPC table.
    // Having it here gives that line a known name which is no NPC.
    f.other_type_names = {"Stasis Tower", "Tritanium", "Pyerite", "Heavy Water"};
    // The number is a key into the dungeons below. Pirate Invasion has two of them, 24 and 25,
    // Quiet Patrol points at 99, which does not exist, and the last name consists of nothing but a
    // level suffix.
    f.missions = {{"The Blockade", 20},      {"The Damsel In Distress", 21}, {"Smuggler Interception", 22},
                  {"Pirate Invasion", 24},   {"Pirate Invasion", 25},        {"Quiet Patrol", 99},
                  {"Old Mission", 27},       {"(Level 1)", 20}};
    // The location text of the Sister Nebula page links to both of these regions.
    f.regions = {"Catch", "Delve"};
    f.wormhole_types = {{"C247", 3, 960, 2e9, 3e8, 0}, {"B274", 7, 960, 2e9, 3e8, 0}, {"A239", 8, 1440, 2e9, 3e8, 0}};
    // Coolant comes before Electrolytes, which it consumes, so the order here is not one in which
    // inputs precede their products.
    f.schematics = {
        {"Water", "P1", {{"Aqueous Liquids", 3000}}, 1800, 20},
        {"Coolant", "P2", {{"Water", 40}, {"Electrolytes", 40}}, 3600, 5},
        {"Electrolytes", "P1", {{"Ionic Solutions", 3000}}, 1800, 20},
    };
    fill_shuffled(f.type_names, {{34, "Tritanium"}, {35, "Pyerite"}, {16272, "Heavy Water"}, {3001, "Gistii Hijacker"},
                                 {3002, "Coreli Guardian Agent"}, {3003, "Emergent Patroller"}, {3004, "Pithi Despoiler"},
                                 {3005, "Khanid Sentinel"}, {9, "Stasis Tower"}},
                  seed);
    // The ids are those of type_names above, where 9 is the only one from the NPC part of that
    // list without an entry here. The wiki pages refer to these NPCs by name or by a short code,
    // not by id.
    fill_shuffled(f.npcs,
                  {{3001, {"Gistii Hijacker", "Asteroid Angel Cartel Frigate", {0, 0, 20, 60}, {400, 440, 420, 500}, {"Web"}}},
                   {3002, {"Coreli Guardian Agent", "Asteroid Serpentis Frigate", {0, 30, 10, 0}, {300, 300, 300, 300}, {}}},
                   {3003, {"Emergent Patroller", "Sleeper Frigate", {25, 25, 0, 0}, {600, 640, 900, 900}, {"Neut"}}},
                   {3004, {"Pithi Despoiler", "Asteroid Guristas Frigate", {0, 0, 10, 0}, {100, 100, 100, 100}, {}}},
                   {3005, {"Khanid Sentinel", "Mission Khanid Frigate", {10, 0, 0, 0}, {100, 100, 100, 100}, {}}}},
                  seed);
    // Several entries meet their wiki page only in part. The drone zone is 1234 here and 1235
    // there, the warehouses exist as a singular and a plural page, and the last name has no letter
    // or digit to match on.
    fill_shuffled(f.dungeons,
                  {{10, {"Angel Cartel Naval Shipyard", 500011, "A DED complex (8 of 10).", {26}}},
                   {11, {"Serpentis Narcotic Warehouses", 500020, "(4/10)", {25}}},
                   {12, {"Drone Infestation 1234 Zone", 500025, "", {}}},
                   {13, {"Ancient Ruins Site", 0, "", {}}},
                   {14, {"Rich Scordite Deposit", 0, "", {}}},
                   {15, {"Blue Ice Belt", 0, "", {}}},
                   {16, {"Crimson Hideaway", 500012, "", {419}}},
                   {17, {"Bad Bytes Site", 0, "", {}}},
                   {20, {"Blockade", 500010, "", {27}}},
                   {21, {"Damsel", 0, "", {}}},
                   {22, {"Interception", 0, "", {}}},
                   {24, {"Invasion A", 500010, "", {26}}},
                   {25, {"Invasion B", 500010, "", {26}}},
                   {27, {"Old", 0, "", {}}},
                   {30, {"???", 500020, "", {}}}},
                  seed);
    // System 31000003 is called Sentinel MZ here but J055520 in the statics table, so the two
    // agree by id and not by name.
    fill_shuffled(f.systems,
                  {{31000001, {"J100001", 3, false}}, {31000002, {"J100002", 5, true}}, {31000003, {"Sentinel MZ", 16, false}},
                   {31000004, {"J100004", 3, false}}},
                  seed);
    // Bids and averages are equal except for type 16272. The 50 units from Blue Ice come to 5,000
    // at the bid and 15,000 at the average, so mixing up the two maps makes a difference.
    fill_shuffled(f.bids, {{34, 5}, {35, 10}, {6, 2.5}, {16272, 100}}, seed);
    fill_shuffled(f.averages, {{34, 5}, {35, 10}, {6, 2.5}, {16272, 300}}, seed);
    return f;
}

WikiPages wiki_pages(unsigned seed) {
    // The text says level 2 while the page is stored under a title that says level 4, so title and
    // text disagree about the level.
    const std::string blockade =
        "{{Missiondetails\n| Faction = Guristas\n| Level = 2\n| ShipSizeLimit = Battleship\n"
        "| Objective = Destroy the [[blockade]]\n}}\nKill everything.\n"
        "{{NPCTableHead|Pocket 1}}\n{{NPCTableRow|x|5|Pithi Despoiler}}\n";
    // Each entry is a title with a date and the page text. The titles are near misses as often as
    // matches: Distres lacks a letter and the warehouse appears twice with different locations.
    // The \xE9 in Bad Bytes Site is not valid UTF-8, and Stale Guide is years older than the other
    // pages. A hex escape swallows all hex digits after it, so the space behind \xE9 must stay.
    std::vector<std::pair<std::string, WikiPage>> pages = {
        {"Angel Cartel Naval Shipyard",
         {"2025-05-01",
          "{{Infobox site\n| faction = Serpentis\n| rating = 8/10\n| location = Nullsec\n}}\n"
          "A shipyard of the Angel Cartel, found deep in nullsec.\n== Pocket 1 ==\nWarp in at the gate.\n"
          "{{NPCTableHead|Pocket 1}}\n{{NPCTableRow|x|4|Gistii Hijacker}}\n"
          "{{NPCTableRow|x|1|Stasis Tower|trigger=Destroy to open the gate}}\n== Loot ==\nDrops worth 100m ISK.\n"}},
        {"Serpentis Narcotic Warehouse",
         {"2025-05-02",
          "{{Infobox site\n| faction = Serpentis\n| ship limit = Cruisers\n}}\nFound in lowsec.\n"
          "{{NPCTableRow|x|2|Coreli Guardian Agent}}\n"}},
        {"Serpentis Narcotic Warehouses", {"2025-05-03", "Found in highsec.\n{{NPCTableRow|x|2|Coreli Guardian Agent}}\n"}},
        {"Drone Infestation 1235 Zone", {"2025-05-04", "Rogue drones, found in nullsec.\n"}},
        {"Sister Nebula",
         {"2025-05-05",
          "A nebula of Fullerite gas.\n{{Infobox\n| type = Fullerite-C50\n| sum of units = 6,000\n"
          "| location = Nullsec: [[Catch]] and [[Delve]]\n| units = 6000\n}}\n== About ==\nHuffers come here often.\n"}},
        {"Perimeter Ambush Point",
         {"2025-04-01",
          "{{WormholeSiteNav}}\nSleepers guard this site.\n{{npcwh|start}}\n{{npcwh|patroller|3x}}\n{{npcwh|end}}\n"
          "== How to run it ==\n" + kParagraph + "\n"}},
        {"Unsecured Perimeter Amplifier",
         {"2025-04-02", "{{npcwh|patroller|2}}\n{{NPCTableRow|x|1|Mystery Drone}}\n"}},
        {"Forgotten Outpost", {"2025-04-03", "{{npcwh|patroller|2}}\n"}},
        {"Rich Scordite Deposit",
         {"2025-04-04",
          "{{Infobox\n| location = Highsec, lowsec\n}}\n{|\n! Ore type !! Units !! Volume\n"
          "|-\n| Condensed Scordite || 100 || 15 m3\n|-\n| Veldspar (common) || 1,000 || 100 m³\n|}\n"}},
        {"Ancient Ruins Site", {"2025-04-05", "{{Update}}\nSome words about the ruins.\n"}},
        {"Blue Ice Belt",
         {"2025-04-06", "{{Infobox\n| location = Highsec\n}}\n{|\n! Ice type !! Quantity\n|-\n| Blue Ice || 30\n|}\n"}},
        {"Crimson Hideaway", {"2025-04-07", "{{Outdated}}\nFound in lowsec.\n"}},
        {"Bad Bytes Site", {"2025-04-08", "Found in highsec. Caf\xE9 crew.\n"}},
        {"The Blockade (Level 4)", {"2025-03-01", blockade}},
        {"The Blockade (Level 3)", {"2025-03-02", "{{Missiondetails\n| Level = 3\n| Objective = Break through\n}}\n"}},
        {"The Damsel in Distres", {"2025-03-03", "{{Missiondetails\n| Objective = Rescue the damsel\n}}\n"}},
        {"Unknown Errand (Level 2)", {"2025-03-04", "Text.\n"}},
        {"Smuggler Interception (Amarr)",
         {"2025-03-05", "{{Missiondetails\n| Objective = Stop the smugglers\n}}\n{{NPCTableRow|x|2|Khanid Sentinel}}\n"}},
        {"Pirate Invasion",
         {"2025-03-06",
          "{{Missiondetails\n| Faction = Serpentis\n| ShipSizeLimit = Battleships\n| Objective = Kill the pirates\n}}\n"}},
        {"Quiet Patrol", {"2025-03-07", "Short text here.\n"}},
        {"Old Mission", {"2025-03-08", "{{Outdated}}\n{{Missiondetails\n| Objective = Mine\n}}\n"}},
        {"Probe scanning",
         {"2025-02-01", "Intro text.\n== Scanning ==\n" + kParagraph + "\n== Loot ==\nShiny.\n[[Category:Exploration]]\n"}},
        {"Zeta Guide", {"2025-02-02", kParagraph + "\n[[Category:Trade]]\n[[Category:Fleets]]\n"}},
        {"Pandemic Horde Doctrines", {"2025-02-03", kParagraph}},
        {"Stale Guide", {"2020-01-01", kParagraph}},
        {"Asteroids and ore",
         {"2025-02-04",
          "The ores of New Eden.\n{|\n! Base ore !! Grade II !! Grade III !! Grade IV\n"
          "|-\n| Scordite || Condensed Scordite || Massive Scordite ||\n"
          "|-\n| Veldspar || Concentrated Veldspar || ||\n|}\n"}},
        {"Template:Npcwh", {"2025-01-01", "{{#switch:{{{1}}}\n|Emergent Patroller|patroller= <tr>\n}}\n"}},
        {"Hacking", {"2025-01-02", kParagraph}},
    };
    WikiPages out;
    fill_shuffled(out.pages, std::move(pages), seed);
    // Membership and pages are separate and need not agree. Ghost Site is a member without a page,
    // and Asteroids and ore is a page in no category. Some titles are in two categories, such as
    // Sister Nebula under gas and wormhole sites, or Forgotten Outpost, which is also past
    // content.
    fill_shuffled(out.members,
                  {{"DED Complexes", {"Angel Cartel Naval Shipyard", "Serpentis Narcotic Warehouse"}},
                   {"Combat Anomalies",
                    {"Bad Bytes Site", "Crimson Hideaway", "Drone Infestation 1235 Zone", "Serpentis Narcotic Warehouse",
                     "Serpentis Narcotic Warehouses"}},
                   {"Gas sites", {"Sister Nebula"}},
                   {"Wormhole sites",
                    {"Forgotten Outpost", "Perimeter Ambush Point", "Sister Nebula", "Unsecured Perimeter Amplifier"}},
                   {"Ore sites", {"Rich Scordite Deposit"}},
                   {"Relic sites", {"Ancient Ruins Site"}},
                   {"Data sites", {"Ghost Site"}},
                   {"Ice belts", {"Blue Ice Belt"}},
                   {"Security missions",
                    {"Pirate Invasion", "Smuggler Interception (Amarr)", "The Blockade (Level 3)", "The Blockade (Level 4)",
                     "Unknown Errand (Level 2)"}},
                   {"Storyline missions", {"The Damsel in Distres"}},
                   {"Distribution Missions", {"Quiet Patrol"}},
                   {"Mining Missions", {"Old Mission"}},
                   {"Epic arc missions", {"Pirate Invasion"}},
                   {"Guides",
                    {"Pandemic Horde Doctrines", "Perimeter Ambush Point", "Probe scanning", "Stale Guide",
                     "Template:Npcwh", "The Blockade (Level 4)", "Zeta Guide"}},
                   {"Past content", {"Forgotten Outpost", "Hacking"}}},
                  seed);
    return out;
}

Inputs inputs(unsigned seed) {
    // The two empty braces stand for statics and disputed, which are filled next.
    Inputs in{library_facts(seed), wiki_pages(seed), {}, {}};
    // The rows are deliberately uneven: 31000009 is no known system, and Q999 is not among the
    // wormhole types.
    in.statics.rows = {
        {31000001, "J100001", 3, "", {"B274"}},
        {31000009, "J100009", 3, "", {"B274"}},
        {31000002, "J100002", 5, "Wolf-Rayet Star", {"C247", "Q999"}},
        {31000003, "J055520", 16, "Red Giant", {"A239"}},
        {31000004, "J100004", 3, "Black Hole", {"C247"}},
    };
    // C247 is disputed for J100002 only, although J100004 has the same static. J999999 has no row
    // in the table and nothing listed against it.
    fill_shuffled(in.disputed, {{"J100002", {"C247"}}, {"J999999", {}}}, seed);
    return in;
}

// Indented text with sorted keys makes a changed golden file readable line by line.
std::string lists_text(const BuiltLibrary& built) { return json_text(built.lists, {.pretty = true, .sort_keys = true}); }

TEST(Assembly, TheWholeLibraryFromThirtyPages) {
    const Inputs in = inputs(1);
    const BuiltLibrary built = assemble_library(in.facts, in.pages, "2025-06-01", in.statics, in.disputed);
    test::check_golden(lists_text(built) + "\n", "domain/library/golden/assembly_lists.json");
    // The left-out record arrives as JSON text, so it is parsed and printed again to get the same
    // layout as the other golden file.
    test::check_golden(json_text(boost::json::parse(test::left_out_json(built.left_out)), {.pretty = true}) + "\n",
                       "domain/library/golden/assembly_left_out.json");
    // The stored form: compact, members in byte order, valid UTF-8 throughout.
    const std::string stored = json_text(built.lists);
    // Equality with the sorted print proves that the lists hold their members in byte order
    // already, without the option.
    EXPECT_EQ(stored, json_text(built.lists, {.sort_keys = true}));
    // This is a real check because the text of one page contains a byte that is not UTF-8.
    EXPECT_TRUE(is_valid_utf8(stored));
}

// The comparison uses the plain print without sorted keys, so a change in the order of members
// would fail as well as a change of content. Seed 1 is the reference for seeds 2 to 6.
TEST(Assembly, TheSameWhateverOrderTheHashMapsWereFilledIn) {
    const Inputs first = inputs(1);
    const BuiltLibrary want = assemble_library(first.facts, first.pages, "2025-06-01", first.statics, first.disputed);
    for (unsigned seed = 2; seed <= 6; ++seed) {
        const Inputs in = inputs(seed);
        const BuiltLibrary got = assemble_library(in.facts, in.pages, "2025-06-01", in.statics, in.disputed);
        EXPECT_EQ(json_text(got.lists), json_text(want.lists)) << seed;
        EXPECT_EQ(got.left_out, want.left_out) << seed;
    }
}

// A section without entries is still present as an empty array, so a reader of the lists can rely
// on the ten keys.
TEST(Assembly, TenEmptyListsFromNothing) {
    const BuiltLibrary built = assemble_library({}, {}, "2025-06-01", WormholeStaticsTable{}, {});
    EXPECT_EQ(json_text(built.lists),
              R"({"gas":[],"guides":[],"ice":[],"missions":[],"moon":[],"ore":[],"pi":[],"sites":[],"systems":[],"wh":[]})");
    EXPECT_TRUE(built.left_out.empty());
    // Ties the count to the key table, so a section added there without a list fails here.
    EXPECT_EQ(built.lists.size(), kLibrarySectionKeys.size());
}

// The fact carries the replacement character EF BF BD, while the page title and the category
// member carry the raw byte E9. They can only meet once the raw byte has been replaced.
TEST(Assembly, BadBytesInTitlesAndMembersStillMeetTheirPage) {
    LibraryFacts facts;
    facts.dungeons = {{1, {"Caf\xEF\xBF\xBD Site", 0, "", {}}}};
    WikiPages pages;
    pages.pages = {{"Caf\xE9 Site", {"2025-\xFF", "Found in highsec.\n"}}};
    pages.members = {{"Combat Anomalies", {"Caf\xE9 Site"}}};
    const BuiltLibrary built = assemble_library(facts, pages, "2025-06-01", WormholeStaticsTable{}, {});
    // The whole row is pinned as text, so adding, dropping or moving a field of a site needs a
    // change here too. The date's \xFF comes out as the replacement character as well.
    EXPECT_EQ(json_text(built.lists.at("sites")),
              "[[\"Caf\xEF\xBF\xBD Site\",\"Combat anomaly\",[\"High\"],\"\",\"\",\"\",[],0,[],0,\"2025-\xEF\xBF\xBD\","
              "[[\"\",[\"Found in highsec.\"],[]]],[],[],[],\"Caf\xEF\xBF\xBD Site\",1]]");
}

}  // namespace
}  // namespace vantrel::domain::library
