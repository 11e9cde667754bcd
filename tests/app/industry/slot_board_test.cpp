/*
 * Checks the board that shows pilots' manufacturing slots as lanes of bars over the coming hours.
 * build_slot_board combines the scan, which knows how many jobs run, with archived jobs, which
 * have times, and covers the difference with placeholders; ideas become suggestions.
 * read_running_mfg_jobs supplies archived jobs from the database, and render_slot_board writes the
 * HTML. The current time is passed in as kNow, so results don't depend on the real clock.
 */
#include "app/industry/slot_board.hpp"

#include "core/db/db.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

constexpr int64_t kIndustry = 3380, kMass = 3387, kAdvanced = 24625;
// 2026-01-01T00:00:00Z
constexpr double kNow = 1'767'225'600;
// These times are chosen relative to kNow and have to move with it.
constexpr std::string_view kHourAgo = "2025-12-31T23:00:00Z";
constexpr std::string_view kInTwoHours = "2026-01-01T02:00:00Z";
constexpr std::string_view kInAnHour = "2026-01-01T01:00:00Z";

ScanPilot pilot(std::string name, int64_t id, int64_t industry, int64_t mass, int32_t running) {
    ScanPilot p;
    p.name = std::move(name);
    p.character_id = id;
    p.skills = {{kIndustry, industry}, {kMass, mass}};
    p.running_mfg_jobs = running;
    return p;
}

IndustryScan scan_of(std::vector<ScanPilot> pilots) {
    IndustryScan scan;
    scan.pilots = std::move(pilots);
    // Advanced Mass Production is in the index, but pilot never grants it, so slots come to 1 plus
    // the Mass Production level.
    scan.skill_index = {{"Industry", kIndustry}, {"Mass Production", kMass}, {"Advanced Mass Production", kAdvanced}};
    return scan;
}

// The fixed 2 runs are what the ×2 in a bar's label shows.
RunningJob job(int64_t character, std::string_view start, std::string_view end, double cost = 0) {
    return {character, std::string(start), std::string(end), 34, 2, cost};
}

// Looks through all lanes of the row, so the result doesn't depend on which lane a bar was put in.
size_t count_label(const BoardRow& row, std::string_view label) {
    size_t n = 0;
    for (const auto& lane : row.lanes)
        for (const auto& bar : lane) n += bar.label == label;
    return n;
}

