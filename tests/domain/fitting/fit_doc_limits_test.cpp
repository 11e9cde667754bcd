/*
 * Exercises the functions that bring a Doc within its size limits and those that look things up in
 * or around it. clamp_fit_doc changes the document in place, so the tests build the expected
 * document separately and compare the whole of it, which also shows that nothing else moved. The
 * lookups return pointers into the document or an error with a text for the user. Skill points and
 * the holder chain need no Doc and are checked on plain numbers and maps.
 */
#include "domain/fitting/fit_doc_limits.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantrel::domain {
namespace {

// A Slot is an optional Fitted: an empty slot is nullopt and still takes up a position in its
// rack.
const Slot kModule = Fitted{2873, 1, std::nullopt, {}};
const Slot kEmpty = std::nullopt;

// Takes a string piece rather than a char because "é" is two bytes in UTF-8.
std::string repeat(std::string_view piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// The cut to 100 has to come before the trimming. In the other order the rack of 120 would lose
// nothing at its end, then be cut to 100 slots with an empty one last; the expected result is 99.
TEST(FitDocLimits, RacksLoseSlotsPastOneHundredAndTheEmptyOnesAtTheirEnd) {
    Rack long_rack(120, kModule);
    long_rack[99] = kEmpty;   // the 100th slot: once the rest is cut, it trails
    Rack want_long(99, kModule);

    struct Case {
        std::string label;
        Rack rack;
        Rack want;
    };
    const Case cases[] = {
        {"trailing empties", {kModule, kEmpty, kModule, kEmpty, kEmpty}, {kModule, kEmpty, kModule}},
        {"empty slots only", {kEmpty, kEmpty}, {}},
        {"no slots", {}, {}},
        {"gap kept", {kEmpty, kModule}, {kEmpty, kModule}},
        {"120 slots, the 100th empty", long_rack, want_long},
        {"120 modules", Rack(120, kModule), Rack(100, kModule)},
    };
    for (const Case& c : cases) {
        // Each case runs in every rack, and comparing all racks shows that the others stay empty.
        for (size_t rack = 0; rack < kRackCount; ++rack) {
            Doc doc;
            doc.racks[rack] = c.rack;
            clamp_fit_doc(doc);
            Racks want;
            want[rack] = c.want;
            EXPECT_EQ(doc.racks, want) << c.label << ", rack " << rack;
        }
    }
}

TEST(FitDocLimits, ListsKeepTheirFirstHundredEntriesAndTheNameItsFirstHundredCharacters) {
    Doc doc;
    // The index serves as the type, so the entries that remain must be 0 to 99, which tells a cut
    // at the end from one at the front.
    for (int64_t i = 0; i < 150; ++i) {
        doc.drones.push_back(Stack{i, 1, true});
        doc.fighters.push_back(Stack{i, 9, true});
        doc.cargo.push_back(Stack{i, 2, false});
        doc.implants.push_back(i);
        doc.boosters.push_back(Drug{i, {}});
    }
    doc.name = repeat("é", 75) + repeat("a", 75);   // 150 characters, 225 bytes
    Doc want = doc;
    want.drones.resize(100);
    want.fighters.resize(100);
    want.cargo.resize(100);
    want.implants.resize(100);
    want.boosters.resize(100);
    // 75 + 25 makes 100 characters in 175 bytes. A limit counted in bytes would have kept only 50
    // of the "é".
    want.name = repeat("é", 75) + repeat("a", 25);
    clamp_fit_doc(doc);
    EXPECT_EQ(doc, want);

    Doc within;
    within.name = repeat("é", 100);   // 200 bytes but 100 characters: left whole
    within.cargo.assign(100, Stack{34, 1, false});
    Doc unchanged = within;
    clamp_fit_doc(within);
    EXPECT_EQ(within, unchanged);
}

// Counts above 20 are lowered to 20, while a count of 0 removes the entry. Kinds match exactly, so
// "Web" and "neut" go although "web" and "neut_m" are known.
TEST(FitDocLimits, EffectsOnTheFitKeepTheTenKnownKindsWithCountsOneToTwenty) {
    struct Case {
        OnYou on_you;
        OnYou want;
    };
    const Case cases[] = {
        {{{"web", 25}, {"td", 0}, {"x", 5}}, {{"web", 20}}},
        {{{"web", 3}, {"x", 5}}, {{"web", 3}}},
        {{{"web", 30}}, {{"web", 20}}},
        {{{"Web", 1}, {"neut", 2}, {"", 1}}, {}},
        {{{"td", 1}, {"gd", 2}, {"web", 255}, {"cap", 20}, {"damp", 19}, {"rep_s", 5}, {"rep_a", 6}, {"neut_m", 7},
          {"neut_h", 8}, {"painter", 9}},
         {{"td", 1}, {"gd", 2}, {"web", 20}, {"cap", 20}, {"damp", 19}, {"rep_s", 5}, {"rep_a", 6}, {"neut_m", 7},
          {"neut_h", 8}, {"painter", 9}}},
    };
    for (const Case& c : cases) {
        OnYou on_you = c.on_you;
        retain_on_you_counts(on_you);
        EXPECT_EQ(on_you, c.want);
        // The same input through clamp_fit_doc must give the same result, which shows that the
        // clamp applies this rule too.
        Doc doc;
        doc.scene.on_you = c.on_you;
        clamp_fit_doc(doc);
        EXPECT_EQ(doc.scene.on_you, c.want);
    }
}

TEST(FitDocLookups, ASlotMustExistAndHoldAModule) {
    Doc doc;
    doc.racks[1] = {kEmpty, kModule};
    doc.racks[4] = {kModule};
    struct Case {
        uint64_t rack, pos;
        bool found;
    };
    // One message covers a slot that exists but is empty, a position past the rack's end and a
    // rack that doesn't exist, up to the largest uint64_t.
    const Case cases[] = {
        {1, 1, true}, {4, 0, true},  {1, 0, false}, {1, 2, false}, {0, 0, false},
        {5, 0, false}, {UINT64_MAX, 1, false}, {1, UINT64_MAX, false},
    };
    for (const Case& c : cases) {
        auto got = fit_slot_at(std::as_const(doc), c.rack, c.pos);
        if (c.found) {
            ASSERT_TRUE(got) << c.rack << "/" << c.pos;
            // Compares addresses: the result points at the module inside the document, not at a
            // copy.
            EXPECT_EQ(*got, &*doc.racks[c.rack][c.pos]);
        } else {
            ASSERT_FALSE(got) << c.rack << "/" << c.pos;
            EXPECT_EQ(got.error().text, "That slot is empty.");
        }
    }
    // On a document that isn't const the pointer can be written through, and the change shows in
    // the rack.
    auto slot = fit_slot_at(doc, 1, 1);
    ASSERT_TRUE(slot);
    (*slot)->s = 2;
    EXPECT_EQ(doc.racks[1][1]->s, 2);
}

TEST(FitDocLookups, OnlyTheCountedListsAreFoundByName) {
    Doc doc;
    EXPECT_EQ(fit_list_by_name(doc, "cargo"), &doc.cargo);
    EXPECT_EQ(fit_list_by_name(doc, "drones"), &doc.drones);
    EXPECT_EQ(fit_list_by_name(doc, "fighters"), &doc.fighters);
    // Implants and boosters are lists of the document too, but they don't hold Stack entries with
    // a count.
    for (std::string_view name : {"implants", "boosters", "Cargo", "racks", ""}) {
        auto got = fit_list_by_name(doc, name);
        ASSERT_FALSE(got) << name;
        EXPECT_EQ(got.error().text, "That's gone already.") << name;
    }
}

// The points for rank 1 are whole numbers that are then multiplied by the rank: level 2 is 1415,
// so rank 2 needs 2830, and level 4 is 45255, so rank 3 needs 135765. Level 7 is taken as 5 and
// level -2 as 0.
TEST(FitDocLookups, SkillPointsOfALevelScaleWithRankAndStayWithinLevelsZeroToFive) {
    struct Case {
        double rank;
        int64_t level;
        double want;
    };
    const Case cases[] = {
        {3, 4, 135765}, {3, 7, 768000}, {1, 0, 0},  {1, -2, 0},
        {1, 1, 250},    {2, 2, 2830},   {8, 3, 64000}, {1, 5, 256000}, {0.5, 5, 128000},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(skill_points_for_level(c.rank, c.level), c.want) << c.rank << "/" << c.level;
}

TEST(FitDocLookups, TheOutermostHolderIsTheFirstIdThatIsNoOwnedItem) {
    // item 1 in container 2 in ship 3 in station 60003760
    const std::unordered_map<int64_t, int64_t> nested = {{1, 2}, {2, 3}, {3, 60003760}};
    EXPECT_EQ(parent_chain_root(nested, 1), 60003760);
    EXPECT_EQ(parent_chain_root(nested, 3), 60003760);
    // An id that isn't a key has no holder and is its own root.
    EXPECT_EQ(parent_chain_root(nested, 60003760), 60003760);
    EXPECT_EQ(parent_chain_root({}, 7), 7);

    // The walk takes at most ten steps: from 1 it stops at 11 with the chain unfinished, while
    // from 6 ten steps just reach the end at 16.
    std::unordered_map<int64_t, int64_t> chain;   // 1 -> 2 -> ... -> 16
    for (int64_t id = 1; id <= 15; ++id) chain[id] = id + 1;
    EXPECT_EQ(parent_chain_root(chain, 1), 11);
    EXPECT_EQ(parent_chain_root(chain, 6), 16);

    // The step limit is also what ends a loop. Ten steps between 1 and 2 are an even number and
    // finish back at 1.
    const std::unordered_map<int64_t, int64_t> loop = {{1, 2}, {2, 1}, {5, 5}};
    EXPECT_EQ(parent_chain_root(loop, 1), 1);
    EXPECT_EQ(parent_chain_root(loop, 5), 5);
}

}  // namespace
}  // namespace vantrel::domain
