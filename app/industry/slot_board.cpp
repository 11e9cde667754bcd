/*
 * Works out how many manufacturing slots each pilot has, what fills them and what could be started
 * next. Stored jobs become bars with hours counted from now; each counted pilot's bars, plus
 * placeholders for jobs the scan saw but the archive lacks, are spread over that pilot's lanes.
 * Ideas are handed out in the same loop, so the order of pilots and ideas decides who gets which.
 * The busy and free totals are taken from the finished lanes, and the renderer only prints them.
 */
#include "app/industry/slot_board.hpp"

#include "app/industry/idea_rows.hpp"
#include "app/industry/industry_names.hpp"
#include "app/pagekit/page_clock.hpp"
#include "core/db/db.hpp"
#include "core/db/db_pool.hpp"
#include "domain/industry/industry_formulas.hpp"
#include "domain/industry/slot_lanes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <unordered_set>

namespace vantrel::app {

namespace {

// Paused jobs count too: the scan counts them as running, and leaving them out
// would draw each archived paused job a second time as a placeholder.
constexpr std::string_view kRunningJobsSql =
    "SELECT character_id, start_date, end_date, product_type_id, runs, material_cost\n"
    "                     FROM industry_jobs WHERE activity = 1 AND status IN ('active', 'paused')";

}  // namespace

// A skill name missing from the index and a skill the pilot lacks both give 0, so callers can't
// tell them apart. The clamp keeps a 64-bit level from wrapping when it is narrowed.
int32_t scan_pilot_level(const ScanPilot& pilot, const domain::SkillIndex& index, std::string_view skill) {
    const auto id = index.find(skill);
    if (id == index.end()) return 0;
    const auto level = pilot.skills.find(id->second);
    if (level == pilot.skills.end()) return 0;
    return static_cast<int32_t>(
        std::clamp<int64_t>(level->second, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Pilots without the Industry skill or named in `skip` get no row at all, so their slots are
// missing from the totals too.
bool slot_pilot_counted(const ScanPilot& pilot, const domain::SkillIndex& index, std::span<const std::string> skip) {
    if (scan_pilot_level(pilot, index, "Industry") < 1) return false;
    return std::find(skip.begin(), skip.end(), pilot.name) == skip.end();
}

int32_t scan_pilot_mfg_slots(const ScanPilot& pilot, const domain::SkillIndex& index) {
    return domain::job_slots_from_skills(scan_pilot_level(pilot, index, "Mass Production"),
                                         scan_pilot_level(pilot, index, "Advanced Mass Production"));
}

// A database that can't be opened or queried gives an empty list, and a step that fails midway
// keeps the rows read so far.
std::vector<RunningJob> read_running_mfg_jobs() {
    std::vector<RunningJob> out;
    auto db = core::pooled_db(core::db_path());
    if (!db) return out;
    auto st = (*db)->prepare(kRunningJobsSql);
    if (!st) return out;
    for (;;) {
        auto more = st->step();
        if (!more || !*more) break;
        auto character = st->int_at(0);
        auto start = st->text_at(1);
        auto end = st->text_at(2);
        auto runs = st->int_at(4);
        auto cost = st->real_at(5);
        // One unreadable value drops only its own row. The product is left out of this test
        // because it may be null.
        if (!character || !start || !end || !runs || !cost) continue;
        RunningJob job{*character, std::move(*start), std::move(*end), std::nullopt, *runs, *cost};
        // A null product keeps the job without one; a product that is present but not an integer
        // drops the job.
        if (!st->col_null(3)) {
            auto product = st->int_at(3);
            if (!product) continue;
            job.product_type_id = *product;
        }
        out.push_back(std::move(job));
    }
    return out;
}

SlotBoard build_slot_board(const IndustryScan& scan, std::span<const MakeIdea* const> passing,
                           std::span<const std::string> skip, std::vector<RunningJob> jobs, double now) {
    // Collected first because `jobs` is moved into running_job_bars below and can't be read
    // afterwards.
    std::vector<int64_t> products;
    for (const RunningJob& job : jobs)
        if (job.product_type_id) products.push_back(*job.product_type_id);
    NameTable names;
    for (auto& [id, name] : type_names(products)) names.emplace(id, std::move(name));

    SlotBoard board;
    board.bars = running_job_bars(std::move(jobs), now, names);
    // One product is offered to one pilot only, so two pilots never start the same thing.
    std::unordered_set<int64_t> suggested;
    for (const ScanPilot& pilot : scan.pilots) {
        if (!slot_pilot_counted(pilot, scan.skill_index, skip)) continue;
        const int32_t slots = scan_pilot_mfg_slots(pilot, scan.skill_index);
        std::vector<domain::JobBar> spans;
        int64_t started = 0;
        for (const RunningJobBar& bar : board.bars) {
            if (bar.character_id != pilot.character_id) continue;
            spans.push_back({bar.start_hours, bar.end_hours, bar.label});
            // Hour 0 is now, so only jobs that have already begun count against the scan's number
            // of running jobs.
            if (bar.start_hours <= 0) ++started;
        }
        // The scan's count is held between 0 and the slots. With 5 running, 10 slots and 3 started
        // bars, 2 placeholders are added; with only 4 slots the count becomes 4 and 1 is added.
        // When the archive has as many or more, the loop does not run.
        const int64_t counted = std::min<int64_t>(std::max<int32_t>(pilot.running_mfg_jobs, 0), slots);
        for (int64_t k = counted - started; k > 0; --k)
            spans.push_back({0, std::numeric_limits<double>::infinity(), std::string(kUnarchivedJobText)});

        BoardRow row{pilot.name, {}, {}};
        // The order of the tests matters: an idea is marked as suggested only once this pilot can
        // build it and has room for it. A pilot with 1 slot takes the first fitting idea and
        // stops, leaving the second for the next pilot. The limit is all slots, busy ones
        // included.
        for (const MakeIdea* idea : passing) {
            if (std::find(idea->builders.begin(), idea->builders.end(), pilot.name) == idea->builders.end()) continue;
            if (std::cmp_greater_equal(row.suggestions.size(), slots)) break;
            if (!suggested.insert(idea->product_type_id).second) continue;
            row.suggestions.push_back(fmt::format("{} ×{}", idea->name, idea_runs(*idea)));
        }
        // Takes `spans` over, so every bar and placeholder must be in it by now.
        for (auto& lane : domain::assign_slot_lanes(slots, std::move(spans))) {
            auto& drawn = row.lanes.emplace_back();
            for (auto& bar : lane) drawn.push_back({bar.start, bar.end, std::move(bar.label)});
        }
        board.rows.push_back(std::move(row));
    }
    // A lane is busy once if any of its bars is running, however many it holds: 11 lanes with a
    // running bar in 7 give 7 busy and 4 free.
    for (const BoardRow& row : board.rows) {
        board.total += static_cast<int64_t>(row.lanes.size());
        for (const auto& lane : row.lanes)
            if (std::any_of(lane.begin(), lane.end(), board_bar_running)) ++board.busy;
    }
    board.free = board.total - board.busy;
    return board;
}

// Supplies the stored jobs and the page's clock; the longer form takes both as arguments, so it
// can be run with fixed ones.
SlotBoard build_slot_board(const IndustryScan& scan, std::span<const MakeIdea* const> passing,
                           std::span<const std::string> skip) {
    return build_slot_board(scan, passing, skip, read_running_mfg_jobs(), page_now());
}

std::string render_slot_board(const SlotBoard& board) {
    // No counted pilot means no board, not even its heading.
    if (board.rows.empty()) return {};
    return fmt::format(
        R"(<div class="board-wrap"><div class="board-head"><h2>Slots · next 48 hours</h2>)"
        R"(<span><i class="job"></i> Running</span><span><i class="free"></i> Free · suggestion</span>)"
        R"(<span class="muted small">{} of {} busy · {} free now</span></div>{}</div>)",
        board.busy, board.total, board.free, render_job_board(board.rows, kSlotBoardHours));
}

}  // namespace vantrel::app
