/*
 * Builds a large made-up library in memory from word lists and a random generator with a fixed
 * seed, and can store it in two databases. The facts come first, since the wiki pages are written
 * from the same name lists: a page about a site or mission takes its title and enemy rows from
 * names that the facts hold, some of them slightly altered. The built library is shared and
 * read-only. Writing goes through prepared statements, with the facts and the pages in separate
 * transactions, and a failed database step ends the process.
 */
#include "tests/support/library_generated.hpp"

#include "app/library/library_store.hpp"
#include "base/json_text.hpp"
#include "core/sde/universe_db.hpp"
#include "domain/library/categories.hpp"

#include <boost/json/array.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace vantrel::test {

namespace {

using namespace vantrel::domain::library;

// The first three must not exceed what the word lists can combine: 7,056 NPC names, 5,600 dungeon
// names and 16,000 mission names. A larger dungeon or mission count would make the later resize
// pad the list with empty names.
constexpr int kNpcs = 6'000;
constexpr int kDungeons = 4'500;
constexpr int kMissions = 3'800;
constexpr int kSitePages = 1'200;
constexpr int kMissionPages = 1'500;
constexpr int kGuidePages = 300;

const char* const kPirates[] = {"Angel", "Blood Raider", "Guristas", "Sansha", "Serpentis", "Rogue Drone", "Mordu"};
// Runs parallel to kPirates, so entry i here goes with name i there, and the loops below step
// through both with a literal 7. Adding a pirate means changing both arrays and that number.
const int64_t kPirateFactions[] = {500011, 500012, 500010, 500019, 500020, 500025, 500018};
const char* const kRanks[] = {"Arch", "Elder", "Dire", "Commander", "Domination", "Dread", "True", "Shadow"};
const char* const kShips[] = {"Thug", "Outlaw", "Hijacker", "Despoiler", "Saint", "Ravener", "Enforcer",
                              "Smasher", "Nomad", "Wrecker", "Crusher", "Sentinel", "Predator", "Sentry Gun"};
const char* const kMarks[] = {"", " Alpha", " Beta", " Gamma", " Delta", " Epsilon", " Zeta", " Eta", " Theta"};
const char* const kAdjectives[] = {"Hidden", "Forsaken", "Crimson", "Silent", "Broken",
                                   "Ancient", "Outer",    "Deep",    "Lost",   "Burning"};
const char* const kNouns[] = {"Outpost", "Refinery", "Shipyard", "Hideout", "Depot",
                              "Bunker",  "Station",  "Haven",    "Den",     "Stronghold"};
const char* const kPlaces[] = {"Rally Point", "Staging Area", "Junction", "Hub", "Frontier", "Reach", "Expanse", "Drift"};
const char* const kVerbs[] = {"Rescue", "Recover", "Escort", "Intercept", "Destroy", "Defend", "Raid",   "Scout",  "Seize", "Guard",
                              "Track",  "Hunt",    "Purge",  "Salvage",   "Break",   "Hold",   "Strike", "Search", "Clear", "Secure"};
const char* const kPrizes[] = {"Courier", "Cargo", "Pilot", "Convoy", "Relay", "Beacon", "Archive", "Envoy", "Wreck", "Prototype"};

const std::string kParagraph =
    "Warp in at zero and hold position until the first group aggresses; the pocket is large, so keep transversal "
    "up and pull the frigates towards the gate before you deal with the cruisers behind them. ";

// A letter off in the middle, where no digit is.
std::string misspelled(std::string name) {
    // The middle character becomes e, or a where it already is e, so the result always differs
    // from the input at the same length. "Mordu Deep Den Hub" has 18 characters, so index 9, the
    // p, changes and gives "Mordu Deee Den Hub". The name must not be empty.
    const size_t at = name.size() / 2;
    name[at] = name[at] == 'e' ? 'a' : 'e';
    return name;
}

GeneratedLibrary make_library() {
    GeneratedLibrary out;
    LibraryFacts& facts = out.facts;
    WikiPages& pages = out.pages;
    std::vector<std::string>& texts = out.texts;
    // The fixed seed makes the draws repeat from run to run. All random steps share this one
    // generator, so adding or moving a draw changes what is drawn after it.
    std::mt19937 rng(23);
    std::vector<std::string> npc_names;
    for (const char* mark : kMarks)
        for (const char* rank : kRanks)
            for (const char* pirate : kPirates)
                for (const char* ship : kShips) {
                    // This leaves only the innermost loop; the outer ones go on, but each further
                    // pass stops here at once, so the list stays at kNpcs.
                    if (npc_names.size() == kNpcs) break;
                    npc_names.push_back(fmt::format("{} {} {}{}", rank, pirate, ship, mark));
                }
    for (size_t i = 0; i < npc_names.size(); ++i) {
        const double d = static_cast<double>(rng() % 100);
        // A draw of 30 above gives 30, 70, 0 and 5, so the first two shares add up to 100. The
        // braces evaluate from left to right, which keeps the order of the draws fixed.
        NpcFact npc{npc_names[i], fmt::format("{} Frigate", kPirates[i % 7]), {d, 100 - d, 0, 5},
                    {1000.0 + rng() % 500, 1000.0 + rng() % 500, 1100, 1300}, {}};
        if (rng() % 6 == 0) npc.ewar = {"Stasis Webifier", "Warp Scrambler"};
        // The NPC and its type name share one id, from 10,000 to 15,999; write_facts uses that
        // match to tell NPCs from other types.
        facts.npcs[static_cast<int64_t>(10'000 + i)] = std::move(npc);
        facts.type_names[static_cast<int64_t>(10'000 + i)] = npc_names[i];
    }
    facts.other_type_names = {"Stasis Tower", "Cargo Container", "Acceleration Gate"};

    std::vector<std::string> dungeon_names;
    for (const char* pirate : kPirates)
        for (const char* adjective : kAdjectives)
            for (const char* noun : kNouns)
                for (const char* place : kPlaces) dungeon_names.push_back(fmt::format("{} {} {} {}", pirate, adjective, noun, place));
    // Shuffled before the cut: the list is grouped by pirate with 800 names each, so cutting it in
    // order would drop every Mordu name and 300 of Rogue Drone.
    std::shuffle(dungeon_names.begin(), dungeon_names.end(), rng);
    dungeon_names.resize(kDungeons);
    for (int i = 0; i < kDungeons; ++i)
        facts.dungeons[i + 1] = {dungeon_names[i], kPirateFactions[i % 7],
                                 fmt::format("A pocket of pirates ({} of 10).", 1 + i % 10), {25, 26, 419 + i % 2}};

    std::vector<std::string> mission_names;
    for (const char* verb : kVerbs)
        for (const char* adjective : kAdjectives)
            for (const char* prize : kPrizes)
                for (const char* place : kPlaces)
                    mission_names.push_back(fmt::format("{} the {} {} at {}", verb, adjective, prize, place));
    std::shuffle(mission_names.begin(), mission_names.end(), rng);
    mission_names.resize(kMissions);
    // Index i stands for dungeon id i + 1. With fewer missions than dungeons the remainder never
    // wraps, and each mission gets a dungeon of its own.
    for (int i = 0; i < kMissions; ++i) facts.missions.push_back({mission_names[i], 1 + i % kDungeons});

    for (int i = 0; i < 60; ++i) {
        const int64_t id = 100 + i;
        facts.ores.push_back({id, fmt::format("Ore {}", i), fmt::format("Ore Group {}", i % 12), 0.1 + i % 5, 100,
                              {{34, 400 + i}, {35, 100}}});
    }
    facts.type_names[34] = "Tritanium";
    facts.type_names[35] = "Pyerite";
    facts.bids = {{34, 5}, {35, 10}};
    facts.averages = {{34, 5.5}, {35, 9}};
    facts.regions = {"Catch", "Delve", "Fountain", "Querious", "Providence"};

    const auto wave_rows = [&](int waves) {
        std::string out;
        for (int w = 0; w < waves; ++w) {
            out += fmt::format("{{{{NPCTableHead|Wave {}}}}}\n", w + 1);
            const int rows = 4 + static_cast<int>(rng() % 7);
            for (int r = 0; r < rows; ++r) {
                const std::string& a = npc_names[rng() % npc_names.size()];
                // About one name in eight gets an s and then no longer equals a type name; about
                // one row in twelve is replaced by a name from other_type_names. The draws are
                // made for every row, whatever they decide.
                std::string name = rng() % 8 == 0 ? a + "s" : a;
                if (rng() % 12 == 0) name = "Cargo Container";
                out += fmt::format("{{{{NPCTableRow|x|{}-{}|{}{}}}}}\n", 1 + r % 3, 2 + r % 3, name,
                                   r == rows - 1 ? "|trigger=Spawns the next wave" : "");
            }
        }
        return out;
    };
    const auto prose = [&](int paragraphs) {
        std::string out;
        for (int p = 0; p < paragraphs; ++p) out += kParagraph + kParagraph + "\n";
        return out;
    };
    // The title and text are copied into the two lists first, because the last line moves both
    // away. A repeated title would replace the page but still add another entry to each list.
    const auto add = [&](std::string title, std::string text, std::string_view category) {
        pages.members[std::string(category)].push_back(title);
        texts.push_back(text);
        pages.pages[std::move(title)] = {"2025-03-01", std::move(text)};
    };

    for (int i = 0; i < kSitePages; ++i) {
        // Every third dungeon name gets a page, up to index 3,597, which must stay below
        // kDungeons.
        const std::string& dungeon = dungeon_names[static_cast<size_t>(i) * 3];
        std::string title = i % 5 == 0 ? misspelled(dungeon) : dungeon;
        std::string text = fmt::format(
            "{{{{Infobox site\n| faction = {}\n| rating = {}/10\n| ship limit = Cruisers\n| location = Lowsec, Nullsec\n}}}}\n"
            "This site is found in lowsec and nullsec.\n",
            kPirates[i % 7], 1 + i % 10);
        text += prose(2 + i % 4);
        text += "== Pocket 1 ==\n" + prose(1) + wave_rows(2 + i % 3);
        // The volumes agree with the ore facts: Ore 3 takes 0.1 + 3 = 3.1 per unit, so 1,000 units
        // are 3,100, and Ore 7 takes 0.1 + 2 = 2.1, so 200 units are 420. The unit is spelled in
        // two ways, m3 and m³.
        if (i % 4 == 0)
            text += "== Ore ==\n{|\n! Ore type !! Units !! Volume\n|-\n| Ore 3 || 1,000 || 3,100 m3\n|-\n| Ore 7 || 200 || 420 m³\n|}\n";
        text += "== Loot ==\nThe overseer drops about 40m ISK.\n";
        add(std::move(title), std::move(text), kSiteCategories[static_cast<size_t>(i) % kSiteCategories.size()].category);
    }
    for (int i = 0; i < kMissionPages; ++i) {
        const std::string& mission = mission_names[static_cast<size_t>(i) * 2];
        // The level is added after the name is altered, so the suffix stays intact.
        std::string title = (i % 5 == 0 ? misspelled(mission) : mission) + fmt::format(" (Level {})", 1 + i % 5);
        std::string text = fmt::format(
            "{{{{Missiondetails\n| Faction = {}\n| Level = {}\n| ShipSizeLimit = Battleships\n"
            "| Objective = Destroy the [[{}]]\n}}}}\n",
            kPirates[i % 7], 1 + i % 5, mission);
        text += prose(1 + i % 3) + "== Enemies ==\n" + wave_rows(1 + i % 3);
        add(std::move(title), std::move(text),
            kMissionCategories[static_cast<size_t>(i) % kMissionCategories.size()].category);
    }
    for (int i = 0; i < kGuidePages; ++i) {
        std::string text = prose(3);
        for (int s = 0; s < 4; ++s) text += fmt::format("== Part {} ==\n", s + 1) + prose(2 + i % 3);
        text += "[[Category:Exploration]]\n";
        add(fmt::format("Guide {}", i), std::move(text), kGuidesCategory);
    }
    for (auto& [category, titles] : pages.members) std::sort(titles.begin(), titles.end());
    return out;
}

void must(Status s) {
    if (!s) {
        std::fprintf(stderr, "generated library: %s\n", s.error().text.c_str());
        std::abort();
    }
}

core::Stmt prepared(core::DbConn& db, std::string_view sql) {
    auto st = db.prepare(sql);
    if (!st) must(std::unexpected(st.error()));
    return std::move(*st);
}

std::string numbers_json(const DamageProfile& numbers) {
    boost::json::array out;
    for (double n : numbers) out.emplace_back(n);
    return json_text(out);
}

void write_facts(const LibraryFacts& facts) {
    auto db = core::open_universe_db(core::universe_db_path());
    if (!db) must(std::unexpected(db.error()));
    must(db->exec("BEGIN"));
    // The INSERTs name no columns, so the values have to follow each table's own column order.
    // Here the portion is ?4 and the volume ?5, the reverse of the order in which make_library
    // fills an ore.
    core::Stmt ore = prepared(*db, "INSERT INTO type_info VALUES (?1, ?2, 1, ?3, 25, 'Asteroid', NULL, ?4, ?5, 1)");
    core::Stmt yield = prepared(*db, "INSERT INTO reprocess VALUES (?1, ?2, ?3)");
    for (const OreFact& o : facts.ores) {
        ore.reset();
        ore.bind(1, o.id).bind(2, o.name).bind(3, o.group_name).bind(4, o.portion).bind(5, o.volume);
        must(ore.run());
        for (const TypeQuantity& m : o.materials) {
            yield.reset();
            yield.bind(1, o.id).bind(2, m.type_id).bind(3, m.quantity);
            must(yield.run());
        }
    }
    core::Stmt type = prepared(*db, "INSERT INTO lib_types VALUES (?1, ?2, ?3, ?4)");
    core::Stmt npc = prepared(*db, "INSERT INTO lib_npcs VALUES (?1, ?2, ?3, ?4)");
    for (const auto& [id, name] : facts.type_names) {
        auto n = facts.npcs.find(id);
        type.reset();
        // A type without an NPC entry counts as a mineral: 34 becomes Tritanium, Mineral,
        // Material, while 10,000 takes its group from the NPC and the category kNpcCategory.
        type.bind(1, id).bind(2, name).bind(3, n == facts.npcs.end() ? "Mineral" : n->second.group_name);
        type.bind(4, n == facts.npcs.end() ? "Material" : kNpcCategory);
        must(type.run());
        if (n == facts.npcs.end()) continue;
        std::string ewar;
        // Joined with commas and no space, as in "Stasis Webifier,Warp Scrambler"; an NPC without
        // any gets an empty text.
        for (const std::string& kind : n->second.ewar) ewar += (ewar.empty() ? "" : ",") + kind;
        npc.reset();
        npc.bind(1, id).bind(2, numbers_json(n->second.deals)).bind(3, numbers_json(n->second.takes)).bind(4, ewar);
        must(npc.run());
    }
    int64_t other_id = 900'000;
    for (const std::string& name : facts.other_type_names) {
        type.reset();
        type.bind(1, other_id++).bind(2, name).bind(3, "Other").bind(4, "Celestial");
        must(type.run());
    }
    core::Stmt dungeon = prepared(*db, "INSERT INTO lib_dungeons VALUES (?1, ?2, ?3, ?4, ?5)");
    for (const auto& [id, d] : facts.dungeons) {
        boost::json::array groups;
        for (int64_t g : d.ship_groups) groups.emplace_back(g);
        dungeon.reset();
        dungeon.bind(1, id).bind(2, d.name).bind(3, d.faction_id).bind(4, d.description).bind(5, json_text(groups));
        must(dungeon.run());
    }
    core::Stmt mission = prepared(*db, "INSERT INTO lib_missions VALUES (?1, ?2)");
    for (const MissionFact& m : facts.missions) {
        mission.reset();
        mission.bind(1, m.name).bind(2, m.dungeon_id);
        must(mission.run());
    }
    core::Stmt region = prepared(*db, "INSERT INTO regions VALUES (?1, ?2)");
    int64_t region_id = 10'000'000;
    for (const std::string& name : facts.regions) {
        region.reset();
        region.bind(1, region_id++).bind(2, name);
        must(region.run());
    }
    must(db->exec("COMMIT"));
}

void write_pages(const WikiPages& pages) {
    auto db = app::open_library_db();
    if (!db) must(std::unexpected(db.error()));
    must(db->exec("BEGIN"));
    core::Stmt page = prepared(*db, app::kPagePutSql);
    for (const auto& [title, p] : pages.pages) {
        page.reset();
        page.bind(1, title).bind(2, int64_t{1}).bind(3, p.edited).bind(4, p.text);
        must(page.run());
    }
    core::Stmt member = prepared(*db, app::kMemberPutSql);
    for (const auto& [category, titles] : pages.members)
        for (const std::string& title : titles) {
            member.reset();
            member.bind(1, category).bind(2, title);
            must(member.run());
        }
    must(db->exec("COMMIT"));
}

}  // namespace

const GeneratedLibrary& generated_library() {
    // Built by the first call, and just once even when several threads make it together. The
    // object is never deleted, so references to it stay valid while other statics are destroyed.
    static const GeneratedLibrary* library = new GeneratedLibrary(make_library());   // kept to the end of the run
    return *library;
}

void write_generated_library(const GeneratedLibrary& library) {
    // Two databases mean two commits: when the pages fail, the facts are already stored.
    write_facts(library.facts);
    write_pages(library.pages);
}

}  // namespace vantrel::test
