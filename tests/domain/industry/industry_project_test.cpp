/*
 * Checks the build planner and the helpers around it. plan_project goes from a project's targets
 * down through their blueprints and returns steps with runs and jobs, buy lines, the stock used
 * and what is left of the targets; other functions split runs into jobs, use up stock, work out
 * hauling and read pasted item lists. A planner test fills a World, builds a Project with
 * wanting() and job(), calls plan() and inspects the result, often through step_of(). The World
 * owns the data and the callbacks the planner is given, and records each request to its splitter.
 */
#include "domain/industry/industry_project.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <limits>
#include <set>
#include <string>
#include <unordered_set>

namespace vantrel::domain {

// Failures name the values rather than dumping their bytes.
void PrintTo(const PastedItem& item, std::ostream* os) { *os << '"' << item.name << "\" x " << item.quantity; }
// gtest finds PrintTo through the namespace of the printed type, so this has to stay outside the
// unnamed namespace below.
void PrintTo(const BuyLine& l, std::ostream* os) {
    *os << "{" << l.type_id << ": " << l.quantity << ", here " << l.from_here << ", elsewhere " << l.from_elsewhere << "}";
}

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// The game data and pilots one plan is made against; the callbacks read the
// members, so a world is set up and then planned from, never copied.
struct World {
    PlanBlueprintMap blueprints;
    StockMap here, elsewhere;
    std::unordered_map<int64_t, int32_t> me;
    std::unordered_set<int64_t> owned;
    MakeRule rule = MakeRule::All;
    double factor = 1.0;
    int64_t max_per_job = 10;
    // Type and runs of each request to split, so a test can tell whether the splitter was asked
    // and for how much.
    std::vector<std::pair<int64_t, int64_t>> split_calls;

    // A type without an entry counts as ME 0.
    MeLookup me_of = [this](int64_t t) {
        auto it = me.find(t);
        return it == me.end() ? 0 : it->second;
    };
    CanMakeTest can_make = [this](int64_t t) { return owned.contains(t); };
    // Passes no capacities, so the runs are cut into jobs of at most max_per_job.
    RunSplitter split = [this](int64_t t, int64_t runs) {
        split_calls.emplace_back(t, runs);
        return runs_split_batches(runs, max_per_job, {});
    };

    World() = default;
    // The callbacks capture this, so a copied World would carry callbacks that still read the
    // original's members.
    World(const World&) = delete;

