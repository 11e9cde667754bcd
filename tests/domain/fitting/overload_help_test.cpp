/*
 * Checks two ways to bring a fit back within its CPU and grid: training skills and swapping
 * modules for other versions. The data is built so that output and need change by a fixed amount
 * per skill level, which lets the expected plans be worked out by hand. The training test covers
 * the finished plan, and the tests after it cover single steps such as finding useful skills,
 * trying levels and counting points. Results are compared with a full evaluation where one exists,
 * and the fit passed in must stay unchanged.
 */
#include "domain/fitting/overload_help.hpp"

#include "domain/fitting/dogma_eval.hpp"
#include "domain/fitting/fit_scoring.hpp"
#include "domain/fitting/missing_skills.hpp"
#include "domain/fitting/module_versions.hpp"
#include "tests/support/fitting_data_builder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>

namespace vantrel::domain {
namespace {

using namespace vantrel::test;
using Levels = std::map<int64_t, int32_t>;
using Ids = std::vector<int64_t>;
using Answer = OverloadHelp::Answer;

constexpr int64_t kHull = 587, kModule = 1000;
constexpr int64_t kCpuPerLevel = 9101, kGridPerLevel = 9102, kNeedPerLevel = 9103, kGridNeedPerLevel = 9104;
constexpr int64_t kSkillEffect = 700;

// A skill adds its per-level amounts times its level to the hull's CPU and
// grid output and to each module's CPU and grid need.
struct Skill {
    int64_t id = 0;
    double cpu = 0;
    double grid = 0;
    // Multiplies the training points, so a skill of rank 2 costs twice as much for the same
    // levels.
    double rank = 1;
    std::vector<std::pair<int64_t, int32_t>> needs;   // prerequisites, up to three
    // Added to the need of the modules, so a negative amount is a saving.
    double module_cpu = 0;
    double module_grid = 0;
};

// For the hull these are the amounts it offers, for a module the amounts it takes.
struct Needs {
    double cpu = 0, grid = 0, calibration = 0;
};

std::shared_ptr<const FittingData> skill_data(const std::vector<Skill>& skills, Needs hull, Needs module) {
    FittingDataBuilder b;
    // Works in two stages. The first four modifiers multiply the skill's own amounts by its level,
    // and the last four add the products to the hull or the modules. A skill with 5 CPU at level 3
    // so turns a hull of 100 into 115.
    b.effect(kSkillEffect, 0,
             {item_modifier("itemID", kCpuPerLevel, kSkillLevelAttr, 4),
              item_modifier("itemID", kGridPerLevel, kSkillLevelAttr, 4),
              item_modifier("itemID", kNeedPerLevel, kSkillLevelAttr, 4),
              item_modifier("itemID", kGridNeedPerLevel, kSkillLevelAttr, 4),
              item_modifier("shipID", 48, kCpuPerLevel, 2), item_modifier("shipID", 11, kGridPerLevel, 2),
              location_modifier("shipID", 50, kNeedPerLevel, 2),
              location_modifier("shipID", 30, kGridNeedPerLevel, 2)});
    b.type(kHull, {.category = kShipCategory, .attrs = {{48, hull.cpu}, {11, hull.grid}, {1132, hull.calibration}}});
    b.type(kModule, {.category = kModuleCategory,
                     .attrs = {{50, module.cpu}, {30, module.grid}, {1153, module.calibration}}});
    for (const Skill& s : skills) {
        std::vector<std::pair<int64_t, double>> attrs = {
            {kCpuPerLevel, s.cpu}, {kGridPerLevel, s.grid}, {kNeedPerLevel, s.module_cpu},
            {kGridNeedPerLevel, s.module_grid}, {275, s.rank}};
        // Pair k gives the attribute for the needed skill's id and the one for its level, so a
        // prerequisite fills the same slots the skill walk reads.
        for (size_t k = 0; k < s.needs.size(); ++k) {
            attrs.emplace_back(kRequiredSkillAttrPairs[k].first, s.needs[k].first);
            attrs.emplace_back(kRequiredSkillAttrPairs[k].second, s.needs[k].second);
        }
        b.type(s.id, {.group = 255, .category = kSkillCategory, .attrs = std::move(attrs), .effects = {kSkillEffect}});
    }
    return b.build();
}

EngineFit one_module_fit(Levels skills) {
    return EngineFit{.ship = kHull, .modules = {{kModule, 1, std::nullopt}}, .skills = std::move(skills)};
}

TrainingStep step(int64_t skill, double points, int32_t from, int32_t to) { return {skill, points, from, to}; }

constexpr int64_t kH = 3400, kG = 3402, kP0 = 3404, kP1 = 3405, kQ = 3406, kN = 3409;

// The points for one skill of rank 1 to reach levels 1 to 5 are 250, 1415, 8000, 45255 and 256000
// in total. A step costs the difference between two of these times the rank, so the expected
// values can be checked by hand.
TEST(FitOverloadHelp, PlansTheSkillsThatMakeTheFitFit) {
    struct Case {
        std::string label;
        std::vector<Skill> skills;
        Needs module;
        // An answer without a plan has an empty list of steps.
        OverloadHelp want;
        // Trained levels lower both the shortage and the price. With the module at 130 CPU, 3401
        // at 2 already gives 2 of the 30 lacking, and 3403 at 5 and 3402 at 3 add the other 25 and
        // 3.
        Levels trained = {};
        std::optional<Ids> candidates = {};   // every skill, in order, when none
        Needs hull = {100, 100, 0};
    };
    // Levels are raised one at a time, and each must help. In the case where none does, a level of
    // 3401 cuts the CPU shortage from 20 to 10 but leaves the grid 30 short, and a level of 3402
    // adds grid that isn't lacking yet. The answer is CannotClose, although both at V would fit.
    // In the first case with prerequisites, kH at 3 is enough for the CPU, but kG needs it at 4,
    // so the plan says 4.
    const Case cases[] = {
        {"within CPU and grid, whatever the calibration", {{kH, 5}}, {100, 50, 10}, {Answer::NotOver, {}}},
        {"over by more than every skill at V removes", {{kH, 5}, {kG, 10}}, {200, 0}, {Answer::CannotClose, {}}},
        {"no candidates", {{kH, 5}}, {110, 0}, {Answer::CannotClose, {}}, {}, Ids{}},
        {"candidates that move nothing", {{kN}}, {110, 0}, {Answer::CannotClose, {}}},
        {"every skill at V closes it, but no one level helps on its own",
         {{3401, 10, 0, 1, {}, 0, 30}, {3402, 0, 50}}, {120, 100}, {Answer::CannotClose, {}}},
        {"one skill at IV costs fewer points than the mix the raising found",
         {{3401, 1, 0, 4}, {3402, 1, 0, 4}, {3403, 5}}, {120, 0},
         {Answer::Plan, {step(3403, 45255, 0, 4)}}},
        {"an entry trimmed back to its trained level is left out, the rest most points first",
         {{3401, 1}, {3402, 1, 0, 2}, {3403, 5}}, {130, 0},
         {Answer::Plan, {step(3403, 256000, 0, 5), step(3402, 2 * 8000.0, 0, 3)}}, {{3401, 2}}},
        {"equal gains: the first candidate", {{3401, 5}, {3402, 5}}, {105, 0},
         {Answer::Plan, {step(3401, 250, 0, 1)}}, {}, Ids{3401, 3402}},
        {"equal gains, candidates the other way round", {{3401, 5}, {3402, 5}}, {105, 0},
         {Answer::Plan, {step(3402, 250, 0, 1)}}, {}, Ids{3402, 3401}},
        {"prerequisites first; one the plan names too gets the higher level",
         {{kH, 5}, {kG, 0, 5, 2, {{kH, 4}, {kP1, 2}}}, {kP0}, {kP1, 0, 0, 1, {{kP0, 1}}}, {kN}}, {115, 110},
         {Answer::Plan, {step(kH, 45255 - 250, 1, 4), step(kP0, 250, 0, 1), step(kP1, 1415, 0, 2),
                         step(kG, 2 * 1415.0, 0, 2)}},
         {{kH, 1}}},
        {"a prerequisite below the planned level keeps the plan's",
         {{kH, 5}, {kG, 0, 5, 2, {{kH, 2}}}}, {115, 110},
         {Answer::Plan, {step(kH, 8000 - 250, 1, 3), step(kG, 2 * 1415.0, 0, 2)}}, {{kH, 1}}},
        {"fewest prerequisites first, equal counts in the order met",
         {{kH, 5}, {kG, 0, 5, 8, {{kP1, 2}}}, {kP0}, {kP1, 0, 0, 1, {{kP0, 1}}}}, {115, 110},
         {Answer::Plan, {step(kP0, 250, 0, 1), step(kH, 8000 - 250, 1, 3), step(kP1, 1415, 0, 2),
                         step(kG, 8 * 1415.0, 0, 2)}},
         {{kH, 1}}},
        {"a plan skill already trained brings no prerequisites", {{kH, 5, 0, 1, {{kQ, 1}}}, {kQ}}, {115, 0},
         {Answer::Plan, {step(kH, 8000 - 250, 1, 3)}}, {{kH, 1}}},
        {"a skill that lowers the modules' need", {{kH, 0, 0, 1, {}, -5}}, {110, 0},
         {Answer::Plan, {step(kH, 1415, 0, 2)}}},
    };
    for (const Case& c : cases) {
        const auto data = skill_data(c.skills, c.hull, c.module);
        Ids candidates;
        if (c.candidates) {
            candidates = *c.candidates;
        } else {
            // The order matters, because the first of two candidates with equal gains is chosen.
            for (const Skill& s : c.skills) candidates.push_back(s.id);
        }
        const EngineFit fit = one_module_fit(c.trained);
        const EngineFit before = fit;
        EXPECT_EQ(fit_overload_help(data, fit, candidates), c.want) << c.label;
        EXPECT_EQ(fit, before) << c.label;
    }
}

// A skill counts as soon as it changes output or need, up or down, and even 1e-7 is enough. The
// result follows the order asked for, so 3508 comes before 3501.
TEST(FitOverloadHelp, FindsTheSkillsThatMoveCpuOrGridInTheirOrder) {
    const std::vector<Skill> skills = {{3500}, {3501, 1}, {3502}, {3503}, {3504, 0, 1}, {3505},
                                       {3506, 0, 0, 1, {}, -1}, {3507}, {3508, 1e-7}};
    const auto data = skill_data(skills, {100, 100, 0}, {50, 50, 0});
    const EngineFit fit = one_module_fit({{3501, 2}});
    const EngineFit before = fit;
    // The base has to come from the same fit with its trained levels, because the skills are
    // judged by their difference from it.
    const FitResources base = fit_resource_usage(build_dogma_fit(data, fit));
    struct Case {
        std::string label;
        Ids skills;
        Ids want;
    };
    const Case cases[] = {
        {"none", {}, {}},
        {"none of them moves anything", {3500, 3502, 3503, 3505, 3507}, {}},
        {"output, grid, the modules' need and a tiny change, in the given order",
         {3500, 3508, 3502, 3501, 3503, 3504, 3505, 3506, 3507}, {3508, 3501, 3504, 3506}},
        {"one that moves", {3504}, {3504}},
        {"one that doesn't", {3500}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(skills_that_move_resources(data, fit, c.skills, base), c.want) << c.label;
    EXPECT_EQ(fit, before);
}

// Chosen levels replace the trained ones and don't add to them: 3501 goes from 2 to 5, so the CPU
// is 105 and not 107.
TEST(FitOverloadHelp, EvaluatesChosenLevelsAndPutsTheSkillsBack) {
    const auto data = skill_data({{3501, 1}, {3502, 0, 10}}, {100, 100, 0}, {50, 50, 0});
    const EngineFit fit = one_module_fit({{3501, 2}});
    const EngineFit before = fit;
    const SkillLevel levels[] = {{3501, 5}, {3502, 1}, {3502, 3}};
    const FitResources r = resources_with_skill_levels(data, fit, levels);
    EXPECT_EQ(r.cpu_output, 105);
    EXPECT_EQ(r.power_output, 130);   // the later of the two levels
    EXPECT_EQ(fit, before);
    // Without chosen levels the result is that of the fit itself, with 3501 still at 2.
    EXPECT_EQ(resources_with_skill_levels(data, fit, {}), fit_resource_usage(build_dogma_fit(data, fit)));
}

TEST(FitOverloadHelp, CountsTrainingPointsAtTheSkillsRank) {
    const auto data = skill_data({{3501, 0, 0, 3}}, {}, {});
    struct Case {
        int64_t skill;
        int32_t from, to;
        double want;
    };
    // For skill 3501 of rank 3, going from 4 to 5 costs 3 * (256000 - 45255) = 632235 points.
    // Levels outside 0 to 5 are held to that range for the price only; the step still reports -1
    // and 9 as given.
    const Case cases[] = {
        {3501, 4, 5, 3 * (256000.0 - 45255)},
        {3501, 0, 1, 3 * 250.0},
        {3501, -1, 9, 3 * 256000.0},   // levels held to 0 and 5
        {3501, 3, 3, 0},
        {9999, 0, 2, 1415},            // no such skill: rank 1
        {kModule, 0, 1, 250},          // no attribute 275: rank 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(skill_training_step(*data, c.skill, c.from, c.to), step(c.skill, c.want, c.from, c.to)) << c.skill;

    // Steps 1 and 3 tie and keep their order. The zeros are listed with -0.0 first but must come
    // out with 0.0 first, which a plain comparison would not do, as it takes them for equal.
    std::vector<TrainingStep> steps = {step(1, 100, 0, 1), step(2, 300, 0, 1), step(3, 100, 0, 1),
                                       step(4, -0.0, 0, 1), step(5, 0.0, 0, 1)};
    std::ranges::stable_sort(steps, cmp_training_by_cost);
    Ids order;
    for (const TrainingStep& s : steps) order.push_back(s.skill);
    EXPECT_EQ(order, (Ids{2, 1, 3, 5, 4}));
}

constexpr int64_t kShieldBonusAttr = 9001, kAddShieldEffect = 600;

struct ModuleType {
    int64_t id = 0;
    double cpu = 0, grid = 0, calibration = 0, shield = 0;
    // Names the type this one is a version of; a parent itself has none.
    std::optional<int64_t> parent;
};

// At most one swap is offered per fitted type, with as many modules replaced as the fit needs and
// no more.
TEST(ModuleSwapOptions, OffersOneSwapPerModuleTypeThatMakesTheFitFit) {
    // Holds the part of an option that can be written down by hand; its figures and score are
    // checked against a fresh evaluation below.
    struct WantOption {
        int64_t from, to;
        uint64_t count;
        bool operator==(const WantOption&) const = default;
    };
    struct Case {
        std::string label;
        std::vector<ModuleType> types;
        Ids fitted;
        std::vector<WantOption> want;
        Needs hull = {100, 100, 10};
        std::set<int64_t> unusable = {};
    };
    // In the first case three modules take 120 of 100 CPU. One swap to 2001 leaves 110 and two
    // leave exactly 100, so the count is 2. A single swap to 2002 would fit too, but 2001 brings
    // shield and wins. In the last case 2000 and 2100 score the same, and 2000 comes first
    // although 2100 was fitted before it.
    const Case cases[] = {
        {"three identical modules, the first two swapped",
         {{2000, 40}, {2001, 30, 0, 0, 300, 2000}, {2002, 10, 0, 0, 0, 2000}}, {2000, 2000, 2000},
         {{2000, 2001, 2}}},
        {"a version swapped in everywhere", {{2000, 60}, {2001, 45, 0, 0, 0, 2000}}, {2000, 2000},
         {{2000, 2001, 2}}},
        {"one the pilot can't use, one needing as much CPU while only CPU is over",
         {{2000, 40, 10}, {2001, 0, 0, 0, 0, 2000}, {2002, 40, 0, 0, 0, 2000}}, {2000, 2000, 2000}, {},
         {100, 100, 10}, {2001}},
        {"grid over: a version needing less grid", {{2000, 10, 150}, {2001, 10, 50, 0, 0, 2000}}, {2000},
         {{2000, 2001, 1}}},
        {"of two versions scoring the same, the first", {{2000, 150}, {2001, 10, 0, 0, 0, 2000},
         {2002, 20, 0, 0, 0, 2000}}, {2000}, {{2000, 2001, 1}}},
        {"one that would never fit the calibration", {{2000, 150}, {2001, 10, 0, 20, 0, 2000}}, {2000}, {}},
        {"calibration over only: no candidates", {{2000, 10, 0, 20}, {2001, 0, 0, 0, 0, 2000}}, {2000}, {}},
        {"best score first, equal scores by the smaller type id",
         {{2000, 45}, {2001, 5, 0, 0, 0, 2000}, {2100, 45}, {2101, 5, 0, 0, 0, 2100}, {2200, 45},
          {2201, 5, 0, 0, 600, 2200}},
         {2100, 2000, 2200}, {{2200, 2201, 1}, {2000, 2001, 1}, {2100, 2101, 1}}},
    };
    for (const Case& c : cases) {
        FittingDataBuilder b;
        // Adds a module's own shield amount to the hull's 3000, which gives two versions that both
        // fit a reason to score differently.
        b.effect(kAddShieldEffect, 0, {item_modifier("shipID", 263, kShieldBonusAttr, 2)});
        b.type(kHull, {.category = kShipCategory,
                       .attrs = {{263, 3000}, {48, c.hull.cpu}, {11, c.hull.grid}, {1132, c.hull.calibration}}});
        for (const ModuleType& t : c.types)
            b.type(t.id, {.category = kModuleCategory,
                          .attrs = {{50, t.cpu}, {30, t.grid}, {1153, t.calibration}, {kShieldBonusAttr, t.shield}},
                          .effects = {kAddShieldEffect}, .variant_of = t.parent});
        const auto data = b.build();
        EngineFit fit{.ship = kHull};
        for (int64_t t : c.fitted) fit.modules.push_back({t, 1, std::nullopt});
        const EngineFit before = fit;
        // The caller supplies both the versions of a type and the test for whether the pilot can
        // use one, so the table can ban a type without setting up skills.
        const SwapOptions got = module_swap_options(
            data, fit, kPvpActivity, [&](int64_t t) { return other_versions(*data, t); },
            [&](int64_t t) { return !c.unusable.contains(t); });
        EXPECT_EQ(fit, before) << c.label;
        EXPECT_EQ(got.base, compute_fit_stats(data, fit)) << c.label;
        std::vector<WantOption> options;
        for (const SwapOption& o : got.options) {
            options.push_back({o.from, o.to, o.count});
            // Swapping the same number of modules by hand and evaluating the whole fit must give
            // the same figures, so a shortcut in the search can't drift from the real result.
            EXPECT_EQ(o.figures, compute_fit_stats(data, fit_swap_type(fit, o.from, o.to, o.count))) << c.label;
            EXPECT_EQ(o.score, score_fit_against(kPvpActivity, got.base, o.figures)) << c.label;
            EXPECT_TRUE(o.figures.fits) << c.label;
        }
        // Compares the order as well, best score first.
        EXPECT_EQ(options, c.want) << c.label;
    }
}

}  // namespace
}  // namespace vantrel::domain
