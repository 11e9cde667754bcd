/*
 * Checks the HTML timeline that render_job_board draws for a list of rows, each with lanes of bars
 * and a shared list of suggestions. Times are hours from now and are turned into percentages of
 * the window, so the expected strings are mostly worked-out positions. Small helpers write the
 * expected bars, and lanes_of cuts the lanes out of a board with one row. Later tests compare
 * whole boards and the axis ticks on their own.
 */
#include "app/industry/job_board.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Takes the percentages as finished text, so the renderer's rounding to two decimals is tested and
// not repeated here. The label goes in as given, twice, so a caller must pass it already escaped.
std::string job(std::string_view left, std::string_view width, std::string_view label) {
    return std::string(R"(<b class="job" style="left:)") + std::string(left) + "%;width:" + std::string(width) +
           R"(%" title=")" + std::string(label) + R"("><span>)" + std::string(label) + "</span></b>";
}
// The same shape as a job bar apart from its class, for the stretches in which a lane has nothing
// to do.
std::string free_bar(std::string_view left, std::string_view width, std::string_view label) {
    return std::string(R"(<b class="free" style="left:)") + std::string(left) + "%;width:" + std::string(width) +
           R"(%" title=")" + std::string(label) + R"("><span>)" + std::string(label) + "</span></b>";
}

// The lanes of the board's one row.
std::string lanes_of(const std::string& board) {
    const size_t at = board.find(R"(<div class="bls">)");
    if (at == std::string::npos) return "";
    // The opening tag is 17 characters long, and the 18 taken off the end are three closing div
    // tags of 6 each. This holds only for a board with a single row; with more, the later rows
    // would be included.
    const size_t from = at + 17;
    return board.substr(from, board.size() - from - 18);   // without the closing divs of the lanes, row and board
}

TEST(JobBoard, DrawsEachLaneFromItsBarsAndTheSharedSuggestions) {
    struct Case {
        std::string what;
        std::vector<std::vector<BoardBar>> lanes;
        std::vector<std::string> suggestions;
        std::string want;
    };
    // Positions are shares of 48 hours. A job from -2 to 3 starts at 0 and is 3/48 = 6.25% wide.
    // One from 1.1 to 5 starts at 2.29% and ends at 10.42%, with free bars on both sides. A gap of
    // 0.2 hours is left blank, and the job still starts at its own 0.42%. An end past the window
    // or at infinity is cut at 100%. An end that is NaN draws nothing, so the whole lane counts as
    // free.
    const Case cases[] = {
        {"job from -2 to 3 h, then free", {{{-2, 3, "A"}}}, {},
         R"(<div class="bl">)" + job("0.00", "6.25", "A") + free_bar("6.25", "93.75", "Free") + "</div>"},
        {"gap of 1.1 h is free first", {{{1.1, 5, "A"}}}, {"X ×2"},
         R"(<div class="bl">)" + free_bar("0.00", "2.29", "Free · start X ×2") + job("2.29", "8.12", "A") +
             free_bar("10.42", "89.58", "Free") + "</div>"},
        {"gap of 0.2 h is none", {{{0.2, 48, "A"}}}, {},
         R"(<div class="bl">)" + job("0.42", "99.58", "A") + "</div>"},
        {"ended and later jobs are left out", {{{-5, 0, "old"}, {49, 50, "late"}}}, {},
         R"(<div class="bl">)" + free_bar("0.00", "100.00", "Free") + "</div>"},
        {"clipped at the window", {{{10, 100, "A"}}}, {},
         R"(<div class="bl">)" + free_bar("0.00", "20.83", "Free") + job("20.83", "79.17", "A") + "</div>"},
        {"running for good", {{{0, kInf, "running"}}}, {},
         R"(<div class="bl">)" + job("0.00", "100.00", "running") + "</div>"},
        {"an end that is no number is no bar and keeps the cursor", {{{-1, kNaN, "A"}}}, {},
         R"(<div class="bl">)" + free_bar("0.00", "100.00", "Free") + "</div>"},
        {"second free stretch in another lane takes the second suggestion",
         {{{0, 24, "A"}}, {}},
         {"X ×1", "Y ×3"},
         R"(<div class="bl">)" + job("0.00", "50.00", "A") + free_bar("50.00", "50.00", "Free · start X ×1") +
             R"(</div><div class="bl">)" + free_bar("0.00", "100.00", "Free · start Y ×3") + "</div>"},
        {"escaped label", {{{-1, 1, "<a & b>"}}}, {},
         R"(<div class="bl">)" + job("0.00", "2.08", "&lt;a &amp; b&gt;") + free_bar("2.08", "97.92", "Free") +
             "</div>"},
    };
    for (const Case& c : cases) {
        // All lanes of a case go into one row, because suggestions are handed out across the lanes
        // of a row, one for each free stretch.
        const std::vector<BoardRow> rows = {{"P", c.lanes, c.suggestions}};
        EXPECT_EQ(lanes_of(render_job_board(rows, 48)), c.want) << c.what;
    }
}