    void blueprint(int64_t product, std::vector<MaterialLine> materials, int64_t units_per_run = 1) {
        blueprints[product] = PlanBlueprint{std::move(materials), units_per_run};
    }
    // The context is put together on each call, so a test can change the World between two plans
    // and see the effect in the second.
    BuildPlan plan(const Project& p) {
        const PlanContext context{blueprints, here, elsewhere, me_of, can_make, split, factor, rule};
        return plan_project(p, context);
    }
};

Project wanting(std::vector<Target> targets) {
    Project p;
    p.id = 1;
    p.targets = std::move(targets);
    return p;
}

Job job(int64_t type_id, int64_t runs, ProjectStatus status, int64_t per_run = 1) {
    Job j;
    j.type_id = type_id;
    j.runs = runs;
    j.per_run = per_run;
    j.status = status;
    return j;
}

std::vector<int64_t> step_types(const BuildPlan& plan) {
    std::vector<int64_t> out;
    for (const PlanStep& s : plan.steps) out.push_back(s.type_id);
    return out;
}

// A type without a step fails the test but yields an empty static step, so the caller's next
// checks fail normally and don't dereference null.
const PlanStep& step_of(const BuildPlan& plan, int64_t type_id) {
    const PlanStep* s = find_plan_step(plan.steps, type_id);
    EXPECT_NE(s, nullptr) << "no step for " << type_id;
    static const PlanStep none;
    return s ? *s : none;
}

TEST(PlanProject, AProjectWithoutTargetsPlansNothing) {
    World w;
    w.blueprint(1, {{34, 10}});
    Project p = wanting({});
    // A job alone brings nothing into the plan; its type has to be reached from a target.
    p.jobs.push_back(job(1, 3, ProjectStatus::building));
    const BuildPlan plan = w.plan(p);
    EXPECT_TRUE(plan.steps.empty());
    EXPECT_TRUE(plan.buys.empty());
    EXPECT_TRUE(plan.stock_used.empty());
    EXPECT_TRUE(plan.target_left.empty());
}

TEST(PlanProject, ATargetWithoutABlueprintIsOneBuyLineFilledFromStock) {
    World w;
    w.here[34] = 30;
    w.elsewhere[34] = 50;
    // Targets of one type are merged, and the negative one adds nothing: 60 + 40 + 0 = 100. Stock
    // of 30 here and 50 elsewhere covers 80 and leaves 20.
    const BuildPlan plan = w.plan(wanting({{34, 60, Purpose::keep}, {34, 40, Purpose::sell}, {34, -5}}));
    EXPECT_TRUE(plan.steps.empty());
    EXPECT_EQ(plan.buys, (std::vector<BuyLine>{{34, 100, 30, 50}}));
    EXPECT_EQ(plan.stock_used, (StockMap{{34, 80}}));
    // The first target's purpose holds for the type: Keep, so stock counts.
    EXPECT_EQ(plan.target_left, (std::map<int64_t, int64_t>{{34, 20}}));
}

TEST(PlanProject, ABoughtTargetIsNotExploredAndRuleNoneMakesOnlyTheTargets) {
    {
        World w;
        w.blueprint(1, {{2, 5}});
        w.blueprint(2, {{3, 1}});
        Project p = wanting({{1, 4}});
        // False means buy. The target keeps its step with zero runs, but its materials are not
        // visited, so type 2 appears nowhere in the plan.
        p.choices[1] = false;
        const BuildPlan plan = w.plan(p);
        EXPECT_EQ(step_types(plan), std::vector<int64_t>{1});
        const PlanStep& s = step_of(plan, 1);
        EXPECT_FALSE(s.make);
        EXPECT_TRUE(s.chosen);
        EXPECT_EQ(s.runs, 0);
        EXPECT_EQ(plan.buys, (std::vector<BuyLine>{{1, 4, 0, 0}}));
    }
    {
        World w;
        w.rule = MakeRule::None;
        w.owned = {2};   // owning it doesn't matter under this rule
        w.blueprint(1, {{2, 1}, {3, 2}});
        w.blueprint(2, {{4, 1}});
        // Part 2 has a blueprint and so gets a step even though it is bought. Type 3 has none and
        // shows up only as a buy line.
        const BuildPlan plan = w.plan(wanting({{1, 1}}));
        EXPECT_EQ(step_types(plan), (std::vector<int64_t>{1, 2}));
        EXPECT_TRUE(step_of(plan, 1).make);
        EXPECT_FALSE(step_of(plan, 1).chosen);
        EXPECT_FALSE(step_of(plan, 2).make);
        EXPECT_EQ(step_of(plan, 2).runs, 0);
        EXPECT_EQ(step_of(plan, 2).depth, 1);
        // Most still to buy first.
        EXPECT_EQ(plan.buys, (std::vector<BuyLine>{{3, 2, 0, 0}, {2, 1, 0, 0}}));
    }
}

TEST(PlanProject, TheRuleDecidesInnerPartsAndAChoiceOverridesIt) {
    struct Case { const char* name; MakeRule rule; std::set<int64_t> owned; std::map<int64_t, bool> choices;
                  bool make; bool chosen; };
    // Target 1 is made in all cases; only part 2 varies. The chosen flag tells that the project
    // itself holds an answer for the part, whichever way it goes.
    const Case cases[] = {
        {"owned, not owned", MakeRule::Owned, {}, {}, false, false},
        {"owned, owned", MakeRule::Owned, {2}, {}, true, false},
        {"all", MakeRule::All, {}, {}, true, false},
        {"none", MakeRule::None, {2}, {}, false, false},
        {"choice to make under none", MakeRule::None, {}, {{2, true}}, true, true},
        {"choice to buy under all", MakeRule::All, {2}, {{2, false}}, false, true},
    };
    for (const Case& c : cases) {
        World w;
        w.rule = c.rule;
        w.owned = {c.owned.begin(), c.owned.end()};
        w.blueprint(1, {{2, 1}});
        w.blueprint(2, {{3, 1}});
        Project p = wanting({{1, 1}});
        p.choices = c.choices;
        const BuildPlan plan = w.plan(p);
        EXPECT_EQ(step_of(plan, 2).make, c.make) << c.name;
        EXPECT_EQ(step_of(plan, 2).chosen, c.chosen) << c.name;
        // A part's materials are explored only when it is made.
        const bool bought_material = !plan.buys.empty() && plan.buys.front().type_id == 3;
        EXPECT_EQ(bought_material, c.make) << c.name;
    }
}

TEST(PlanProject, APartReachedAtTwoDepthsIsPlannedOnceAtTheDeeperAfterBothParents) {
    World w;
    w.blueprint(1, {{5, 1}, {2, 1}});
    w.blueprint(2, {{3, 1}});
    w.blueprint(3, {{5, 2}});
    w.blueprint(5, {});
    // Type 5 is wanted once by 1 and twice by 3, which makes 3, and the longest path 1, 2, 3, 5
    // gives depth 3. Planned at depth 1, it would be settled before type 3 had asked for its two
    // units.
    const BuildPlan plan = w.plan(wanting({{1, 1}}));
    EXPECT_EQ(step_types(plan), (std::vector<int64_t>{1, 2, 3, 5}));
    const PlanStep& s = step_of(plan, 5);
    EXPECT_EQ(s.depth, 3);
    EXPECT_EQ(s.need, 3);
    EXPECT_EQ(s.runs, 3);
}

TEST(PlanProject, OpenProjectJobsComeFirstInTheJobListThenTheSplitter) {
    World w;
    w.blueprint(1, {{34, 10}}, 3);
    Project p = wanting({{1, 10}});
    // The building job's per_run of 0 counts as 1, so its 7 runs bring 7 units. The job for type
    // 99 belongs to nothing in the plan and has no effect.
    p.jobs = {job(1, 2, ProjectStatus::planned), job(1, 7, ProjectStatus::building, 0), job(99, 5, ProjectStatus::planned)};
    // 7 building units leave 3 to make: 1 run, the planned job cut to it.
    {
        const BuildPlan plan = w.plan(p);
        const PlanStep& s = step_of(plan, 1);
        EXPECT_EQ(s.in_progress, 7);
        EXPECT_EQ(s.runs, 1);
        EXPECT_EQ(s.planned_runs, 2);
        EXPECT_EQ(s.job_runs, std::vector<int64_t>{1});
        EXPECT_TRUE(w.split_calls.empty());
    }
    p.jobs[1].status = ProjectStatus::planned;   // now 9 planned runs, none building
    p.jobs[1].runs = 0;
    // Ten units at 3 a run need 4 runs. The first planned job keeps its 2, the one with zero runs
    // adds no job, and the splitter gets the other 2 and makes two jobs of 1. Four runs at 10 each
    // buy 40 of type 34.
    w.max_per_job = 1;
    const BuildPlan plan = w.plan(p);
    const PlanStep& s = step_of(plan, 1);
    EXPECT_EQ(s.runs, 4);
    EXPECT_EQ(s.planned_runs, 2);
    EXPECT_EQ(s.units_per_run, 3);
    EXPECT_EQ(s.job_runs, (std::vector<int64_t>{2, 1, 1}));
    EXPECT_EQ(w.split_calls, (std::vector<std::pair<int64_t, int64_t>>{{1, 2}}));
    EXPECT_EQ(plan.buys, (std::vector<BuyLine>{{34, 40, 0, 0}}));
}

TEST(PlanProject, MaterialUnitsPerJobAreRoundedUpAndNeverBelowTheRuns) {
    struct Case { const char* name; int64_t base; int64_t want; int32_t me; double factor; int64_t units; };
    // Amounts are worked out per job and then added. In the last row the default limit of 10 cuts
    // 25 runs into 10, 10 and 5, so 29.1, 29.1 and 14.55 become 30 + 30 + 15 = 75, while rounding
    // the total would give 73. The two rows about decimals come from 92 * 0.93 * 0.9 = 77.004 and
    // 55 * 0.99 * 0.9 = 49.005.
    const Case cases[] = {
        {"1 run at ME 10 still needs 1", 1, 1, 10, 1.0, 1},
        {"ME 10 takes a tenth", 100, 1, 10, 1.0, 90},
        {"ME above 10 counts 10", 100, 1, 50, 1.0, 90},
        {"ME below 0 counts 0", 100, 1, -5, 1.0, 100},
        {"a factor above 1 counts 1", 100, 1, 0, 1.5, 100},
        {"factor and ME together, rounded up", 100, 1, 10, 0.99, 90},
        {"every run takes one unit even at factor 0", 5, 3, 0, 0.0, 3},
        {"not a number counts 0", 5, 3, 0, std::nan(""), 3},
        {"to two decimals first: 77.004 reads 77.00", 92, 1, 7, 0.9, 77},
        {"a half hundredth goes up: 49.005 reads 49.01", 55, 1, 1, 0.9, 50},
        {"rounded up per job: 29.1 + 29.1 + 14.55, not 72.75", 3, 25, 3, 1.0, 75},
    };
    for (const Case& c : cases) {
        World w;
        w.me[1] = c.me;
        w.factor = c.factor;
        w.blueprint(1, {{34, c.base}});
        const BuildPlan plan = w.plan(wanting({{1, c.want}}));
        ASSERT_EQ(plan.buys.size(), 1u) << c.name;
        EXPECT_EQ(plan.buys[0].quantity, c.units) << c.name;
        EXPECT_EQ(step_of(plan, 1).me, c.me) << c.name;   // as looked up, not clamped
    }
}

TEST(PlanProject, WhatIsLeftOfKeepAndSellTargets) {
    // A finished job of 4 units tied to a game job, whose game status text says whether the units
    // have reached the stock yet.
    const auto done_linked = [](std::string game) {
        Job j = job(1, 4, ProjectStatus::done);
        j.esi_job = 77;
        j.game = std::move(game);
        return j;
    };
    struct Case { const char* name; Purpose purpose; int64_t stock; std::vector<Job> jobs;
                  int64_t left; int64_t covered; int64_t in_progress; int64_t runs; };
    // A keep target is covered by stock, a sell target by jobs that are done, selling or sold;
    // what is left is wanted minus covered minus building, so the first row is 10 - 4 - 3 = 3. For
    // keep, a delivered job drops out of in_progress, since its 4 units are already in the stock
    // and would count twice. An undelivered one is reported in progress, yet left and runs stay at
    // 6 for it. Covered stops at the wanted 10, however much stock or finished work there is.
    const Case cases[] = {
        {"keep 4 in stock, 10 wanted, 3 building", Purpose::keep, 4, {job(1, 3, ProjectStatus::building)}, 3, 4, 3, 3},
        {"keep: a finished job not yet delivered is still coming", Purpose::keep, 0, {done_linked("ready")}, 6, 0, 4, 6},
        {"keep: a delivered one is in the stock", Purpose::keep, 4, {done_linked("delivered")}, 6, 4, 0, 6},
        {"keep: the game's word compares exactly", Purpose::keep, 0, {done_linked("Delivered")}, 6, 0, 4, 6},
        {"keep: more stock than wanted", Purpose::keep, 25, {}, 0, 10, 0, 0},
        {"sell 6 done, 10 wanted, 2 building", Purpose::sell, 6,
         {job(1, 6, ProjectStatus::done), job(1, 2, ProjectStatus::building)}, 2, 6, 2, 2},
        {"sell: stock does not reduce what is left", Purpose::sell, 100,
         {job(1, 6, ProjectStatus::sold), job(1, 2, ProjectStatus::building)}, 2, 6, 2, 2},
        {"sell: done counts at most the wanted", Purpose::sell, 0, {job(1, 30, ProjectStatus::selling)}, 0, 10, 0, 0},
        {"sell: a finished job not yet delivered is done, not in progress", Purpose::sell, 0, {done_linked("ready")}, 6, 4,
         0, 6},
    };
    for (const Case& c : cases) {
        World w;
        w.blueprint(1, {{34, 1}});
        w.here[1] = c.stock;
        Project p = wanting({{1, 10, c.purpose}});
        p.jobs = c.jobs;
        const BuildPlan plan = w.plan(p);
        EXPECT_EQ(plan.target_left.at(1), c.left) << c.name;
        const PlanStep& s = step_of(plan, 1);
        EXPECT_EQ(s.covered, c.covered) << c.name;
        EXPECT_EQ(s.in_progress, c.in_progress) << c.name;
        EXPECT_EQ(s.runs, c.runs) << c.name;
        EXPECT_TRUE(s.is_target) << c.name;
    }
}

TEST(PlanProject, ASellTargetAlsoUsedAsAPartCountsSpareStockForTheParts) {
    // Type 2 is sold and also a material of target 1: stock beyond the units
    // already delivered covers the part's share.
    World w;
    w.blueprint(1, {{2, 3}});
    w.blueprint(2, {{34, 1}});
    w.here[2] = 10;
    Project p = wanting({{1, 1}, {2, 5, Purpose::sell}});
    p.jobs = {job(2, 4, ProjectStatus::done)};
    const BuildPlan plan = w.plan(p);
    const PlanStep& s = step_of(plan, 2);
    // 3 units for the part plus 5 for the sale.
    EXPECT_EQ(s.need, 8);
    // min(done 4, want 5) + min(stock 10 - delivered 4, need 8 - want 5).
    EXPECT_EQ(s.covered, 7);
    EXPECT_EQ(s.runs, 1);
    // Only finished jobs count towards the sale, 5 - 4 = 1, although the spare stock covers the
    // part's 3 units in full.
    EXPECT_EQ(plan.target_left.at(2), 1);
    EXPECT_EQ(plan.stock_used.at(2), 7);
}

TEST(PlanProject, BoughtPartsTakeStockHereFirstAndSortByWhatIsStillToBuy) {
    World w;
    w.blueprint(1, {{6, 1}, {4, 3}, {5, 1}, {7, 2}});
    w.blueprint(7, {{8, 1}});
    // Nothing is owned, so part 7 is bought in spite of its blueprint and its material 8 stays out
    // of the plan.
    w.rule = MakeRule::Owned;
    w.here = {{4, 3}, {7, 1}};
    w.elsewhere = {{5, 4}, {7, 5}};
    const BuildPlan plan = w.plan(wanting({{1, 2}}));
    // Still to buy: 4 -> 3, 6 -> 2, then 5 and 7 (a bought part with a blueprint)
    // -> 0 each, in the order they were planned.
    EXPECT_EQ(plan.buys, (std::vector<BuyLine>{{4, 6, 3, 0}, {6, 2, 0, 0}, {5, 2, 0, 2}, {7, 4, 1, 3}}));
    // Only units taken from elsewhere need hauling. Part 7 uses 1 unit from here and 3 from
    // elsewhere, so 3 are hauled.
    EXPECT_EQ(buy_line_to_haul(plan.buys[2]), 2);
    EXPECT_EQ(buy_line_to_haul(plan.buys[3]), 3);
    // Stock is booked by what is used, not by what exists: type 5 has 4 units elsewhere but only 2
    // are needed.
    EXPECT_EQ(plan.stock_used, (StockMap{{4, 3}, {5, 2}, {7, 4}}));
}

TEST(PlanProject, ABlueprintThatUsesItsOwnProductStopsAtDepth30) {
    World w;
    // Type 1 is its own material, so without a depth limit the walk would go round without end.
    // Each round deepens the step but adds nothing to the need: it stays 5, and type 34 is bought
    // for 5 runs at 2 each.
    w.blueprint(1, {{1, 1}, {34, 2}});
    const BuildPlan plan = w.plan(wanting({{1, 5}}));
    ASSERT_EQ(plan.steps.size(), 1u);
    EXPECT_EQ(plan.steps[0].depth, 30);
    EXPECT_EQ(plan.steps[0].need, 5);
    EXPECT_EQ(plan.buys, (std::vector<BuyLine>{{34, 10, 0, 0}}));
}

TEST(PlanProject, AnOversizedTreeIsExploredFor200000PopsAndStillPlanned) {
    // One target, 500 parts below it, 500 distinct leaves below each: the
    // stack takes the last part first and empties its leaves before the next.
    World w;
    std::vector<MaterialLine> parts;
    for (int64_t i = 0; i < 500; ++i) {
        parts.push_back({1000 + i, 1});
        std::vector<MaterialLine> leaves;
        // Each leaf id is unique across all parts, so no type is reached twice and the number of
        // pops equals the number of types seen.
        for (int64_t j = 0; j < 500; ++j) leaves.push_back({1'000'000 + i * 500 + j, 1});
        w.blueprint(1000 + i, std::move(leaves));
    }
    w.blueprint(1, std::move(parts));
    const BuildPlan plan = w.plan(wanting({{1, 1}}));
    // 1 + 400 parts, and 399 × 500 + 99 leaves: 200,000 types in all.
    EXPECT_EQ(plan.steps.size(), 401u);
    EXPECT_EQ(plan.buys.size(), 199'599u);
    // Parts are opened from 1499 downwards, and the 400th is 1100, which gets only 99 of its
    // leaves in before the limit. Part 1099 is therefore not reached, while the steps themselves
    // are listed with 1499 last.
    EXPECT_EQ(plan.steps.back().type_id, 1499);
    EXPECT_EQ(find_plan_step(plan.steps, 1099), nullptr);
}

TEST(PlanProject, QuantitiesNearThe64BitLimitSaturate) {
    {
        World w;
        w.here[1] = kMax;
        w.elsewhere[1] = kMax;
        // The wanted amounts, kMax - 1 and 5, add up to kMax instead of wrapping. Stock here
        // already fills that, so nothing is taken from elsewhere, and the sum of both stocks stops
        // at kMax too.
        const BuildPlan plan = w.plan(wanting({{1, kMax - 1}, {1, 5}}));
        EXPECT_EQ(plan.buys, (std::vector<BuyLine>{{1, kMax, kMax, 0}}));
        EXPECT_EQ(plan.stock_used.at(1), kMax);
        EXPECT_EQ(stock_on_hand(w.here, w.elsewhere, 1), kMax);
    }
    {
        World w;
        w.blueprint(1, {{3, kMax}, {3, kMax}}, 3);
        const BuildPlan plan = w.plan(wanting({{1, kMax}}));
        // kMax is not a multiple of 3, so the division rounds up to one more run. Adding 2 before
        // dividing would overflow. The two lines for material 3 are merged into one buy line, and
        // their sum saturates.
        EXPECT_EQ(step_of(plan, 1).runs, kMax / 3 + 1);
        ASSERT_EQ(plan.buys.size(), 1u);
        EXPECT_EQ(plan.buys[0].quantity, kMax);
    }
    {
        World w;
        w.blueprint(1, {{3, 1}});
        Project p = wanting({{1, 10}});
        // Here both a product, kMax runs of 2 units, and the sums over jobs go past the range. The
        // units in progress and the planned runs each stop at kMax, so nothing is left of the
        // target.
        p.jobs = {job(1, kMax, ProjectStatus::building, 2), job(1, kMax, ProjectStatus::building),
                  job(1, kMax, ProjectStatus::planned), job(1, kMax, ProjectStatus::planned)};
        const BuildPlan plan = w.plan(p);
        EXPECT_EQ(step_of(plan, 1).in_progress, kMax);
        EXPECT_EQ(step_of(plan, 1).planned_runs, kMax);
        EXPECT_EQ(plan.target_left.at(1), 0);
    }
}

TEST(RunsSplitBatches, FillsCapacitiesThenOneJobOrJobsOfTheMaximum) {
    struct Case { int64_t runs, max; std::vector<int64_t> capacities; std::vector<int64_t> want; };
    // Without capacities the runs go into jobs of the maximum. With them, each capacity is filled
    // in jobs up to the maximum and the rest becomes one job: 25 runs with capacities 12 and 4
    // give 10 + 2, then 4, then 9. That last job may exceed the maximum, as kMax - 5 does. A
    // maximum of 0 counts as 1, and a negative capacity is skipped.
    const Case cases[] = {
        {25, 10, {}, {10, 10, 5}},
        {25, 10, {12, 4}, {10, 2, 4, 9}},
        {0, 10, {}, {}},
        {0, 10, {5}, {}},
        {-3, 10, {}, {}},
        {3, 0, {}, {1, 1, 1}},
        {5, 10, {-3, 2}, {2, 3}},
        {4, 10, {9, 9}, {4}},
        {kMax, 10, {5}, {5, kMax - 5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runs_split_batches(c.runs, c.max, c.capacities), c.want) << c.runs << " by " << c.max;

    // The list stops at 1000 jobs, and the last one takes what is left: 999 jobs of 1 and one of
    // 4001 make 5000.
    const std::vector<int64_t> jobs = runs_split_batches(5000, 1, {});
    ASSERT_EQ(jobs.size(), 1000u);
    EXPECT_EQ(jobs.front(), 1);
    EXPECT_EQ(jobs[998], 1);
    EXPECT_EQ(jobs.back(), 4001);
}

TEST(PlanStock, ConsumingTakesTheFirstMapThenTheSecondNeverBelow0NorNewEntries) {
    StockMap first{{1, 5}, {2, 3}, {4, -2}};
    StockMap second{{1, 10}, {3, 4}, {4, 6}};
    // Type 1 takes 5 from the first map and the other 3 from the second, leaving 7. Type 2 needs 5
    // but has only 3, and the shortfall is dropped. The -2 of type 4 gives nothing and stays as it
    // is, so both units come from the second map. Type 9 is in neither map and gets no entry.
    consume_plan_stock(first, second, {{1, 8}, {2, 5}, {3, 1}, {4, 2}, {9, 2}});
    EXPECT_EQ(first, (StockMap{{1, 0}, {2, 0}, {4, -2}}));
    EXPECT_EQ(second, (StockMap{{1, 7}, {3, 3}, {4, 4}}));
}

TEST(PlanStock, HaulingIsWhatStockHereLeavesWithinWhatIsElsewhere) {
    struct Case { BuyLine line; int64_t haul, buy; };
    // In the first row 10 - 3 = 7 units are still needed; 5 are hauled and 2 bought. Negative
    // stock counts as 0, which also keeps kMax - (-kMax) from overflowing in the last row.
    const Case cases[] = {
        {{1, 10, 3, 5}, 5, 2},
        {{1, 10, 8, 5}, 2, 0},
        {{1, 10, 12, 5}, 0, 0},
        {{1, 0, 0, 0}, 0, 0},
        {{1, kMax, -kMax, -kMax}, 0, kMax},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(buy_line_to_haul(c.line), c.haul) << c.line.quantity << "/" << c.line.from_here;
        EXPECT_EQ(buy_line_to_buy(c.line), c.buy) << c.line.quantity << "/" << c.line.from_here;
    }
}

TEST(ParseItemQuantity, ReadsSeparatedAndMarkedWholeNumbersAboveZero) {
    struct Case { std::string_view in; std::optional<int64_t> want; };
    // A dot is a thousands separator, not a decimal point, so "1.000" is 1000. One x is allowed at
    // either end, but not two at the same end. A number too large gives no value instead of the
    // largest one. The ideographic space is trimmed at the end, while an em space between digits
    // is refused. Literals are split after a hex escape because the digits that follow would
    // otherwise be read as part of it.
    const Case cases[] = {
        {"10", 10}, {"1,000", 1000}, {"1.000", 1000}, {"1 000", 1000}, {"1\xC2\xA0" "000", 1000},
        {"x10", 10}, {"10x", 10}, {"10X", 10}, {"X10x", 10}, {"+5", 5}, {"  7\xE3\x80\x80", 7},
        {"9223372036854775807", kMax},
        {"9223372036854775808", std::nullopt}, {"xx10", std::nullopt}, {"10xx", std::nullopt},
        {"0", std::nullopt}, {"-4", std::nullopt}, {"", std::nullopt}, {"x", std::nullopt},
        {"1e3", std::nullopt}, {"many", std::nullopt}, {"12a", std::nullopt}, {"1\xE2\x80\x83" "0", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_item_quantity(c.in), c.want) << '"' << c.in << '"';
}

using Items = std::vector<PastedItem>;

TEST(ParsePastedItems, ReadsFittingsRowsAndTypedLines) {
    // Two of these names end in a number, which could also be read as a quantity. The transparent
    // comparison lets a string_view be looked up without making a string.
    const std::set<std::string, std::less<>> known{"Tritanium", "Tritanium 10", "Moon Ore 2"};
    const KnownNameTest is_known = [&](std::string_view n) { return known.contains(n); };
    // A null names pointer means the row uses is_known.
    struct Case { std::string_view in; Items want; const KnownNameTest* names = nullptr; };
    const KnownNameTest nothing_known = [](std::string_view) { return false; };
    // A known name settles what a number means: "5 Tritanium 10" is 5 of "Tritanium 10" when that
    // name is known, and 10 of "5 Tritanium" when nothing is. A number that is no valid quantity,
    // such as 0 or -4, stays in the name with quantity 1. In a fitting, the header gives the ship,
    // empty slots are skipped and the charge after a comma is dropped. Repeated names merge under
    // the first spelling, ignoring case for ASCII letters only, so the two spellings with an
    // accented first letter stay apart.
    const Case cases[] = {
        {"[Raven, My Raven]", {{"Raven", 1}}},
        {"[Raven]", {{"Raven", 1}}},
        {"[Raven ]]", {{"Raven", 1}}},
        {"[]", {}},
        {"[, x]", {}},
        {"[Raven, PvE]\n[Empty High slot]\nHeavy Missile Launcher II, Scourge Heavy Missile\n[empty low slot]\n\n"
         "Heavy Missile Launcher II, Nova Heavy Missile\nHammerhead II x5\n",
         {{"Raven", 1}, {"Heavy Missile Launcher II", 2}, {"Hammerhead II", 5}}},
        {"Hammerhead II x5", {{"Hammerhead II", 5}}},
        {"5x Hammerhead II\nhammerhead ii 3", {{"Hammerhead II", 8}}},
        {"Tritanium\t1,000\tMineral\t10 m3", {{"Tritanium", 1000}}},
        {"Tritanium\tmany", {{"Tritanium", 1}}},
        {"  \t5", {{"5", 1}}},
        {"\tTritanium\t5", {{"Tritanium", 5}}},
        {"5 Tritanium 10", {{"5 Tritanium", 10}}, &nothing_known},
        {"5 Tritanium 10", {{"Tritanium 10", 5}}},
        {"Moon Ore 2", {{"Moon Ore 2", 1}}},
        {"Moon Ore 2 x3", {{"Moon Ore 2", 3}}},
        {"Tritanium 0", {{"Tritanium 0", 1}}},
        {"Tritanium -4", {{"Tritanium -4", 1}}},
        {"Tritanium 9223372036854775808", {{"Tritanium 9223372036854775808", 1}}},
        {"Tritanium 9223372036854775807\ntritanium 5", {{"Tritanium", kMax}}},
        {"\xC3\x89mile 2\n\xC3\xA9mile 3\nRAVEN\nraven", {{"\xC3\x89mile", 2}, {"\xC3\xA9mile", 3}, {"RAVEN", 2}}},
        {"", {}},
        {"\n   \n\t\n", {}},
        {"Pyerite 10\r\nMexallon 5\r\n", {{"Pyerite", 10}, {"Mexallon", 5}}},
        {"Pyerite 10\nMexallon 5\n", {{"Pyerite", 10}, {"Mexallon", 5}}},
        {"\xFF\xFE 5\n\xC3\n[\xE2\x80", {{"\xFF\xFE", 5}, {"\xC3", 1}, {"\xE2\x80", 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_pasted_items(c.in, c.names ? *c.names : is_known), c.want) << '"' << c.in << '"';
}

// Trimming and the split into words both follow Unicode's White_Space, not the
// C library's idea of a space.
TEST(ParsePastedItems, EveryUnicodeWhiteSpaceTrimsAndSplitsAndNothingElseDoes) {
    // With no known names, "Tritanium 7" can't be taken as a name of its own, so the 7 has to be
    // read as the quantity.
    const KnownNameTest none = [](std::string_view) { return false; };
    // The line feed is left out of this list because it ends a line and does not separate words.
    const std::string_view spaces[] = {
        "\x09", "\x0B", "\x0C", "\x0D", " ", "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80",
        "\xE2\x80\x83", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
        "\xE3\x80\x80",
    };
    for (std::string_view s : spaces) {
        const std::string line = std::string(s) + "Tritanium" + std::string(s) + "7" + std::string(s);
        EXPECT_EQ(parse_pasted_items(line, none), (Items{{"Tritanium", 7}})) << line;
    }
    // Zero-width space, Mongolian vowel separator, word joiner: not white space.
    for (std::string_view s : {"\xE2\x80\x8B", "\xE1\xA0\x8E", "\xE2\x81\xA0"}) {
        // The character stays part of the word, so name, character and digit together form one
        // item with quantity 1.
        const std::string line = "Tritanium" + std::string(s) + "7";
        EXPECT_EQ(parse_pasted_items(line, none), (Items{{line, 1}})) << line;
    }
}

}  // namespace
}  // namespace vantrel::domain
