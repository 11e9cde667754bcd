/*
 * Checks the search that replaces fitted modules with better versions of the same type: finding
 * one swap per module type, planning a series of swaps, and the small functions that copy a fit
 * with one change. The tests build a synthetic data set in which a version can improve only the
 * shield and overrun only the CPU, so expected scores and fits can be worked out by hand. A
 * version list feeds the data and, where prices or usability matter, the search context too.
 * Results are then compared with figures recomputed by compute_fit_stats and score_fit_against,
 * and several tests also require the input fit to come out unchanged.
 */
#include "domain/fitting/upgrades.hpp"

#include "domain/fitting/fit_scoring.hpp"
#include "domain/fitting/module_versions.hpp"
#include "tests/support/fitting_data_builder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <string>

namespace vantrel::domain {
namespace {

using namespace vantrel::test;

constexpr int64_t kHull = 587;
// Neither attribute does anything alone: each is read by one of the two effects below, which
// carries its value over to the ship's attribute 263.
constexpr int64_t kShieldBonusAttr = 9001, kShieldSetAttr = 9002;
constexpr int64_t kAddShieldEffect = 600, kSetShieldEffect = 601;
// The ids lie 100 apart so that a version's id shows its parent: 2001 belongs to 2000, 2101 to
// 2100 and 2201 to 2200.
constexpr int64_t kPlainA = 2000, kPlainB = 2100, kPlainC = 2200;
constexpr double kHullShield = 3000;   // no resonances: the shield's EHP is its HP
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Version {
    int64_t id = 0;
    double shield = 0;   // added to the hull's; with PvP each 10 HP scores 0.001
    double cpu = 10;
    // Empty means that no price is known, which the search treats differently from a price of 0.
    std::optional<double> price;
    // Reaches the search only through the context's pilot_can_use; the data built from this
    // version is the same either way.
    bool usable = true;
    int64_t parent = kPlainA;
    bool assigns = false;   // sets the hull's shield to `shield` instead of adding
};

// Three plain module types needing 10 CPU (or `plain_cpu`) and their versions.
std::shared_ptr<const FittingData> data_with(const std::vector<Version>& versions, double hull_cpu,
                                             double plain_cpu = 10) {
    FittingDataBuilder b;
    // Operation 2 adds the module's value to the hull's and operation 7 overwrites it, so a
    // version with shield 300 gives 3300 HP when it adds and 300 when it assigns.
    b.effect(kAddShieldEffect, 0, {item_modifier("shipID", 263, kShieldBonusAttr, 2)});
    b.effect(kSetShieldEffect, 0, {item_modifier("shipID", 263, kShieldSetAttr, 7)});
    // Attribute 48 is the CPU the hull supplies and 50 the CPU a module needs. A fit is over when
    // its modules' sum exceeds hull_cpu.
    b.type(kHull, {.category = kShipCategory, .attrs = {{263, kHullShield}, {48, hull_cpu}, {11, 1000}}});
    // The plain types have no shield effect, so a fit made of them has exactly 3000 HP and any
    // gain comes from the swaps.
    for (int64_t plain : {kPlainA, kPlainB, kPlainC})
        b.type(plain, {.category = kModuleCategory, .attrs = {{50, plain_cpu}}});
    for (const Version& v : versions) {
        // The same flag must pick the attribute and the effect. Each effect reads only its own
        // attribute, so a mixed pair would leave the shield without the version's value.
        const int64_t attr = v.assigns ? kShieldSetAttr : kShieldBonusAttr;
        b.type(v.id, {.category = kModuleCategory, .attrs = {{50, v.cpu}, {attr, v.shield}},
                      .effects = {v.assigns ? kSetShieldEffect : kAddShieldEffect}, .variant_of = v.parent});
    }
    return b.build();
}

// Turns the version list into the callbacks the search asks. The lambdas hold their own copies of
// the price map, the unusable set and the shared pointer to the data, so the context stays valid
// after this function's locals are gone.
UpgradeSearchContext context_for(const std::shared_ptr<const FittingData>& data, const std::vector<Version>& versions) {
    std::map<int64_t, double> prices;
    std::set<int64_t> unusable;
    for (const Version& v : versions) {
        // An unpriced version gets no entry, so price_of returns nullopt for it instead of 0.
        if (v.price) prices[v.id] = *v.price;
        if (!v.usable) unusable.insert(v.id);
    }
    return {.other_versions = [data](int64_t t) { return other_versions(*data, t); },
            .pilot_can_use = [unusable](int64_t t) { return !unusable.contains(t); },
            .price_of = [prices](int64_t t) -> std::optional<double> {
                auto it = prices.find(t);
                return it == prices.end() ? std::nullopt : std::optional(it->second);
            },
            .activity = kPvpActivity};
}

// The order of `types` becomes the module positions that the expected swaps refer to. Every module
// is in state 1 and has no charge.
EngineFit fit_of(std::vector<int64_t> types) {
    EngineFit fit{.ship = kHull};
    for (int64_t t : types) fit.modules.push_back({t, 1, std::nullopt});
    return fit;
}

// Holds only what identifies a swap, so that whole result lists can be compared in order; price,
// figures and score are checked one by one in the loop.
struct WantSwap {
    size_t position;
    int64_t from;
    int64_t to;
    bool operator==(const WantSwap&) const = default;
};

TEST(BestSingleSwaps, KeepsTheBestVersionOfEachModuleType) {
    struct Case {
        std::string label;
        std::vector<Version> versions;
        std::vector<WantSwap> want;
        std::vector<int64_t> modules = {kPlainA};
        double hull_cpu = 100;
        // With this set, a version must have a price and that price may not exceed max_each: at a
        // limit of 10, the one priced 10 passes and the one priced 11 does not.
        bool limit_each = false;
        double max_each = 0;
    };
    // Scores follow from the shield: 40 HP gives 0.004 and 50 HP gives 0.005, on either side of
    // the lowest score suggested. 1200 and 1200.5 HP give 0.12 and 0.12005, only 0.00005 apart and
    // so within the band of 0.0001 where price decides. 1202 HP gives 0.1202, which is 0.00015
    // above 0.12005 and so wins on score alone. In the CPU cases a version needing 200 overruns a
    // hull of 100, while a hull of 5 is already overrun by the plain module's 10.
    const Case cases[] = {
        {"a score of 0.004 is not suggested", {{2001, 40}}, {}},
        {"0.005 is", {{2001, 50}}, {{0, kPlainA, 2001}}},
        {"within 0.0001 a priced one beats an unpriced one",
         {{2001, 1200}, {2002, 1200.5, 10, 10}}, {{0, kPlainA, 2002}}},
        {"an unpriced one doesn't take a priced one's place", {{2001, 1200, 10, 10}, {2002, 1200.5}},
         {{0, kPlainA, 2001}}},
        {"of two priced ones within 0.0001 the cheaper", {{2001, 1200, 10, 20}, {2002, 1200.5, 10, 10}},
         {{0, kPlainA, 2002}}},
        {"nor one at the same price", {{2001, 1200, 10, 10}, {2002, 1200.5, 10, 10}}, {{0, kPlainA, 2001}}},
        {"a dearer one within the band doesn't", {{2001, 1200, 10, 10}, {2002, 1200.5, 10, 20}},
         {{0, kPlainA, 2001}}},
        {"0.1202 beats 0.12005 and 0.1200 whatever their prices",
         {{2001, 1200.5, 10, 10}, {2002, 1200, 10, 5}, {2003, 1202}}, {{0, kPlainA, 2003}}},
        {"a cheaper one scoring lower by more than the band loses", {{2001, 1203}, {2002, 1200, 10, 1}},
         {{0, kPlainA, 2001}}},
        {"a version the pilot can't use", {{2001, 1200, 10, {}, false}, {2002, 60}}, {{0, kPlainA, 2002}}},
        {"with a limit each only priced ones within it",
         {{2001, 1500}, {2002, 1400, 10, 11}, {2003, 1300, 10, 10}, {2004, 50, 10, 1}}, {{0, kPlainA, 2003}},
         {kPlainA}, 100, true, 10},
        {"a swap may not break a fit that fits", {{2001, 1500, 200}, {2002, 60}}, {{0, kPlainA, 2002}}},
        {"a fit already over may try one that stays over", {{2001, 1500, 200}}, {{0, kPlainA, 2001}}, {kPlainA}, 5},
        {"each type once, at its first position; best first, equal scores in module order",
         {{2001, 300}, {2101, 600, 10, {}, true, kPlainB}, {2201, 300, 10, {}, true, kPlainC}},
         {{1, kPlainB, 2101}, {0, kPlainA, 2001}, {3, kPlainC, 2201}}, {kPlainA, kPlainB, kPlainA, kPlainC}, 200},
    };
    for (const Case& c : cases) {
        const auto data = data_with(c.versions, c.hull_cpu);
        UpgradeSearchContext context = context_for(data, c.versions);
        context.limit_each = c.limit_each;
        context.max_each = c.max_each;
        const EngineFit fit = fit_of(c.modules);
        // The search gets the fit by name, so a copy taken beforehand is needed to show that it
        // changed nothing.
        const EngineFit before = fit;
        const SingleSwapResult got = best_single_swaps(data, fit, context);
        EXPECT_EQ(fit, before) << c.label;
        EXPECT_EQ(got.base, compute_fit_stats(data, fit)) << c.label;
        std::vector<WantSwap> swaps;
        for (const SingleSwap& s : got.swaps) {
            swaps.push_back({s.position, s.from, s.to});
            auto v = std::ranges::find(c.versions, s.to, &Version::id);
            // Must stop the test on failure, because the next lines dereference v.
            ASSERT_NE(v, c.versions.end()) << c.label;
            EXPECT_EQ(s.has_price, v->price.has_value()) << c.label;
            EXPECT_EQ(s.price, v->price.value_or(0)) << c.label;
            // The figures are those of a single swapped module, even when the fit holds its type
            // more than once: with modules A, B, A, C only position 0 of the two As is changed.
            EXPECT_EQ(s.after, compute_fit_stats(data, fit_set_module_type(fit, s.position, s.to))) << c.label;
            // Scored against the base in the result, so the swap's score and its own figures must
            // agree exactly, without tolerance.
            EXPECT_EQ(s.score, score_fit_against(kPvpActivity, got.base, s.after)) << c.label;
        }
        EXPECT_EQ(swaps, c.want) << c.label;
    }
}

// Pins the bare value behind the case at the threshold. EXPECT_EQ compares doubles exactly, so a
// change in the arithmetic that gives a hair less than the literal 0.005 shows up here, not just
// as a missing suggestion.
TEST(BestSingleSwaps, ScoresTheFloorCaseAtExactly0005) {
    const std::vector<Version> versions = {{2001, 50}};
    const auto data = data_with(versions, 100);
    const SingleSwapResult got = best_single_swaps(data, fit_of({kPlainA}), context_for(data, versions));
    ASSERT_EQ(got.swaps.size(), 1u);
    EXPECT_EQ(got.swaps[0].score, 0.005);
}

// Builds a swap by hand, so the planner can be tested without running the search first. The
// figures with an EHP of 1 are a marker that no real fit here produces, and position 0 is filler,
// since the planner sets the position of each entry itself.
SingleSwap swap_of(int64_t from, int64_t to, std::optional<double> price, double score = 0.03) {
    return {price.has_value(), price.value_or(0), FitStats{.ehp = 1}, 0, from, to, score};
}

// One swap is offered for three equal modules. The planner has to find how many copies both limits
// allow and give one entry per swapped module, taking the first positions first.
TEST(PlanUpgrades, SwapsAsManyModulesAsTheBudgetAndTheFitAllow) {
    constexpr double k40M = 40e6;
    struct Case {
        std::string label;
        // At 33 CPU, two swaps make 33 + 33 + 30 = 96 and three make 99, both within 100. At 36,
        // one makes 96 but two make 102. At 50, even one makes 110.
        double version_cpu;
        bool budget_set;
        // 100e6 pays for two swaps at 40e6, since 2.5 rounds down. The huge, infinite and NaN
        // budgets cover quotients such as 2.5e292 that no integer type can hold, where a direct
        // conversion would be undefined in C++.
        double budget;
        std::vector<size_t> want_positions;
        // Without a price the swap counts as 1 against the budget, so a budget of 2 buys two, yet
        // nothing is added to the amount spent.
        std::optional<double> price = k40M;
        // At 80 the three plain modules already need 90, so the fit starts over its CPU and the 99
        // after three swaps is accepted.
        double hull_cpu = 100;
    };
    // Three modules of 30 CPU on a hull of 100 (or hull_cpu).
    const Case cases[] = {
        {"the budget pays for two and two fit", 33, true, 100e6, {0, 1}},
        {"without a budget all three first", 33, false, 0, {0, 1, 2}},
        {"two would break the fit: one", 36, true, 100e6, {0}},
        {"not even one fits: dropped", 50, true, 100e6, {}},
        {"a budget of 1e300", 33, true, 1e300, {0, 1, 2}},
        {"an infinite budget", 33, true, kInf, {0, 1, 2}},
        {"a budget that is not a number buys nothing", 33, true, kNaN, {}},
        {"a negative budget", 33, true, -5, {}},
        {"just under one price", 33, true, k40M - 1, {}},
        {"a free swap under a budget of 2 ISK: priced as 1", 33, true, 2, {0, 1}, std::nullopt},
        {"a fit already over may stay over", 33, true, kInf, {0, 1, 2}, k40M, 80},
    };
    for (const Case& c : cases) {
        const auto data = data_with({{2001, 300, c.version_cpu}}, c.hull_cpu, 30);
        // The context knows no prices here; the amount spent has to come from the swap itself.
        const UpgradeSearchContext context = context_for(data, {});
        const EngineFit fit = fit_of({kPlainA, kPlainA, kPlainA});
        const EngineFit before = fit;
        const FitStats base = compute_fit_stats(data, fit);
        const SingleSwap swap = swap_of(kPlainA, 2001, c.price);
        const UpgradePlan plan = plan_upgrades(data, fit, context, c.budget_set, c.budget, base, {swap});
        EXPECT_EQ(fit, before) << c.label;

        std::vector<size_t> positions;
        for (const SingleSwap& e : plan.entries) {
            positions.push_back(e.position);
            // The marker figures must come through untouched: an entry keeps the figures and score
            // of its swap, while the plan's own figures describe the finished fit.
            EXPECT_EQ(e.after, swap.after) << c.label;
            EXPECT_EQ(e.score, swap.score) << c.label;
            EXPECT_EQ(e.to, 2001) << c.label;
        }
        EXPECT_EQ(positions, c.want_positions) << c.label;
        EngineFit want_fit = fit;
        // Writes the type ids directly instead of calling fit_swap_type, so the expected fit
        // doesn't depend on the functions under test.
        for (size_t p : c.want_positions) want_fit.modules[p].type_id = 2001;
        EXPECT_EQ(plan.fit, want_fit) << c.label;
        EXPECT_EQ(plan.figures, compute_fit_stats(data, want_fit)) << c.label;
        EXPECT_EQ(plan.spent, c.price.value_or(0) * static_cast<double>(c.want_positions.size())) << c.label;
        EXPECT_EQ(plan.score, score_fit_against(kPvpActivity, base, plan.figures)) << c.label;
    }
}

TEST(PlanUpgrades, OrdersByValueUnderABudgetAndDropsStepsThatNoLongerHelp) {
    // 2002 and 2102 assign a shield of 3300 instead of adding to it, so fitting both is worth no
    // more than fitting one. 2003 competes with 2001 for the same plain module and adds twice as
    // much.
    const std::vector<Version> versions = {
        {2001, 300}, {2101, 300, 10, {}, true, kPlainB}, {2201, 300, 10, {}, true, kPlainC},
        {2002, 3300, 10, {}, true, kPlainA, true}, {2102, 3300, 10, {}, true, kPlainB, true}, {2003, 600},
    };
    const auto data = data_with(versions, 100);
    const UpgradeSearchContext context = context_for(data, versions);
    const EngineFit fit = fit_of({kPlainA, kPlainB, kPlainC});
    const FitStats base = compute_fit_stats(data, fit);
    // Runs the planner on the same fit and base each time, so that only the swaps and the budget
    // flag differ. The 1e9 is ample for every list here, so with the flag set it changes the order
    // and not the number of swaps.
    auto planned = [&](bool budget_set, std::vector<SingleSwap> swaps) {
        std::vector<WantSwap> out;
        for (const SingleSwap& e : plan_upgrades(data, fit, context, budget_set, 1e9, base, std::move(swaps)).entries)
            out.push_back({e.position, e.from, e.to});
        return out;
    };
    // Values: unpriced last; 0.1 / 10 below 0.05 / 1.
    const std::vector<SingleSwap> by_score = {swap_of(kPlainA, 2001, std::nullopt, 0.3),
                                              swap_of(kPlainB, 2101, 10, 0.1), swap_of(kPlainC, 2201, 1, 0.05)};
    EXPECT_EQ(planned(true, by_score),
              (std::vector<WantSwap>{{2, kPlainC, 2201}, {1, kPlainB, 2101}, {0, kPlainA, 2001}}));
    EXPECT_EQ(planned(false, by_score),
              (std::vector<WantSwap>{{0, kPlainA, 2001}, {1, kPlainB, 2101}, {2, kPlainC, 2201}}));
    // The second sets the shield to what the first already made it.
    EXPECT_EQ(planned(false, {swap_of(kPlainA, 2002, std::nullopt), swap_of(kPlainB, 2102, std::nullopt)}),
              (std::vector<WantSwap>{{0, kPlainA, 2002}}));
    // The first took every module of its type; the second, better still, finds none left.
    EXPECT_EQ(planned(false, {swap_of(kPlainA, 2001, std::nullopt), swap_of(kPlainA, 2003, std::nullopt)}),
              (std::vector<WantSwap>{{0, kPlainA, 2001}}));
}

// The fit has two modules of type 10 with different states and charges, and mutated values on
// modules 0, 2 and 3, so a copy that mixes up positions or loses a module's details is noticed.
TEST(FitChanges, CopyTheFitWithOneChange) {
    EngineFit fit{.ship = kHull,
                  .modules = {{10, 2, 900}, {11, 0, std::nullopt}, {10, 3, std::nullopt}, {12, 1, 901}},
                  .rolled = {{0, 50, 1.5}, {2, 30, 2.5}, {3, 50, 3.5}},
                  .skills = {{3300, 5}}};
    const EngineFit before = fit;
    auto types = [](const EngineFit& f) {
        std::vector<int64_t> out;
        for (const EngineModule& m : f.modules) out.push_back(m.type_id);
        return out;
    };
    using Types = std::vector<int64_t>;

    // Only the type changes; the module's state and the mutated values stay. Position 4 is one
    // past the last module, and the fit then comes back as it was.
    EngineFit set = fit_set_module_type(fit, 2, 20);
    EXPECT_EQ(types(set), (Types{10, 11, 20, 12}));
    EXPECT_EQ(set.modules[2].state, 3);
    EXPECT_EQ(set.rolled, fit.rolled);
    EXPECT_EQ(fit_set_module_type(fit, 4, 20), fit);

    struct SwapCase {
        // Upper limit on the modules swapped, counted from the front: 1 changes position 0 only, 2
        // changes positions 0 and 2, and 9 changes no more than those two.
        uint64_t n;
        Types want;
    };
    for (const SwapCase& c : {SwapCase{0, {10, 11, 10, 12}}, SwapCase{1, {20, 11, 10, 12}},
                              SwapCase{2, {20, 11, 20, 12}}, SwapCase{9, {20, 11, 20, 12}}})
        EXPECT_EQ(types(fit_swap_type(fit, 10, 20, c.n)), c.want) << c.n;
    EXPECT_EQ(fit_swap_type(fit, 10, 20, 9).modules[0], (EngineModule{20, 2, 900}));

    const size_t none[] = {};
    // With no positions to remove, the new module is simply added at the end, in state 1 and
    // without a charge, and the indexes of the mutated values stay valid.
    EngineFit appended = fit_replace_modules(fit, 30, std::span(none, 0));
    EXPECT_EQ(types(appended), (Types{10, 11, 10, 12, 30}));
    EXPECT_EQ(appended.modules.back(), (EngineModule{30, 1, std::nullopt}));
    EXPECT_EQ(appended.rolled, fit.rolled);

    // A mutated value follows its module and goes with it.
    const size_t positions[] = {2, 0};
    // Removing positions 0 and 2 moves type 11 from 1 to 0 and type 12 from 3 to 1. The mutated
    // value on module 3 must therefore be renumbered to 1, and those on 0 and 2 dropped, or they
    // would apply to the wrong modules.
    EngineFit replaced = fit_replace_modules(fit, 30, positions);
    EXPECT_EQ(types(replaced), (Types{11, 12, 30}));
    EXPECT_EQ(replaced.modules[1], (EngineModule{12, 1, 901}));
    EXPECT_EQ(replaced.rolled, (std::vector<RolledValue>{{1, 50, 3.5}}));
    EXPECT_EQ(replaced.skills, fit.skills);
    EXPECT_EQ(fit, before);
}

}  // namespace
}  // namespace vantrel::domain
