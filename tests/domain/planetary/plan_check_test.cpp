/*
 * Checks how colonies as read are compared with a plan. Each reading is first paired with a plan
 * row on its planet, then a reference is chosen from the candidates or that row, and the
 * differences become findings in a fixed order. A colony without findings yields no record, so an
 * empty result is the normal good outcome. Plan rows that no reading took come afterwards as free
 * slots, as far as the pilot has room. Small builders with defaults keep each case down to the
 * values that matter to it.
 */
#include "domain/planetary/plan_check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

constexpr int64_t kAnn = 1, kBob = 2;
constexpr int64_t kPlanet = 40001, kOther = 40002;
constexpr int64_t kWater = 3645, kBacteria = 2393, kCoolant = 9832, kOxygen = 3683;
constexpr int64_t kAqueous = 2268, kMicro = 2073, kNoble = 2310;   // raw resources
constexpr int64_t kWaterRecipe = 121, kBacteriaRecipe = 131, kCoolantRecipe = 66;

// Decides which recipe inputs count as extraction needs. Water and bacteria are left out, so a
// factory using them asks for no extractor.
const TypeIdSet kRaw{kAqueous, kMicro, kNoble};

// Two steps deep: one raw resource each for water and bacteria, and coolant made from those two. A
// coolant factory alone therefore needs nothing from the ground.
SchematicsById recipes() {
    SchematicsById out;
    out[kWaterRecipe] = PiSchematic{.id = kWaterRecipe, .inputs = {{kAqueous, 3000}}, .output_id = kWater};
    out[kBacteriaRecipe] = PiSchematic{.id = kBacteriaRecipe, .inputs = {{kMicro, 3000}}, .output_id = kBacteria};
    out[kCoolantRecipe] = PiSchematic{.id = kCoolantRecipe, .inputs = {{kWater, 40}, {kBacteria, 40}}, .output_id = kCoolant};
    return out;
}

// The lists come last here so that calls can leave them out, while PlanRow holds them first.
// PlanRow is filled by position, so a change in its field order has to be followed here.
PlanRow row(int64_t pilot, int64_t planet, int64_t product, double daily = 1000, CountList factories = {},
            CountList extractors = {}, bool factory_planet = false) {
    return PlanRow{std::move(factories), std::move(extractors), pilot, planet, product, daily, factory_planet};
}

// An empty product stands for a colony that makes nothing, an empty daily figure for an output
// that was not read. The two are separate inputs and lead to different findings.
ColonyReading reading(int64_t pilot, int64_t planet, std::optional<int64_t> product, std::optional<double> daily = 1000,
                      CountList factories = {}, CountList extractors = {}) {
    return ColonyReading{product, std::move(factories), std::move(extractors), pilot, planet, daily};
}

// With no candidates offered, the plan rows alone decide the reference.
CandidatesFn none() {
    return [](int64_t, int64_t) { return std::vector<PlanCandidate>{}; };
}

// The other fields keep their defaults. Findings are compared whole, so a stray id or figure in
// the result would fail the test.
CheckFinding kind(FindingKind k) { return CheckFinding{.kind = k}; }

