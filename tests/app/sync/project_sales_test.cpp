/*
 * Checks what open projects still lack of the things they build, and the two filters that narrow a
 * list of sales. The shortfall tests pass their own project type and a planning callback, so plans
 * are written out by hand. The filter tests check which rows stay, that their order holds, and
 * that rows are moved and not copied.
 */
#include "app/sync/project_sales.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace vantrel::app {
namespace {

// The plan is handed over by the callback in shortfalls(), so a test can state the steps directly.
struct Project {
    int64_t id = 0;
    bool archived = false;
    std::vector<BuildStep> plan;
};

// Wraps the call so that every use also checks the number of plans made. Planning an archived
// project would make planned larger than open.
ShortfallMap shortfalls(const std::vector<Project>& projects) {
    int planned = 0;
    auto map = project_shortfall_map(std::span<const Project>(projects), [&](const Project& p) {
        ++planned;
        return p.plan;
    });
    int open = 0;
    for (const auto& p : projects) open += p.archived ? 0 : 1;
    EXPECT_EQ(planned, open) << "only open projects are planned";
    return map;
}

TEST(ProjectShortfalls, CountWhatOpenProjectsStillLackOfWhatTheyBuild) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    // In a step, the second number is what is needed and the third what is there: 10 and 3 leave
    // 7. For type 104 the later 6 replaces the earlier 4 and is not added to it. For type 106,
    // kMax - (-5) would overflow, so the result stays at kMax.
    const std::vector<Project> projects = {
        {1, false,
         {{100, 10, 3, true},      // 7 short
          {101, 10, 10, true},     // covered
          {102, 10, 12, true},     // more than covered
          {103, 10, 0, false},     // bought, not built
          {104, 4, 0, true},       // the same type twice: the later step counts
          {104, 6, 0, true},
          {105, 8, 0, true},
          {105, 2, 2, true},       // a covered later step leaves the earlier shortfall
          {106, kMax, -5, true}}},  // beyond the range: held at its top
        {2, true, {{100, 50, 0, true}}},   // archived
        {3, false, {{100, 5, 1, true}}},   // the same type in another project
    };
    // The key is project and type together, so type 100 stands at 7 for project 1 and at 4 for
    // project 3. Covered types have no entry, not a zero.
    const ShortfallMap want = {
        {{1, 100}, 7}, {{1, 104}, 6}, {{1, 105}, 8}, {{1, 106}, kMax}, {{3, 100}, 4},
    };
    EXPECT_EQ(shortfalls(projects), want);
    EXPECT_TRUE(shortfalls({}).empty());
}

// The date follows from the id, odd ids giving 2026-12-31 and even ones 2026-12-30. A row can so
// be rebuilt from id and type and compared whole.
SaleRow sale(int64_t id, int64_t type) { return {id, type, 1, 10.5, "2026-12-3" + std::to_string(id % 2)}; }

TEST(SaleFilters, DropSalesToOwnPilotsAndKeepSoldTypesInOrder) {
    // The second value of each pair is the buyer.
    const std::vector<std::pair<SaleRow, int64_t>> sales = {
        {sale(1, 34), 900}, {sale(2, 35), 1}, {sale(3, 36), 901}, {sale(4, 34), 2}, {sale(5, 37), 900},
    };
    struct Case { std::unordered_set<int64_t> own; std::vector<int64_t> kept; };
    // With own pilots 1 and 2, sales 2 and 4 go, since their buyers are 2's 1 and 4's 2. Sale 1
    // stays although its own id is 1, because its buyer is 900.
    const Case cases[] = {
        {{1, 2}, {1, 3, 5}},
        {{}, {1, 2, 3, 4, 5}},   // an empty characters file keeps every sale
        {{900, 901, 1, 2}, {}},
    };
    for (const auto& c : cases) {
        std::vector<int64_t> got;
        for (const auto& r : drop_sales_to_own_characters(sales, c.own)) {
            EXPECT_EQ(r, sale(r.transaction_id, r.type_id)) << "the row comes through whole";
            got.push_back(r.transaction_id);
        }
        EXPECT_EQ(got, c.kept);
    }

    std::vector<SaleRow> rows;
    for (const auto& [row, buyer] : sales) rows.push_back(row);
    struct Types { std::unordered_set<int64_t> sold; std::vector<int64_t> kept; };
    const Types types[] = {
        {{34, 36}, {1, 3, 4}},
        {{}, {}},   // no project sells anything
        {{99}, {}},
        {{34, 35, 36, 37}, {1, 2, 3, 4, 5}},
    };
    for (const auto& t : types) {
        std::vector<int64_t> got;
        for (const auto& r : keep_sales_of_types(rows, t.sold)) got.push_back(r.transaction_id);
        EXPECT_EQ(got, t.kept);
    }
}

TEST(SaleFilters, WorkInTheListsOwnStorage) {
    std::vector<SaleRow> rows = {sale(1, 34), sale(2, 35), sale(3, 34)};
    // Kept only to compare addresses; it is not read through after the move.
    const SaleRow* storage = rows.data();
    const std::vector<SaleRow> kept = keep_sales_of_types(std::move(rows), {34});
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept.data(), storage);

    // A sale that passes is moved out of the pairs, its text with it.
    std::vector<std::pair<SaleRow, int64_t>> sales = {{sale(1, 34), 7}, {sale(2, 34), 8}};
    // A short string may sit inside the string object, where its address changes on a move. Text
    // this long has a heap buffer that a move hands on.
    sales[1].first.date = "2026-12-31T23:59:59Z, long enough to live on the heap";
    const char* text = sales[1].first.date.data();
    // Buyer 7 is an own pilot, so the first sale goes and the second has to move up to the front.
    const std::vector<SaleRow> mine = drop_sales_to_own_characters(std::move(sales), {7});
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].date.data(), text);
}

}  // namespace
}  // namespace vantrel::app
