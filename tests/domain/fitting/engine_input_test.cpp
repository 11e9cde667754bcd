/*
 * Hand-built Docs go through fit_engine_input and rack_slot_count, and the results are compared
 * with values worked out by hand. Type data comes from a FittingDataBuilder, which takes
 * attributes, effects and types first and is then built into the data both functions read. The
 * faction test needs no type data at all, because incoming damage depends on the scene's word
 * alone. The rack test reuses one Doc and changes its hull between calls, so its steps depend on
 * the order they stand in.
 */
#include "domain/fitting/engine_input.hpp"

#include "domain/fitting/damage_profiles.hpp"
#include "tests/support/fitting_data_builder.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace vantrel::domain {
namespace {

using namespace vantrel::test;

constexpr int64_t kHull = 100;
constexpr int64_t kFighter = 410;       // squadrons of 9
constexpr int64_t kLoneFighter = 411;   // no squadron size

// Keeps the racks below short: without c the slot holds nullopt there, and without r it has no
// pairs.
Fitted module(int64_t t, uint8_t s, std::optional<int64_t> c = std::nullopt,
              std::vector<std::pair<int64_t, double>> r = {}) {
    return Fitted{t, s, c, std::move(r)};
}

TEST(EngineInput, TakesTheDocumentsModulesDronesAndFightersAsTheEngineCountsThem) {
    FittingDataBuilder b;
    // Attribute 2215 carries the squadron size, here 9. The next type leaves it out, and its
    // fighters are then counted as squadrons of one.
    b.type(kFighter, {.category = kFighterCategory, .attrs = {{2215, 9}}});
    b.type(kLoneFighter, {.category = kFighterCategory});
    auto data = b.build();

    Doc doc = new_fit_doc(kHull);
    doc.stance = 34317;
    doc.name = "not the engine's";
    // Empty slots sit before, between and after modules so that a slot's position differs from its
    // module's number: type 3 is at position 1 of rack 2 but becomes module 2.
    doc.racks[0] = {module(1, 2, 10, {{64, 1.5}}), std::nullopt, module(2, 7)};
    doc.racks[2] = {std::nullopt, module(3, 1, std::nullopt, {{20, 0.9}, {30, 4}})};
    doc.racks[4] = {module(4, 1)};
    doc.drones = {{500, 0, true}, {501, -3, true}, {502, 2, false}, {503, 5000, true}};
    // 25 fighters split into 9, 9 and 7; the 10 without a squadron size give ten entries of 1,
    // even though their flag is false; -1 gives none.
    doc.fighters = {{kFighter, 25, true}, {kLoneFighter, 10, false}, {kFighter, -1, true}};
    doc.cargo = {{600, 3, false}};
    doc.implants = {700, 701};
    doc.boosters = {{800, {2735}}};
    doc.scene.beacon = 30844;
    doc.scene.incoming = "guristas";
    const std::map<int64_t, int32_t> skills = {{3300, 5}, {3301, 2}};

    const EngineFit fit = fit_engine_input(doc, *data, skills);
    EXPECT_EQ(fit.ship, kHull);
    EXPECT_EQ(fit.stance, 34317);
    EXPECT_EQ(fit.beacon, 30844);
    EXPECT_EQ(fit.modules, (std::vector<EngineModule>{{1, 2, 10}, {2, 3}, {3, 1}, {4, 1}}))
        << "empty slots skipped, numbers dense, a stored 7 as overheated";
    // The first number is an index into fit.modules. Types 1 and 2 take 0 and 1, so both pairs of
    // type 3 carry 2.
    EXPECT_EQ(fit.rolled, (std::vector<RolledValue>{{0, 64, 1.5}, {2, 20, 0.9}, {2, 30, 4}}))
        << "each pair with the number its module gets";
    EXPECT_EQ(fit.implants, doc.implants);
    EXPECT_EQ(fit.boosters, (std::vector<EngineBooster>{{800, {2735}}}));
    EXPECT_EQ(fit.skills, skills);
    // Shares are fractions that sum to 1, while the faction table further down holds percentages
    // that sum to 100.
    EXPECT_EQ(fit.incoming, (std::array<double, 4>{0.015, 0.18, 0.79, 0.015}));
    EXPECT_TRUE(fit.fixed_modifiers.empty());

    // Counts 0 and -3 give none, 2 keeps its flag, 5000 is taken as 1000.
    std::vector<EngineDrone> drones(2, EngineDrone{502, false});
    drones.insert(drones.end(), 1000, EngineDrone{503, true});
    EXPECT_EQ(fit.drones, drones);

    std::vector<EngineSquadron> squadrons = {{kFighter, 9}, {kFighter, 9}, {kFighter, 7}};
    squadrons.insert(squadrons.end(), 10, EngineSquadron{kLoneFighter, 1});
    EXPECT_EQ(fit.fighters, squadrons);
}

// The word must match to the letter: a capital or a trailing space gives four zeros, the same as
// an empty word, and no error.
TEST(EngineInput, TakesTheIncomingDamageFromTheFactionWordExactly) {
    struct Case {
        std::string word;
        DamageProfile want;
    };
    const Case cases[] = {
        {"guristas", {0.015, 0.18, 0.79, 0.015}},
        {"angel", {0.08, 0.08, 0.22, 0.62}},
        {"minmatar", {0.095, 0.095, 0.31, 0.5}},
        {"Guristas", {0, 0, 0, 0}},
        {"guristas ", {0, 0, 0, 0}},
        {"", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(faction_profile_lookup(c.word), c.want) << '"' << c.word << '"';
        Doc doc = new_fit_doc(kHull);
        doc.scene.incoming = c.word;
        EXPECT_EQ(fit_engine_input(doc, FittingData{}, {}).incoming, c.want) << '"' << c.word << '"';
    }
    // This has to stop the test on failure, since the last check indexes entry 3.
    ASSERT_EQ(faction_damage_profiles().size(), 11u);
    for (const FactionDamageProfile& p : faction_damage_profiles())
        EXPECT_DOUBLE_EQ(p.percent[0] + p.percent[1] + p.percent[2] + p.percent[3], 100) << p.word;
    EXPECT_EQ(faction_damage_profiles()[3].name, "Sansha's Nation");
}

// Racks 0 to 4 take their counts from attributes 14, 13, 12, 1137 and 1367 in that order. The
// value is rounded to a whole number, and one too large for uint64_t stops at its maximum.
TEST(EngineInput, RackSlotCountsAreTheEnginesValuesOfTheHull) {
    constexpr int64_t kSubsystem = 200, kBadHull = 101, kHugeHull = 102;
    FittingDataBuilder b;
    b.attr(14).attr(13).attr(12).attr(1137).attr(1367).attr(1374);
    // Ties the subsystem's attribute 1374 to the hull's attribute 14, which feeds rack 0.
    b.effect(900, 0, {item_modifier("shipID", 14, 1374, 2)});
    b.type(kHull, {.category = kShipCategory, .attrs = {{14, 5.5}, {13, 2.49}, {12, 3}, {1137, 2.5}, {1367, 4}}});
    b.type(kBadHull, {.category = kShipCategory, .attrs = {{14, -2}, {13, std::nan("")}}});
    b.type(kHugeHull, {.category = kShipCategory, .attrs = {{14, 1e30}}});
    b.type(kSubsystem, {.category = kSubsystemCategory, .attrs = {{1374, 2}}, .effects = {900}});
    auto data = b.build();

    Doc doc = new_fit_doc(kHull);
    struct Case {
        int64_t hull;
        uint64_t rack;
        uint64_t want;
    };
    const Case cases[] = {
        {kHull, 0, 6},          // 5.5, half away from zero
        {kHull, 1, 2},
        {kHull, 2, 3},
        {kHull, 3, 3},          // 2.5
        {kHull, 4, 4},
        {kHull, 5, 0},          // no such rack
        {kHull, std::numeric_limits<uint64_t>::max(), 0},
        {kBadHull, 0, 0},       // negative
        {kBadHull, 1, 0},       // not a number
        {kBadHull, 2, 0},       // absent, no default
        {kHugeHull, 0, std::numeric_limits<uint64_t>::max()},
        {999, 0, 0},            // a hull the data doesn't know
    };
    for (const Case& c : cases) {
        doc.ship = c.hull;
        EXPECT_EQ(rack_slot_count(doc, data, c.rack), c.want) << "hull " << c.hull << ", rack " << c.rack;
    }

    // The loop leaves the unknown hull 999 in the document, so the hull must be set again before
    // the subsystem is fitted. 5.5 plus the subsystem's 2 is 7.5, which rounds to 8.
    doc.ship = kHull;
    doc.racks[4] = {std::nullopt, module(kSubsystem, 0)};
    EXPECT_EQ(rack_slot_count(doc, data, 0), 8u) << "a fitted subsystem's slots count, offline too: its effect is passive";
}

}  // namespace
}  // namespace vantrel::domain
