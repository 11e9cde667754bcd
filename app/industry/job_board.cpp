#include "app/industry/job_board.hpp"

#include "app/pagekit/chart_kit.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/small_charts.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace vantrel::app {

namespace {

// A gap shorter than a quarter hour is no time to start anything.
constexpr double kShortestFree = 0.25;
constexpr double kTickHours = 6;

std::string free_label(std::span<const std::string> suggestions, size_t& next) {
    if (next >= suggestions.size()) return "Free";
    return "Free · start " + suggestions[next++];
}

}  // namespace

bool board_bar_running(const BoardBar& bar) { return bar.start <= 0 && bar.end > 0; }

std::string render_board_job_bar(double window, std::string_view css_class, double start, double end,
                                 std::string_view label) {
    const double left = std::min(window, std::max(0.0, start)) / window * 100;
    const double width = std::min(window, std::max(0.0, end)) / window * 100 - left;
    const std::string text = html_escape(label);
    // The label sits in a box of its own, inset from the bar's ends: a bar shorter
    // than its label stays as long as its job and shows no part of a letter on its border.
    return fmt::format(R"(<b class="{}" style="left:{}%;width:{}%" title="{}"><span>{}</span></b>)", css_class,
                       chart_number(left), chart_number(width), text, text);
}

std::string board_axis_ticks(double span_hours, int first, int last) {
    std::string out;
    for (int i = first; i <= last; ++i) {
        out += board_hour_tick(span_hours, i);
        if (i == std::numeric_limits<int>::max()) break;
    }
    return out;
}

std::string render_job_board(std::span<const BoardRow> rows, double window) {
    if (rows.empty() || !std::isfinite(window) || !(window > 0)) return {};
    const double ticks = std::floor(window / kTickHours);
    const int last = ticks >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(ticks);
    std::string out = R"(<div class="board"><div class="board-axis"><span class="now">NOW</span>)";
    out += board_axis_ticks(window, 1, last);
    out += "</div>";
    for (const BoardRow& row : rows) {
        const auto busy = std::count_if(row.lanes.begin(), row.lanes.end(), [](const std::vector<BoardBar>& lane) {
            return std::any_of(lane.begin(), lane.end(), board_bar_running);
        });
        // Shared by the row's lanes, so each free stretch offers the next idea.
        size_t next = 0;
        std::string lanes;
        for (const std::vector<BoardBar>& lane : row.lanes) {
            lanes += R"(<div class="bl">)";
            double cursor = 0;
            for (const BoardBar& bar : lane) {
                if (!(bar.end > 0 && bar.start < window)) continue;
                if (bar.start - cursor >= kShortestFree)
                    lanes += render_board_job_bar(window, "free", cursor, bar.start, free_label(row.suggestions, next));
                lanes += render_board_job_bar(window, "job", bar.start, bar.end, bar.label);
                // Written as a comparison so an end that is not a number leaves the cursor where it was.
                if (bar.end > cursor) cursor = bar.end;
            }
            if (window - cursor >= kShortestFree)
                lanes += render_board_job_bar(window, "free", cursor, window, free_label(row.suggestions, next));
            lanes += "</div>";
        }
        fmt::format_to(std::back_inserter(out),
                       R"(<div class="bp"><div class="bn"><b>{}</b> <span class="muted">{} / {}</span></div>)"
                       R"(<div class="bls">{}</div></div>)",
                       html_escape(row.name), busy, row.lanes.size(), lanes);
    }
    out += "</div>";
    return out;
}

}  // namespace vantrel::app