TEST(SlotBoard, PlaceholdersStandForJobsTheArchiveLacks) {
    struct Case {
        std::string what;
        int64_t mass;   // slots = 1 + mass
        int32_t scanned;
        int archived;
        size_t placeholders;
    };
    // Placeholders are the scanned jobs less the archived ones, kept between 0 and the lanes left.
    // With 2 slots, 3 - 1 = 2 jobs are lacking but one lane is free, so 1 is drawn; a count of -4
    // gives none.
    const Case cases[] = {
        {"3 scanned, 1 archived", 3, 3, 1, 2},
        {"3 scanned, 2 archived", 3, 3, 2, 1},
        {"3 scanned, 3 archived", 3, 3, 3, 0},
        {"3 scanned, 1 archived, 2 slots", 1, 3, 1, 1},
        {"negative count", 3, -4, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<RunningJob> jobs;
        for (int i = 0; i < c.archived; ++i) jobs.push_back(job(7, kHourAgo, kInTwoHours));
        const SlotBoard board = build_slot_board(scan_of({pilot("P", 7, 1, c.mass, c.scanned)}), {}, {}, jobs, kNow);
        ASSERT_EQ(board.rows.size(), 1u) << c.what;
        EXPECT_EQ(count_label(board.rows[0], kUnarchivedJobText), c.placeholders) << c.what;
        EXPECT_EQ(board.total, c.mass + 1) << c.what;
        EXPECT_EQ(board.busy, std::min<int64_t>(c.mass + 1, c.archived + static_cast<int64_t>(c.placeholders)))
            << c.what << ": a placeholder's lane is busy";
        EXPECT_EQ(board.free, board.total - board.busy) << c.what;
    }
}

TEST(SlotBoard, CountsOnlyPilotsWithIndustryOutsideTheSkipList) {
    // Both pilots report 3 running jobs and would have 6 slots each, so the zeros below come from
    // the Industry level of 0 and the skip list, not from idle pilots.
    const IndustryScan scan = scan_of({pilot("None", 1, 0, 5, 3), pilot("Skipped", 2, 5, 5, 3)});
    const std::vector<std::string> skip = {"Skipped"};
    const SlotBoard board = build_slot_board(scan, {}, skip, {}, kNow);
    EXPECT_TRUE(board.rows.empty());
    EXPECT_EQ(board.total, 0);
    EXPECT_EQ(board.busy, 0);
    EXPECT_EQ(board.free, 0);
    EXPECT_EQ(render_slot_board(board), "");
}

TEST(SlotBoard, OnlyJobsEndingAfterNowAreBars) {
    test::TempHome home;   // no static data: every bar is a "Job"
    const std::vector<RunningJob> jobs = {job(7, "2025-12-31T20:00:00Z", kHourAgo, 5e6), job(7, kHourAgo, kInAnHour, -1),
                                          job(7, kInAnHour, kInTwoHours, 3e6)};
    const SlotBoard board = build_slot_board(scan_of({pilot("P", 7, 1, 2, 1)}), {}, {}, jobs, kNow);
    // The job that ended an hour ago is dropped, leaving one that ends at hour 1 and one that
    // starts there, with hours counted from kNow.
    ASSERT_EQ(board.bars.size(), 2u);
    EXPECT_EQ(board.bars[0].label, "Job ×2 runs");
    EXPECT_DOUBLE_EQ(board.bars[0].end_hours, 1);
    EXPECT_DOUBLE_EQ(board.bars[1].start_hours, 1);
    EXPECT_EQ(board.busy, 1) << "the job that starts in an hour is not busy now";
}

TEST(SlotBoard, SuggestionsAreNeverSharedAndNoMoreThanTheSlots) {
    std::vector<MakeIdea> ideas(4);
    const char* names[] = {"A", "B", "C", "D"};
    for (size_t i = 0; i < ideas.size(); ++i) {
        ideas[i].product_type_id = static_cast<int64_t>(100 + i);
        ideas[i].name = names[i];
        ideas[i].units_per_run = 1;
        ideas[i].units_per_day = 10;
        ideas[i].builders = {"Al", "Bo"};
    }
    ideas[1].copy_units = 3;   // a 3-run copy
    ideas[3].builders = {"Bo"};
    // From here on ideas must not grow, because passing holds pointers into it.
    std::vector<const MakeIdea*> passing;
    for (const auto& i : ideas) passing.push_back(&i);
    // Al: 2 slots, both busy; Bo: 3 slots.
    const IndustryScan scan = scan_of({pilot("Al", 1, 1, 1, 2), pilot("Bo", 2, 1, 2, 0)});
    const SlotBoard board = build_slot_board(scan, passing, {}, {}, kNow);
    ASSERT_EQ(board.rows.size(), 2u);
    // Al takes A and B, one per slot, although both slots are busy. Bo has 3 slots, but C and D
    // are all that is left. B stops at 3 because of copy_units, where the others reach 10.
    EXPECT_EQ(board.rows[0].suggestions, (std::vector<std::string>{"A ×10", "B ×3"}));
    EXPECT_EQ(board.rows[1].suggestions, (std::vector<std::string>{"C ×10", "D ×10"}));
}

TEST(SlotBoard, ReadsActiveAndPausedManufacturingJobs) {
    test::TempHome home;
    {
        // The inner block ends this connection's life before the reader opens the database.
        auto db = MUST(core::open_db(core::db_path()));
        std::string sql;
        // These rows share activity 1 and the same times, so status alone decides between them.
        // Row 5 below is the reverse: active, but with activity 3.
        const std::pair<int, std::string_view> rows[] = {{1, "active"}, {2, "paused"}, {3, "delivered"},
                                                         {4, "ready"}};
        for (const auto& [id, status] : rows)
            sql += fmt::format("INSERT INTO industry_jobs VALUES ({}, 7, 1, 1, 34, 2, 2, 0, 100, 0, '{}', '{}', '{}');",
                               id, kHourAgo, kInTwoHours, status);
        sql += fmt::format("INSERT INTO industry_jobs VALUES (5, 7, 3, 1, 34, 2, 2, 0, 100, 0, '{}', '{}', 'active');",
                           kHourAgo, kInTwoHours);
        MUST(db.exec(sql));
    }
    const std::vector<RunningJob> jobs = read_running_mfg_jobs();
    ASSERT_EQ(jobs.size(), 2u) << "active and paused manufacturing only";
    // The scan counts the paused job as running: it is drawn as a bar, not as a placeholder too.
    const SlotBoard board = build_slot_board(scan_of({pilot("P", 7, 1, 3, 2)}), {}, {}, jobs, kNow);
    ASSERT_EQ(board.rows.size(), 1u);
    EXPECT_EQ(count_label(board.rows[0], kUnarchivedJobText), 0u);
    EXPECT_EQ(board.bars.size(), 2u);
}

TEST(SlotBoard, NoDatabaseNoBars) {
    test::TempHome home;
    // Opening the database fails on a folder, and the reader has to answer with an empty list.
    std::filesystem::create_directories(core::db_path());   // a folder where the file belongs
    EXPECT_TRUE(read_running_mfg_jobs().empty());
}

TEST(SlotBoard, BlockNamesTheCounts) {
    // One scanned job without an archived one: its placeholder alone makes 1 of the 2 slots busy.
    const SlotBoard board = build_slot_board(scan_of({pilot("P", 7, 1, 1, 1)}), {}, {}, {}, kNow);
    const std::string html = render_slot_board(board);
    EXPECT_EQ(html.substr(0, html.find(R"(<div class="board">)")),
              R"(<div class="board-wrap"><div class="board-head"><h2>Slots · next 48 hours</h2>)"
              R"(<span><i class="job"></i> Running</span><span><i class="free"></i> Free · suggestion</span>)"
              R"(<span class="muted small">1 of 2 busy · 1 free now</span></div>)");
}

}  // namespace
}  // namespace vantrel::app
