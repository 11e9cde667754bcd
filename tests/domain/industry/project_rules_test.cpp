/*
 * Covers the rules a project follows apart from its game and sale updates: reading status words,
 * finding projects, handing out ids, limiting quantities, spreading jobs over pilots, adding up
 * money and writing the shopping list. Most are tables of inputs and expected results. The money
 * tests pass blueprints, prices and job costs in as maps or lookups, and a lookup without a price
 * returns nothing instead of 0.
 */
#include "domain/industry/industry_project.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::domain {
namespace {

// The highest id value is kept out of use, so that next_id can always stand one above the last id
// handed out.
constexpr uint64_t kTop = std::numeric_limits<uint64_t>::max();

// Only letter case is forgiven. A trailing space isn't trimmed, and a near word such as "built"
// isn't matched.
TEST(ProjectRules, ReadsStatusWordsWithoutAsciiCase) {
    const std::pair<std::string_view, std::optional<ProjectStatus>> cases[] = {
        {"Building", ProjectStatus::building}, {"DONE", ProjectStatus::done}, {"sold", ProjectStatus::sold},
        {"pLaNnEd", ProjectStatus::planned},   {"built", std::nullopt},       {"", std::nullopt},
        {"Done ", std::nullopt},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(project_status_from_str(text), want) << text;
}

TEST(ProjectRules, FindsTheFirstProjectWithAnId) {
    std::vector<Project> projects{Project{.id = 3, .name = "a"}, Project{.id = 5, .name = "b"}, Project{.id = 5, .name = "c"}};
    EXPECT_EQ(find_project_by_id(std::span<const Project>(projects), 5)->name, "b");
    EXPECT_EQ(find_project_by_id(std::span<const Project>(projects), 4), nullptr);
    // The overload for a mutable span points into the caller's vector, so a write through it
    // changes the project itself. An unknown id gives a null pointer, to be checked before use.
    find_project_by_id(std::span<Project>(projects), 3)->name = "changed";
    EXPECT_EQ(projects[0].name, "changed");
}

TEST(ProjectRules, HandsOutIdsAboveEveryIdInTheBook) {
    struct Case {
        uint64_t next_id;
        std::vector<uint64_t> project_ids;
        std::vector<uint64_t> job_ids;   // all on the first project
        std::optional<uint64_t> id;      // nothing: no free id
        uint64_t stored_next;
    };
    // The id is the larger of next_id and one above the highest project or job id, and at least 1:
    // a counter of 7 with job 40 gives 41 and stores 42. A highest id of kTop - 1 already refuses,
    // as the next would be kTop.
    const Case cases[] = {
        {0, {}, {}, 1, 2},
        {7, {1}, {40}, 41, 42},
        {50, {1}, {40}, 50, 51},
        {0, {9}, {}, 10, 11},
        {kTop - 2, {}, {}, kTop - 2, kTop - 1},
        {kTop - 1, {}, {}, kTop - 1, kTop},
        {kTop, {}, {}, std::nullopt, kTop},
        {3, {1}, {kTop}, std::nullopt, 3},
        {3, {kTop}, {}, std::nullopt, 3},
        {3, {1}, {kTop - 1}, std::nullopt, 3},
    };
    for (const auto& c : cases) {
        Book book;
        book.next_id = c.next_id;
        for (uint64_t id : c.project_ids) book.projects.push_back(Project{.id = id});
        for (uint64_t id : c.job_ids) book.projects.at(0).jobs.push_back(Job{.id = id});
        const Book before = book;
        auto got = allocate_project_id(book);
        if (c.id) {
            ASSERT_TRUE(got.has_value()) << c.next_id;
            EXPECT_EQ(*got, *c.id) << c.next_id;
        } else {
            ASSERT_FALSE(got.has_value()) << c.next_id;
            EXPECT_EQ(got.error().text, kNoFreeProjectIdText);
            EXPECT_EQ(book, before) << "a refusal leaves the book as it was";
        }
        EXPECT_EQ(book.next_id, c.stored_next) << c.next_id;
    }
}

TEST(ProjectRules, LimitsTheWantedQuantity) {
    // The limit itself is still allowed; one more is refused.
    EXPECT_EQ(MUST(check_project_quantity(10'000'000)), 10'000'000);
    auto over = check_project_quantity(10'000'001);
    ASSERT_FALSE(over.has_value());
    EXPECT_EQ(over.error().text, "A project takes at most 10,000,000 of one item. Type a smaller number.");
}

TEST(ProjectRules, SpreadsJobsOverThePilotsWithMostFreeSlots) {
    // Pairs of pilot and free slots. Pilot 2 leads with 2 and gets the first job, which leaves
    // both at 1; the tie goes to pilot 1, and pilot 2 takes the third.
    const std::vector<std::pair<int64_t, int64_t>> ab{{1, 1}, {2, 2}};
    EXPECT_EQ(assign_job_pilots(3, ab), (std::vector<int64_t>{2, 1, 2}));
    EXPECT_EQ(assign_job_pilots(4, ab), (std::vector<int64_t>{2, 1, 2, 1})) << "free slots may go below 0";
    // With no pilots the jobs are still listed, each with pilot 0 for nobody.
    EXPECT_EQ(assign_job_pilots(2, {}), (std::vector<int64_t>{0, 0}));
    EXPECT_TRUE(assign_job_pilots(0, ab).empty());
}

TEST(ProjectRules, MaterialSpendLeavesOutWhatTheProjectMadeItself) {
    constexpr int64_t kPart = 100, kShip = 200;
    // One ship run needs 4 parts and 10 of type 34. Only the parts are made by the project, so
    // only their value, 4 times 1000, can come off the ship's material cost.
    const PlanBlueprintMap blueprints{{kShip, PlanBlueprint{{{kPart, 4}, {34, 10}}, 1}}};
    const MeLookup me_zero = [](int64_t) { return 0; };
    const PriceLookup prices = [](int64_t type) -> std::optional<double> {
        if (type == kPart) return 1000.0;
        return std::nullopt;
    };
    struct Case {
        std::string name;
        std::vector<Job> jobs;
        double spend;
    };
    // These 10 finished parts are the stock the ships draw from. The job has no game link, so Done
    // alone is enough for its parts to count.
    const Job made{.id = 1, .type_id = kPart, .runs = 10, .status = ProjectStatus::done};
    const Job ship{.id = 2, .type_id = kShip, .runs = 1, .status = ProjectStatus::building, .material_cost = 50'000};
    Job in_game = made;
    // With a game link, Done isn't enough: "ready" means the parts haven't been collected, so they
    // can't have gone into a ship.
    in_game.esi_job = 77;
    in_game.game = "ready";
    Job delivered = in_game;
    delivered.game = "delivered";
    Job sold_some = made;
    sold_some.status = ProjectStatus::selling;
    // 8 of the 10 parts are sold, so 2 are left and the deduction is 2 times 1000.
    sold_some.sold = 8;
    Job planned_ship = ship;
    planned_ship.status = ProjectStatus::buying;
    Job cheap_ship = ship;
    cheap_ship.material_cost = 1000;
    const Case cases[] = {
        {"made parts are taken out", {made, ship}, 50'000 - 4 * 1000},
        {"a Done job still in the game made nothing yet", {in_game, ship}, 50'000},
        {"a delivered one did", {delivered, ship}, 46'000},
        {"sold units are gone", {sold_some, ship}, 48'000},
        {"jobs before Building spend nothing", {made, planned_ship}, 0},
        {"never below 0", {made, cheap_ship}, 0},
        {"the second ship takes what the first left", {made, ship, ship}, 46'000 + 46'000},
    };
    for (const auto& c : cases) {
        Project p;
        p.jobs = c.jobs;
        EXPECT_DOUBLE_EQ(project_material_spend(p, blueprints, me_zero, 1.0, prices), c.spend) << c.name;
    }
    Project three{.jobs = {made, ship, ship, ship}};
    // The stock is shared and runs down in job order: 4, 4, then the last 2. Deducting 4 for each
    // ship would count two parts that were never made.
    EXPECT_DOUBLE_EQ(project_material_spend(three, blueprints, me_zero, 1.0, prices), 46'000 * 2 + 48'000)
        << "10 parts cover two ships fully and half of the third";
}

TEST(ProjectRules, TotalsSpentToSpendRevenueAndUnits) {
    Project p;
    // The units would pass INT64_MAX when added up, so the sum has to stop there instead of
    // overflowing.
    p.targets = {{1, 5, Purpose::keep}, {2, 0, Purpose::sell}, {3, -4, Purpose::keep}, {4, INT64_MAX, Purpose::keep}};
    p.jobs = {Job{.status = ProjectStatus::planned, .fee = 1, .revenue = 10},
              Job{.status = ProjectStatus::building, .fee = 2},
              Job{.status = ProjectStatus::sold, .fee = 4, .revenue = 20}};
    p.costs = {Cost{"haul", 100}};
    BuildPlan plan;
    // What is still to buy is the quantity less both stocks: 10 - 3 - 2 = 5 for type 34. Type 35
    // has more than it needs and counts as 0, not as a credit, and type 36 has no price and adds
    // nothing.
    plan.buys = {BuyLine{.type_id = 34, .quantity = 10, .from_here = 3, .from_elsewhere = 2},
                 BuyLine{.type_id = 35, .quantity = 1, .from_here = 5},
                 BuyLine{.type_id = 36, .quantity = 9}};
    plan.steps = {PlanStep{.type_id = 1, .runs = 3, .make = true}, PlanStep{.type_id = 2, .runs = 0, .make = false}};
    const PriceLookup price = [](int64_t t) -> std::optional<double> {
        if (t == 34) return 2.0;
        return std::nullopt;
    };
    // The huge cost for other types would show at once if the step that isn't made were charged.
    const JobCostLookup job_cost = [](int64_t t) { return t == 1 ? 50.0 : 1e9; };
    const ProjectTotals totals = project_totals(p, plan, 1000, price, job_cost);
    // Spent is the given 1000 for materials, the fees 2 and 4, and the haul. The Planned job's fee
    // of 1 is left out because that job hasn't started, yet its revenue still counts towards the
    // 30.
    EXPECT_EQ(totals, (ProjectTotals{.spent = 1000 + 2 + 4 + 100, .to_spend = 5 * 2.0 + 3 * 50.0, .revenue = 30,
                                     .units = INT64_MAX}));
}

TEST(ProjectRules, ShoppingListForTheMultibuyWindow) {
    const std::vector<std::pair<std::string, int64_t>> items{{"Tritanium", 1000}, {"Pyerite", 0}, {"Mexallon", 5}};
    // Lines with a quantity of 0 or less are dropped, and the line break stands only between
    // items, not after the last.
    EXPECT_EQ(shopping_list_text(items), "Tritanium 1000\nMexallon 5");
    const std::vector<std::pair<std::string, int64_t>> zeros{{"Tritanium", 0}, {"Pyerite", -1}};
    EXPECT_EQ(shopping_list_text(zeros), "");
}

}  // namespace
}  // namespace vantrel::domain