TEST(PiPlanCheck, FindingsOfOneColonyAgainstItsReference) {
    struct Case {
        std::string what;
        std::vector<PlanRow> plan;
        ColonyReading colony;
        std::vector<CheckFinding> want;   // empty: no record at all
    };
    const PlanRow basic = row(kAnn, kPlanet, kWater, 1000, {{kWaterRecipe, 4}}, {{kAqueous, 10}});
    // Factories and heads are summed over their entries before comparing: 2 + 1 factories against
    // 4, 4 + 5 heads against 10. Output is reported below 90 % of the plan, so 899 of 1000 gives
    // 0.899 and 900 gives nothing. With another product the planned counts no longer apply, and
    // only the raw needs of the factories present are checked: bacteria needs kMicro, so kAqueous
    // is surplus. In the last case recipe 999 is unknown and adds no need; surplus ids 2310 and
    // 3683 come before the missing 2073, because ascending order holds within each kind.
    const std::vector<Case> cases{
        {"a factory planet as planned", {row(kAnn, kPlanet, kCoolant, 500, {{kCoolantRecipe, 2}}, {}, true)},
         reading(kAnn, kPlanet, kCoolant, 450, {{kCoolantRecipe, 2}}), {}},
        {"nothing planned here", {}, reading(kAnn, kPlanet, kWater), {kind(FindingKind::NothingHere)}},
        {"makes nothing", {basic}, reading(kAnn, kPlanet, std::nullopt, std::nullopt),
         {{.kind = FindingKind::NothingMade, .planned_product = kWater}}},
        {"another product, its raw findings after",
         {basic},
         reading(kAnn, kPlanet, kBacteria, 1000, {{kBacteriaRecipe, 4}}, {{kAqueous, 10}}),
         {{.kind = FindingKind::OtherProduct, .id = kBacteria, .planned_product = kWater},
          {.kind = FindingKind::SurplusExtraction, .id = kAqueous},
          {.kind = FindingKind::MissingExtraction, .id = kMicro}}},
        {"short of factories and heads, below plan",
         {basic},
         reading(kAnn, kPlanet, kWater, 899, {{kWaterRecipe, 2}, {kWaterRecipe, 1}}, {{kAqueous, 4}, {kAqueous, 5}}),
         {{.kind = FindingKind::FewerFactories, .id = kWaterRecipe, .planned = 4, .present = 3},
          {.kind = FindingKind::FewerHeads, .id = kAqueous, .planned = 10, .present = 9},
          {.kind = FindingKind::BelowPlan, .figure = 0.899}}},
        {"exactly 90 % of the plan", {basic}, reading(kAnn, kPlanet, kWater, 900, {{kWaterRecipe, 4}}, {{kAqueous, 10}}), {}},
        {"a plan without output", {row(kAnn, kPlanet, kWater, 0)}, reading(kAnn, kPlanet, kWater, 1), {}},
        {"no output read", {basic}, reading(kAnn, kPlanet, kWater, std::nullopt, {{kWaterRecipe, 4}}, {{kAqueous, 10}}), {}},
        {"extraction without factories that need raw", {row(kAnn, kPlanet, kCoolant, 10)},
         reading(kAnn, kPlanet, kCoolant, 10, {{kCoolantRecipe, 1}}, {{kNoble, 3}}), {}},
        {"surplus and missing in ascending order",
         {row(kAnn, kPlanet, kWater, 10)},
         reading(kAnn, kPlanet, kWater, 10, {{kBacteriaRecipe, 1}, {kWaterRecipe, 1}, {999, 1}},
                 {{kNoble, 1}, {kAqueous, 1}, {kOxygen, 2}}),
         {{.kind = FindingKind::SurplusExtraction, .id = kNoble},
          {.kind = FindingKind::SurplusExtraction, .id = kOxygen},
          {.kind = FindingKind::MissingExtraction, .id = kMicro}}},
    };
    for (const Case& c : cases) {
        const std::vector<ColonyReading> colonies{c.colony};
        // The slot map can stay empty because each planned row is taken by the one reading on its
        // planet, which leaves no row over to become a free slot.
        const auto got = pi_plan_check(c.plan, colonies, none(), {}, recipes(), kRaw);
        if (c.want.empty()) {
            EXPECT_TRUE(got.empty()) << c.what;
            continue;
        }
        // Stops this test before got[0] is read from an empty result.
        ASSERT_EQ(got.size(), 1u) << c.what;
        EXPECT_EQ(got[0].findings, c.want) << c.what;
        EXPECT_EQ(got[0].reading, c.colony) << c.what;
        EXPECT_EQ(got[0].pilot, kAnn) << c.what;
        EXPECT_EQ(got[0].planet, kPlanet) << c.what;
        // Without candidates the reference can only come from the plan, so it is missing exactly
        // when nothing was planned.
        EXPECT_EQ(got[0].reference.has_value(), !c.plan.empty()) << c.what;
    }
}

