/*
 * Runs wiki wave rows through build_enemy_list and checks the cleaned lines together with the
 * totals drawn from them: damage shares, weakness, ewar and faction. Each test registers NPCs in a
 * Foes object, which then builds the name index and calls the function under test. A row's count
 * is the weight of its NPCs, shared out when the row names several. Damage profiles are in the
 * order EM, thermal, kinetic, explosive throughout.
 */
#include "domain/library/foes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::domain::library {
namespace {

// CCP's NPCs and other named types for one test, indexed as the check context
// indexes them.
class Foes {
public:
    // Registers one NPC and returns the object so that calls can be chained. The default hit
    // points are equal for all four damage types, so they favour none.
    Foes& npc(std::string name, std::string group, DamageProfile deals, DamageProfile takes = {1, 1, 1, 1},
              std::vector<std::string> ewar = {}) {
        // The id is filed under the simplified name first, because the next statement but one
        // moves the name away.
        const int64_t id = next_id_++;
        npc_names_[simplify_name(name)].push_back(id);
        npcs_[id] = {std::move(name), std::move(group), deals, takes, std::move(ewar)};
        return *this;
    }
    Foes& other(std::string name) {
        // std::move is just a cast here; the string is emptied inside the assignment, after the
        // key has been computed from it.
        other_names_[simplify_name(name)] = std::move(name);
        return *this;
    }
    // The index is built afresh from what is registered at the time of the call, so npc() and
    // other() must come first. One object can serve many lists, as the loops below rely on.
    EnemyList list(const std::vector<Wave>& waves) {
        NameIndex index = build_name_index(npc_names_, other_names_);
        return build_enemy_list(waves, index, npcs_);
    }

private:
    int64_t next_id_ = 100;
    // Holds a list of ids per key, so two NPCs whose names simplify to the same text are both
    // kept.
    NameMap<std::vector<int64_t>> npc_names_;
    NameMap<std::string> other_names_;
    NpcsById npcs_;
};

// The usual hit points 1000, 1100, 1120 and 1200 are chosen around the 12 % weakness limit: 1120
// is just inside it and 1200 outside. The sentry and the two drones are the odd ones, for the
// tests on targets and threats.
Foes pirates() {
    Foes f;
    f.npc("Gistii Hijacker", "Asteroid Angel Cartel Frigate", {0, 0, 60, 0}, {1000, 1100, 1120, 1200}, {"Web"})
        .npc("Gistii Outlaw", "Asteroid Angel Cartel Frigate", {0, 35, 0, 0}, {1000, 1100, 1120, 1200}, {"Scram", "Web"})
        .npc("Pithi Despoiler", "Asteroid Guristas Frigate", {5, 0, 0, 0}, {1000, 1100, 1120, 1200})
        .npc("Coreli Guardian", "Asteroid Serpentis Frigate", {0, 0, 10, 0})
        .npc("Angel Cartel Battleship", "Angel", {1, 0, 0, 0})
        .npc("Angel Cartel Cruiser", "Angel", {1, 0, 0, 0})
        .npc("Angel Sentry Gun", "Sentry Gun", {0, 0, 0, 500}, {5000, 5000, 5000, 100}, {"Neut"})
        .npc("Hauler Drone", "Rogue Drone Hauler", {0, 0, 0, 0}, {5, 5, 5, 5})
        .npc("Jammer Drone", "Rogue Drone Jammer", {0, 0, 0, 0}, {5, 5, 5, 5}, {"Jam"})
        .other("Stasis Tower");
    return f;
}

std::vector<Wave> one_wave(std::vector<WaveRow> rows, std::string title = "") { return {{std::move(title), std::move(rows)}}; }

TEST(EnemyList, ALineTakesCcpsNamesDamageWeaknessAndEwar) {
    const EnemyList list = pirates().list({
        {"Stuctures", {{"2", "Gistii Hijacker / Outlaw", "Kill all"}, {"", "Stasis Tower", ""}}},
        {"", {{"1", "Angel Cartel Battleship / Angel Cartel Cruiser", ""}}},
        {"Empty", {{"1", "???", ""}}},
    });
    // The short "Outlaw" is matched to "Gistii Outlaw", whose Scram joins the Web that both ships
    // carry, listed once.
    const std::vector<EnemyWave> waves = {
        {"Structures",
         {{"2", "Gistii Hijacker / Outlaw", {"Scram", "Web"}, "Kill all", true},
          {"", "Stasis Tower", {}, "", false}}},   // an other name: known, but no threat
        {"Enemies", {{"1", "Angel Cartel Battleship / Cruiser", {}, "", true}}},
    };
    EXPECT_EQ(list.waves, waves);
    // 60 kinetic and 35 thermal from the Gistii and 1 EM from the Angel pair:
    // 62.5 % rounds up, and the EM share is under a tenth.
    EXPECT_EQ(list.deals, (std::vector<DamageShare>{{"Kinetic", 63}, {"Thermal", 36}}));
    // The lowest figure is 1000, so the limit is 1120: explosive at 1200 is left out.
    EXPECT_EQ(list.weak_to, (std::vector<std::string>{"EM", "Thermal", "Kinetic"}));
    EXPECT_EQ(list.ewar, (std::vector<std::string>{"Scram", "Web"}));
    EXPECT_EQ(list.faction, "Angel Cartel");
    EXPECT_EQ(list.factions_seen, (std::set<std::string>{"Angel Cartel"}));
    EXPECT_EQ(list.left_out, 0);
}

TEST(EnemyList, TheLabelWritesSharedLeadingWordsOnce) {
    Foes f;
    for (const char* name : {"Gistii Hijacker", "Gistii Outlaw", "Gistii Hijacker Elite", "Angel Cartel Battleship",
                             "Angel Cartel Cruiser", "Blood Raider Cruiser"})
        f.npc(name, "Frigate", {1, 0, 0, 0});
    struct Case {
        const char* wiki;
        const char* want;
    };
    // Words that both names start with are dropped from the second one, but not its last remaining
    // word. "Gistii Hijacker" after "Gistii Hijacker Elite" shares two words yet keeps "Hijacker".
    // A name given twice is written once, and the spelling comes from the registered NPC, not from
    // the wiki.
    const Case cases[] = {
        {"Gistii Hijacker / Gistii Outlaw", "Gistii Hijacker / Outlaw"},
        {"Gistii Hijacker / Outlaw", "Gistii Hijacker / Outlaw"},
        // Every name keeps a word of its own.
        {"Gistii Hijacker / Gistii Hijacker Elite", "Gistii Hijacker / Hijacker Elite"},
        {"Gistii Hijacker Elite / Gistii Hijacker", "Gistii Hijacker Elite / Hijacker"},
        {"Angel Cartel Battleship / Angel Cartel Cruiser", "Angel Cartel Battleship / Cruiser"},
        {"Angel Cartel Battleship / Blood Raider Cruiser", "Angel Cartel Battleship / Blood Raider Cruiser"},
        {"Gistii Hijacker / Gistii Hijacker", "Gistii Hijacker"},
        {"gistii hijacker", "Gistii Hijacker"},
    };
    for (const Case& c : cases) {
        const EnemyList list = f.list(one_wave({{"1", c.wiki, ""}}));
        // Stops the test here if the list was dropped, since waves[0] below would read past the
        // end of an empty vector.
        ASSERT_EQ(list.waves.size(), 1u) << c.wiki;
        EXPECT_EQ(list.waves[0].lines[0].name, c.want) << c.wiki;
    }
}

TEST(EnemyList, UnknownLinesDropTheListOnlyAboveAQuarter) {
    struct Case {
        const char* what;
        std::vector<WaveRow> rows;
        size_t waves;
        int64_t left_out;
    };
    const WaveRow known{"1", "Gistii Hijacker", ""}, unknown{"1", "Mystery Beast", ""};
    // Builds k known rows, then u unknown ones, then any extra rows, so that the share of unknown
    // rows can be read off the call.
    const auto rows = [&](int k, int u, std::vector<WaveRow> extra = {}) {
        std::vector<WaveRow> out(static_cast<size_t>(k), known);
        out.insert(out.end(), static_cast<size_t>(u), unknown);
        out.insert(out.end(), extra.begin(), extra.end());
        return out;
    };
    // 2 of 8 is 25 % and passes, 3 of 8 is 37.5 % and does not. The container adds to left_out but
    // not to the share: 1 of 4 stays at 25 %, where counting it would give 2 of 5, or 40 %, and
    // lose the list.
    const Case cases[] = {
        {"two unknown of eight: exactly a quarter", rows(6, 2), 1, 2},
        {"three unknown of eight", rows(5, 3), 0, 3},
        {"a container is left out but not counted", rows(3, 1, {{"1", "Cargo Container", ""}}), 1, 2},
        {"blank and question-mark names are ignored", rows(3, 1, {{"1", "???", ""}, {"1", " ", ""}, {"1", "", ""}}),
         1, 1},
        {"only unknown structures", {{"1", "Cargo Container", ""}, {"1", "Acceleration Gate", ""}}, 0, 2},
    };
    for (const Case& c : cases) {
        const EnemyList list = pirates().list(one_wave(c.rows));
        EXPECT_EQ(list.waves.size(), c.waves) << c.what;
        EXPECT_EQ(list.left_out, c.left_out) << c.what;
        // A dropped list must be empty in all its other fields too, so no damage, weakness or
        // faction from the known rows is left behind.
        if (c.waves == 0) {
            EXPECT_EQ(list, EnemyList{.left_out = c.left_out}) << c.what;
        }
    }
}

TEST(EnemyList, CountsWeighTheDamageAndTheFaction) {
    // An EM ship against a kinetic one: the EM share shows the weight of each row.
    Foes f;
    f.npc("Ember Ship", "Blood Raider Frigate", {100, 0, 0, 0}).npc("Kinetic Ship", "Serpentis Frigate", {0, 0, 100, 0});
    struct Case {
        const char* what;
        std::vector<WaveRow> rows;
        std::vector<DamageShare> want;
    };
    // In the first case EM has 1.25 + 1 = 2.25 of 3.5, which is 64 %. "1,000" is read as the two
    // numbers 1 and 0, weight 0.5, hence 0.5 of 1.5 or 33 %. Text without an ASCII digit weighs 1.
    // Each share is rounded by itself, so 87.5 and 12.5 become 88 and 13 and add up to 101.
    const Case cases[] = {
        // "2-3" is 2.5, split between the two groups: 1.25 each, then 1 more EM.
        {"a range over two groups", {{"2-3", "Ember Ship / Kinetic Ship", ""}, {"1", "Ember Ship", ""}},
         {{"EM", 64}, {"Kinetic", 36}}},
        {"\"1,000\" is the mean of 1 and 0", {{"1,000", "Ember Ship", ""}, {"1", "Kinetic Ship", ""}},
         {{"Kinetic", 67}, {"EM", 33}}},
        {"\"x2\" is 2 and \"two\" is 1", {{"x2", "Ember Ship", ""}, {"two", "Kinetic Ship", ""}},
         {{"EM", 67}, {"Kinetic", 33}}},
        {"ties keep the damage order", {{"1", "Kinetic Ship", ""}, {"1", "Ember Ship", ""}},
         {{"EM", 50}, {"Kinetic", 50}}},
        {"halves round away from zero", {{"1", "Ember Ship", ""}, {"7", "Kinetic Ship", ""}},
         {{"Kinetic", 88}, {"EM", 13}}},
        {"Arabic-Indic digits are no number", {{"٣", "Ember Ship", ""}, {"1", "Kinetic Ship", ""}},
         {{"EM", 50}, {"Kinetic", 50}}},
    };
    for (const Case& c : cases) EXPECT_EQ(f.list(one_wave(c.rows)).deals, c.want) << c.what;
}

TEST(EnemyList, WeaknessIsWithinTwelvePercentOfTheLowest) {
    struct Case {
        DamageProfile takes;
        std::vector<std::string> want;
    };
    // Types within the limit are listed from the lowest hit points up, ties in damage order. With
    // 1000 as the lowest, 1110 is still inside, so all four qualify and become the single word
    // "Any". All zeros mean nothing is known and give an empty list.
    const Case cases[] = {
        {{1000, 1100, 1120, 1200}, {"EM", "Thermal", "Kinetic"}},
        {{1120, 1000, 1200, 1100}, {"Thermal", "Explosive", "EM"}},
        {{1000, 1050, 1100, 1110}, {"Any"}},
        {{1000, 1000, 5000, 5000}, {"EM", "Thermal"}},
        {{0, 0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        Foes f;
        // The ship has to deal some damage, because a row that deals none adds nothing to the
        // weakness.
        f.npc("Target Ship", "Frigate", {1, 0, 0, 0}, c.takes);
        EXPECT_EQ(f.list(one_wave({{"1", "Target Ship", ""}})).weak_to, c.want) << testing::PrintToString(c.takes);
    }
}

TEST(EnemyList, TheFactionNeedsSixtyPercent) {
    Foes f;
    f.npc("Pithi Despoiler", "Asteroid Guristas Frigate", {1, 0, 0, 0})
        .npc("Coreli Guardian", "Asteroid Serpentis Frigate", {1, 0, 0, 0})
        .npc("Plain Hull", "Frigate", {1, 0, 0, 0});
    struct Case {
        std::vector<WaveRow> rows;
        std::string faction;
        std::set<std::string> seen;
    };
    // The share is taken among ships whose group names a faction. Nine Plain Hulls therefore do
    // not dilute the one Serpentis ship, which has 100 %. 5 of 9 is 55.6 % and names no faction,
    // yet factions_seen still lists both.
    const Case cases[] = {
        // 3 of 5 is exactly 60 %.
        {{{"3", "Pithi Despoiler", ""}, {"2", "Coreli Guardian", ""}}, "Guristas", {"Guristas", "Serpentis"}},
        {{{"5", "Pithi Despoiler", ""}, {"4", "Coreli Guardian", ""}}, "", {"Guristas", "Serpentis"}},
        {{{"3", "Pithi Despoiler", ""}, {"1", "Coreli Guardian", ""}}, "Guristas", {"Guristas", "Serpentis"}},
        {{{"1", "Coreli Guardian", ""}, {"9", "Plain Hull", ""}}, "Serpentis", {"Serpentis"}},
        {{{"2", "Coreli Guardian", ""}, {"2", "Pithi Despoiler", ""}}, "", {"Guristas", "Serpentis"}},
        {{{"2", "Plain Hull", ""}}, "", {}},
    };
    for (const Case& c : cases) {
        const EnemyList list = f.list(one_wave(c.rows));
        EXPECT_EQ(list.faction, c.faction) << testing::PrintToString(c.seen);
        EXPECT_EQ(list.factions_seen, c.seen) << c.faction;
    }
}

TEST(EnemyList, SentriesShootButAreNoTarget) {
    const EnemyList list = pirates().list(one_wave({{"1", "Angel Sentry Gun", ""}, {"1", "Pithi Despoiler", ""}}));
    ASSERT_EQ(list.waves.size(), 1u);
    EXPECT_TRUE(list.waves[0].lines[0].threat);
    // The Despoiler's 5 EM is about 1 %, below the tenth a type needs to be listed. The remaining
    // share stays at 99 and is not scaled up to 100.
    EXPECT_EQ(list.deals, (std::vector<DamageShare>{{"Explosive", 99}}));   // 500 of 505
    // Only the Despoiler's hit points count: the sentry's would make it weak to explosive.
    EXPECT_EQ(list.weak_to, (std::vector<std::string>{"EM", "Thermal", "Kinetic"}));
    EXPECT_EQ(list.ewar, std::vector<std::string>{"Neut"});
}

TEST(EnemyList, EwarAloneMakesAThreat) {
    const EnemyList list = pirates().list(one_wave({{"1", "Hauler Drone", ""}, {"1", "Jammer Drone", ""}}));
    ASSERT_EQ(list.waves.size(), 1u);
    // The Hauler neither deals damage nor has ewar, so it is known but no threat.
    EXPECT_FALSE(list.waves[0].lines[0].threat);
    EXPECT_TRUE(list.waves[0].lines[1].threat);
    EXPECT_TRUE(list.deals.empty());
    EXPECT_TRUE(list.weak_to.empty());   // no row dealt damage, so nothing had targets
    // The faction comes from the groups and does not depend on damage, as both drones deal none.
    EXPECT_EQ(list.faction, "Rogue Drones");
}

}  // namespace
}  // namespace vantrel::domain::library
