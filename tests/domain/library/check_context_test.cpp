/*
 * Checks the indexes that a CheckContext holds over the facts and pages, and the record of
 * left-out titles kept beside them. The facts and pages of a LibraryCheck are filled first and
 * context() is called afterwards, since the indexes are derived from them. Several indexes hold
 * pointers into the facts, which therefore must stay in place while the context is used. The last
 * test fills the maps in two orders and expects the same lists.
 */
#include "domain/library/check_context.hpp"

#include "domain/library/foes.hpp"
#include "domain/library/systems_list.hpp"
#include "base/json_text.hpp"
#include "tests/support/library_check.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vantrel::domain::library {
namespace {

// Keeps the order of the list, which is what the tests compare.
std::vector<std::string> names_of(const DungeonList& list) {
    std::vector<std::string> out;
    for (const DungeonFact* d : list) out.push_back(d->name);
    return out;
}

TEST(CheckContext, BuildsItsIndexesFromTheFactsAndPages) {
    test::LibraryCheck check;
    LibraryFacts& f = check.facts;
    // The ids go in as 30, 10, 20, while the index is expected to hold 10 before 30. Both
    // spellings share a key because the hyphen reads as a space.
    f.npcs[30] = {"Gistii-Hijacker", "Angel", {}, {}, {}};
    f.npcs[10] = {"Gistii Hijacker", "Angel", {}, {}, {}};
    f.npcs[20] = {"???", "Angel", {}, {}, {}};   // no name text: under no key
    f.other_type_names = {"Stasis Tower", "", "STASIS TOWER"};
    f.dungeons[5] = {"Angel-Hub", 0, "", {}};
    f.dungeons[3] = {"Angel Hub", 0, "", {}};
    f.dungeons[4] = {"***", 0, "", {}};          // empty name key
    // The first two names differ only in case and share a key, where the later one wins. The third
    // shows that lowercasing reaches letters outside ASCII: É becomes é.
    f.ores = {{1, "Veldspar", "Veldspar", 0.1, 100, {}},
              {2, "VELDSPAR", "Veldspar", 0.1, 100, {}},
              {3, "Écru Ore", "Écru", 0.1, 100, {}}};
    check.pages.pages["Template:Npcwh"] = {"2024-01-01", "{{#switch:{{{1}}}\n|Gistii Hijacker|GH= <tr>\n}}"};
    const CheckContext& ctx = check.context();

    EXPECT_EQ(ctx.name_index.npc_names.size(), 1u);
    EXPECT_EQ(ctx.name_index.npc_names.at("gistii hijacker"), (std::vector<int64_t>{10, 30}));
    EXPECT_EQ(ctx.name_index.other_names.size(), 1u);
    EXPECT_EQ(ctx.name_index.other_names.at("stasis tower"), "STASIS TOWER");   // the later name wins

    EXPECT_EQ(ctx.dungeons_by_key.size(), 1u);
    // Dungeon keys drop spaces and punctuation altogether, giving angelhub, where NPC keys keep a
    // space between words.
    ASSERT_TRUE(ctx.dungeons_by_key.contains("angelhub"));
    EXPECT_EQ(names_of(ctx.dungeons_by_key.at("angelhub")), (std::vector<std::string>{"Angel Hub", "Angel-Hub"}));
    // Compares addresses, so the index must refer to the fact itself and not to a copy.
    EXPECT_EQ(ctx.dungeons_by_key.at("angelhub").front(), &f.dungeons.at(3));

    // Both the short code and the full name lead to the NPC's name, and both keys are in lower
    // case.
    EXPECT_EQ(ctx.npc_codes, (WikiFields{{"gh", "Gistii Hijacker"}, {"gistii hijacker", "Gistii Hijacker"}}));
    EXPECT_EQ(ctx.resource_types.size(), 2u);
    EXPECT_EQ(ctx.resource_types.at("veldspar"), &f.ores[1]);
    EXPECT_EQ(ctx.resource_types.at("écru ore"), &f.ores[2]);
    EXPECT_TRUE(ctx.ore_aliases.empty());
    EXPECT_TRUE(ctx.old_ore_names.empty());
    EXPECT_EQ(ctx.today, "2025-06-01");
    EXPECT_FALSE(ctx.statics_table.rows.empty());
    EXPECT_TRUE(ctx.left_out.empty());
}

TEST(CheckContext, NoCodeTableWithoutTheTemplatePage) {
    test::LibraryCheck check;
    check.pages.pages["Template:npcwh"] = {"", "{{#switch:{{{1}}}\n|gh= <tr>\n}}"};   // titles are exact
    EXPECT_TRUE(check.context().npc_codes.empty());
}

TEST(CheckContext, LeftOutKeepsReasonsInByteOrderAndTextsAsRecorded) {
    test::LibraryCheck check;
    CheckContext& ctx = check.context();
    // The title is handed over from a string that changes before the check, so the record has to
    // own its text.
    std::string owned = "Title A";
    leave_out(ctx, "b reason", owned);
    leave_out(ctx, "B reason", "Title B");
    leave_out(ctx, "b reason", std::string_view("Title C"));
    leave_out(ctx, "a reason", "Title A");
    leave_out(ctx, "b reason", "Title A");
    owned = "changed";
    // Capital B sorts before small a in byte order. Titles stay in the order of the calls and are
    // not merged: Title A is listed twice under one reason.
    EXPECT_EQ(ctx.left_out, (LeftOut{{"B reason", {"Title B"}},
                                     {"a reason", {"Title A"}},
                                     {"b reason", {"Title A", "Title C", "Title A"}}}));
}

// Facts whose hash maps hold NPCs, dungeons and systems that share names and
// keys, filled in the given order.
void fill(LibraryFacts& f, bool reversed) {
    // NPCs 10 and 11 share a name key but belong to different factions, so taking whichever the
    // map yields first would change the faction.
    std::vector<std::pair<int64_t, NpcFact>> npcs = {
        {10, {"Gistii Hijacker", "Angel Cartel Frigate", {100, 0, 0, 0}, {1000, 1000, 1000, 1200}, {"Web"}}},
        {11, {"Gistii-Hijacker", "Serpentis Frigate", {0, 0, 100, 0}, {1200, 1000, 1000, 1000}, {"Scram"}}},
        {12, {"Gistii Outlaw", "Angel Cartel Frigate", {0, 50, 0, 0}, {900, 900, 900, 900}, {}}},
    };
    std::vector<std::pair<int64_t, DungeonFact>> dungeons = {
        {7, {"Angel Hub", 500011, "", {26}}}, {8, {"Angel-Hub", 500020, "", {27}}}, {9, {"Other", 0, "", {}}}};
    std::vector<std::pair<int64_t, SystemFact>> systems = {
        {31000001, {"J1", 3, false}}, {31000002, {"J2", 3, true}}, {31000003, {"J3", 3, false}}};
    if (reversed) {
        std::reverse(npcs.begin(), npcs.end());
        std::reverse(dungeons.begin(), dungeons.end());
        std::reverse(systems.begin(), systems.end());
    }
    // The ids are unique, so emplace() drops nothing and both orders produce the same content.
    for (auto& [id, n] : npcs) f.npcs.emplace(id, n);
    for (auto& [id, d] : dungeons) f.dungeons.emplace(id, d);
    for (auto& [id, s] : systems) f.systems.emplace(id, s);
}

TEST(CheckContext, ListsDoNotDependOnTheOrderTheHashMapsWereFilled) {
    test::LibraryCheck forward, backward;
    fill(forward.facts, false);
    fill(backward.facts, true);
    const std::vector<Wave> waves = {{"", {{"2", "Gistii Hijacker / Outlaw", ""}, {"1", "Gistii Hijacker", ""}}}};
    wormhole::WormholeStaticsTable table;
    // The rows go in as J3, J1, J2, the last digit of each id. The expected list starts with J1
    // and J3 and ends with J2, the one whose system fact is flagged true.
    for (int64_t id : {31000003, 31000001, 31000002}) table.rows.push_back({id, "J" + std::to_string(id % 10), 3, "", {}});

    std::vector<std::string> outcomes;
    for (test::LibraryCheck* check : {&forward, &backward}) {
        CheckContext& ctx = check->context();
        const EnemyList list = build_enemy_list(waves, ctx.name_index, ctx.facts.npcs);
        const std::string systems = json_text(wormhole_systems_list(ctx, table, {}));
        std::string dungeons;
        for (const DungeonFact* d : ctx.dungeons_by_key.at("angelhub")) dungeons += d->name + ";";
        outcomes.push_back(list.waves.front().lines.front().name + "|" + list.faction + "|" + dungeons + "|" +
                           systems);
    }
    // Agreement alone would also hold if both were wrong in the same way, so the next check pins
    // the text itself.
    EXPECT_EQ(outcomes[0], outcomes[1]);
    // The first id under a name gives the line's label and the group's faction.
    EXPECT_EQ(outcomes[0], "Gistii Hijacker / Outlaw|Angel Cartel|Angel Hub;Angel-Hub;|"
                           R"([["J1","C3","",[],0,"",1],["J3","C3","",[],0,"",1],["J2","C3","",[],1,"",1]])");
}

}  // namespace
}  // namespace vantrel::domain::library