// Pairing goes from the closest match to the loosest: same pilot and product, same product, same
// pilot, then whatever is left on the planet. Each stage has to run over all readings before the
// next starts, or an early reading could take a row that fits a later one better.
TEST(PiPlanCheck, EachPilotTakesItsOwnRowBeforeAnyoneElses) {
    // Bob reads first; matched to Ann's row his 500 a day would be below plan.
    const std::vector<PlanRow> plan{row(kAnn, kPlanet, kWater, 1000), row(kBob, kPlanet, kWater, 100)};
    const std::vector<ColonyReading> colonies{reading(kBob, kPlanet, kWater, 500), reading(kAnn, kPlanet, kWater, 1000)};
    // Empty also shows that both rows were taken: Bob and Ann are not in the slot map, so a row
    // left over would come back as a free slot.
    EXPECT_TRUE(pi_plan_check(plan, colonies, none(), {}, recipes(), kRaw).empty());

    // The product match across pilots comes before the pilot match.
    const std::vector<PlanRow> crossed{row(kAnn, kPlanet, kBacteria), row(kBob, kPlanet, kWater)};
    const std::vector<ColonyReading> two{reading(kAnn, kPlanet, kWater), reading(kBob, kPlanet, kBacteria)};
    // Pairing by pilot first would report another product for both colonies, although together
    // they make exactly what was planned.
    EXPECT_TRUE(pi_plan_check(crossed, two, none(), {}, recipes(), kRaw).empty());

    // Last, any row left on the planet, whoever it names.
    const std::vector<PlanRow> left{row(kAnn, kOther, kCoolant)};
    const std::vector<ColonyReading> idle{reading(kBob, kOther, std::nullopt)};
    const auto got = pi_plan_check(left, idle, none(), {}, recipes(), kRaw);
    ASSERT_EQ(got.size(), 1u);
    // The record belongs to the pilot who was read, while its reference is still Ann's row,
    // unchanged.
    EXPECT_EQ(got[0].pilot, kBob);
    EXPECT_EQ(got[0].reference, left[0]);
    EXPECT_EQ(got[0].findings, (std::vector<CheckFinding>{{.kind = FindingKind::NothingMade, .planned_product = kCoolant}}));
}

