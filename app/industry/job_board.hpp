// The timeline of the pilots' manufacturing slots: one row per pilot, one lane
// per slot, a bar per job in the window and free stretches carrying what to
// start there, under an axis of six-hour ticks. The Make tab's slot board draws it.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

// Hours from now; start is negative for a job that began in the past.
struct BoardBar {
    double start = 0;
    double end = 0;
    std::string label;   // not escaped
    bool operator==(const BoardBar&) const = default;
};
struct BoardRow {
    std::string name;
    std::vector<std::vector<BoardBar>> lanes;   // one per slot, bars in time order
    std::vector<std::string> suggestions;       // best first
    bool operator==(const BoardRow&) const = default;
};

// Started and not yet ended: the bar's lane is busy now.
bool board_bar_running(const BoardBar& bar);

// One bar of the class, clipped to [0, window].
std::string render_board_job_bar(double window, std::string_view css_class, double start, double end,
                                 std::string_view label);

// The ticks first..last (none when last < first), each "+{6 i}h" at its share of `span_hours`.
std::string board_axis_ticks(double span_hours, int first, int last);

// The whole board; empty for no rows or a window that is not a positive finite number.
std::string render_job_board(std::span<const BoardRow> rows, double window);

}  // namespace vantrel::app
