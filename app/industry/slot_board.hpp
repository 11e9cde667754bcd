// The Make tab's board of manufacturing slots for the next 48 hours: each
// counted pilot's lanes with the archived running jobs, placeholders for the
// jobs the scan saw but the archive lacks, and what to start in free slots;
// with the busy and free counts the tab's headline and figures show. The Make
// tab builds and draws it once per render; the industry summary counts levels the same way.
#pragma once
#include "app/industry/industry_state.hpp"
#include "app/industry/job_board.hpp"
#include "app/industry/project_lines.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kUnarchivedJobText = "running (not archived yet)";
inline constexpr double kSlotBoardHours = 48;

// The pilot's level of the named skill as stored; 0 when the index or the pilot lacks it.
int32_t scan_pilot_level(const ScanPilot& pilot, const domain::SkillIndex& index, std::string_view skill);
// Whether the pilot's slots count: Industry 1 or more and not left out by name.
bool slot_pilot_counted(const ScanPilot& pilot, const domain::SkillIndex& index, std::span<const std::string> skip);
int32_t scan_pilot_mfg_slots(const ScanPilot& pilot, const domain::SkillIndex& index);

// The manufacturing jobs the archive holds as running or paused; none when the
// user database can't be read.
std::vector<RunningJob> read_running_mfg_jobs();

struct SlotBoard {
    std::vector<BoardRow> rows;
    int64_t total = 0;
    int64_t busy = 0;
    int64_t free = 0;
    std::vector<RunningJobBar> bars;
};
// `passing` are the ideas that pass the Make tab's bar, ranked; `jobs` the archived running jobs.
SlotBoard build_slot_board(const IndustryScan& scan, std::span<const MakeIdea* const> passing,
                           std::span<const std::string> skip, std::vector<RunningJob> jobs, double now);
// Reads the archive and the clock itself.
SlotBoard build_slot_board(const IndustryScan& scan, std::span<const MakeIdea* const> passing,
                           std::span<const std::string> skip);

// Empty when the board has no rows.
std::string render_slot_board(const SlotBoard& board);

}  // namespace vantrel::app