TEST(PiPlanCheck, CandidatesDecideTheReferenceAndTheBetterProduct) {
    struct Case {
        std::string what;
        std::optional<int64_t> made;
        std::vector<PlanCandidate> candidates;
        std::optional<int64_t> want_reference;    // the product compared with
        std::vector<CheckFinding> want;
    };
    auto cand = [](int64_t product, double value) { return PlanCandidate{row(kAnn, kPlanet, product, 1000), value}; };
    // A better product is reported when the made one is worth less than 85 % of the best: 849
    // against 1000 is, with the gap of 151 as its figure, and 850 is not. A candidate for the
    // product being made replaces the plan row as reference. Oxygen has no candidate, so the plan
    // row for water is used and the finding is another product.
    const std::vector<Case> cases{
        {"a candidate of its product, the best far better", kBacteria, {cand(kCoolant, 1000), cand(kBacteria, 849)}, kBacteria,
         {{.kind = FindingKind::BetterProduct, .id = kCoolant, .figure = 151}}},
        {"within the share of the best", kBacteria, {cand(kCoolant, 1000), cand(kBacteria, 850)}, kBacteria, {}},
        {"its product is the best", kCoolant, {cand(kCoolant, 1000), cand(kBacteria, 10)}, kCoolant, {}},
        {"no candidate of its product: the plan row", kOxygen, {cand(kCoolant, 1000)}, kWater,
         {{.kind = FindingKind::OtherProduct, .id = kOxygen, .planned_product = kWater}}},
        {"no candidates: the plan row", kBacteria, {}, kWater,
         {{.kind = FindingKind::OtherProduct, .id = kBacteria, .planned_product = kWater}}},
    };
    for (const Case& c : cases) {
        // The row names Bob and the reading Ann. The row still counts as taken when a candidate
        // becomes the reference, since otherwise the cases expecting no record would return a free
        // slot for Bob.
        const std::vector<PlanRow> plan{row(kBob, kPlanet, kWater)};
        const std::vector<ColonyReading> colonies{reading(kAnn, kPlanet, c.made)};
        std::vector<std::pair<int64_t, int64_t>> asked;
        const CandidatesFn candidates = [&](int64_t pilot, int64_t planet) {
            asked.emplace_back(pilot, planet);
            return c.candidates;
        };
        const auto got = pi_plan_check(plan, colonies, candidates, {}, recipes(), kRaw);
        // Candidates are asked for once per colony, with the pilot who was read and not the one
        // the plan row names.
        EXPECT_EQ(asked, (std::vector<std::pair<int64_t, int64_t>>{{kAnn, kPlanet}})) << c.what;
        if (c.want.empty()) {
            EXPECT_TRUE(got.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(got.size(), 1u) << c.what;
        ASSERT_TRUE(got[0].reference) << c.what;
        EXPECT_EQ(got[0].reference->product, c.want_reference) << c.what;
        EXPECT_EQ(got[0].findings, c.want) << c.what;
    }

    // Unmatched and making nothing: the best candidate is the reference; a factory-planet row asks none.
    const std::vector<ColonyReading> idle{reading(kAnn, kOther, std::nullopt, std::nullopt)};
    const auto best = pi_plan_check({}, idle, [&](int64_t, int64_t) { return std::vector{cand(kCoolant, 5)}; }, {},
                                    recipes(), kRaw);
    ASSERT_EQ(best.size(), 1u);
    EXPECT_EQ(best[0].findings, (std::vector<CheckFinding>{{.kind = FindingKind::NothingMade, .planned_product = kCoolant}}));
    bool asked = false;
    const std::vector<PlanRow> factory{row(kAnn, kPlanet, kCoolant, 10, {}, {}, true)};
    const std::vector<ColonyReading> making{reading(kAnn, kPlanet, kCoolant, 10)};
    EXPECT_TRUE(pi_plan_check(factory, making, [&](int64_t, int64_t) {
                    asked = true;
                    return std::vector<PlanCandidate>{};
                }, {}, recipes(), kRaw).empty());
    // The flag is needed because the callback returns no candidates: the result would be just as
    // empty if it had been asked.
    EXPECT_FALSE(asked);
}

TEST(PiPlanCheck, UnmatchedRowsBecomeFreeSlotsWhileThePilotHasRoom) {
    const std::vector<PlanRow> plan{row(kAnn, 1, kWater), row(kAnn, 2, kWater), row(kAnn, 3, kWater),
                                    row(kBob, 4, kWater), row(kBob, 5, kWater), row(3, 6, kWater)};
    const std::vector<ColonyReading> colonies{reading(kBob, 9, kWater)};
    // Three situations in one map: Ann has fewer slots than her three open rows, pilot 3 has none,
    // and Bob has no entry, which means no limit.
    const std::map<int64_t, uint32_t> slots{{kAnn, 2}, {3, 0}};
    const auto got = pi_plan_check(plan, colonies, none(), slots, recipes(), kRaw);
    std::vector<int64_t> planets;
    for (const CheckRecord& r : got) {
        planets.push_back(r.planet);
        // Planet 9 has a reading but no plan row, so its record is not a free slot.
        if (r.planet == 9) continue;
        EXPECT_FALSE(r.reading);
        EXPECT_EQ(r.findings, std::vector<CheckFinding>{kind(FindingKind::FreeSlot)});
        EXPECT_EQ(r.reference->planet, r.planet);
    }
    // The reading's own record first; Ann's two slots; Bob, not in the map, for every row; none for a full pilot.
    EXPECT_EQ(planets, (std::vector<int64_t>{9, 1, 2, 4, 5}));
    // Counting the slots down must not reach the map of the caller.
    EXPECT_EQ(slots.at(kAnn), 2u);
    EXPECT_TRUE(pi_plan_check({}, {}, none(), {}, recipes(), kRaw).empty());
}

TEST(PiPlanCheck, FindingCodesFollowThePagesOrder) {
    // The numbers themselves are fixed here, so moving or inserting a kind ahead of these two must
    // not shift them.
    EXPECT_EQ(static_cast<uint32_t>(FindingKind::MissingExtraction), 5u);
    EXPECT_EQ(static_cast<uint32_t>(FindingKind::FreeSlot), 9u);
}

}  // namespace
}  // namespace vantrel::domain