TEST(JobBoard, FramesRowsUnderTheAxis) {
    // The first row has one job in two lanes, shown as 1 / 2. Its single suggestion goes to the
    // free stretch after the job, so the second lane says just Free. The next row draws on its own
    // list and starts with its own suggestion.
    const std::vector<BoardRow> rows = {{"<Al>", {{{-1, 1, "A"}}, {}}, {"X ×1"}}, {"Bo", {{}}, {"Y ×1"}}};
    const std::string want =
        R"(<div class="board"><div class="board-axis"><span class="now">NOW</span>)"
        R"(<span style="left:12.50%">+6h</span><span style="left:25.00%">+12h</span>)"
        R"(<span style="left:37.50%">+18h</span><span style="left:50.00%">+24h</span>)"
        R"(<span style="left:62.50%">+30h</span><span style="left:75.00%">+36h</span>)"
        R"(<span style="left:87.50%">+42h</span><span style="left:100.00%">+48h</span></div>)"
        R"(<div class="bp"><div class="bn"><b>&lt;Al&gt;</b> <span class="muted">1 / 2</span></div><div class="bls">)"
        R"(<div class="bl">)" + job("0.00", "2.08", "A") + free_bar("2.08", "97.92", "Free · start X ×1") +
        R"(</div><div class="bl">)" + free_bar("0.00", "100.00", "Free") + "</div></div></div>" +
        R"(<div class="bp"><div class="bn"><b>Bo</b> <span class="muted">0 / 1</span></div><div class="bls">)"
        R"(<div class="bl">)" + free_bar("0.00", "100.00", "Free · start Y ×1") + "</div></div></div></div>";
    EXPECT_EQ(render_job_board(rows, 48), want);
}

TEST(JobBoard, NothingForNoRowsOrAWindowThatIsNoPositiveNumber) {
    const std::vector<BoardRow> rows = {{"P", {{}}, {}}};
    EXPECT_EQ(render_job_board({}, 48), "");
    // Positions are divided by the window, so zero, negative, NaN and infinite values give no
    // board at all.
    for (double window : {0.0, -1.0, kNaN, kInf}) EXPECT_EQ(render_job_board(rows, window), "") << window;
    // The first tick would stand at 6 hours, beyond this window, so the axis holds only its NOW
    // mark.
    EXPECT_EQ(render_job_board(rows, 5),
              R"(<div class="board"><div class="board-axis"><span class="now">NOW</span></div>)"
              R"(<div class="bp"><div class="bn"><b>P</b> <span class="muted">0 / 1</span></div><div class="bls">)"
              R"(<div class="bl">)" + free_bar("0.00", "100.00", "Free") + "</div></div></div></div>")
        << "under 6 hours: no ticks";
}

TEST(JobBoard, AxisTicksFromFirstToLast) {
    // The arguments after the span are the first and last tick, counted in steps of 6 hours: tick
    // 1 is 6/48 = 12.50% and tick 2 is 25.00%.
    EXPECT_EQ(board_axis_ticks(48, 1, 2), R"(<span style="left:12.50%">+6h</span><span style="left:25.00%">+12h</span>)");
    // Tick 9 stands for 54 hours, or 112.5% of the span. Its position is held at 100% while its
    // label keeps the true hour.
    EXPECT_EQ(board_axis_ticks(48, 9, 9), R"(<span style="left:100.00%">+54h</span>)") << "clamped to the span";
    // A first tick after the last gives an empty string.
    EXPECT_EQ(board_axis_ticks(48, 3, 2), "");
}

}  // namespace
}  // namespace vantrel::app
