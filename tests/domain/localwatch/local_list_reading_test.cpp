// Today's reader end to end on Local windows the picture maker draws: the
// divider search, the member rows with their marks, the scrollbar test and the
// fit to the interface scale, at several scales, themes and fonts.
#include "domain/localwatch/local_frame.hpp"
#include "domain/localwatch/local_rows.hpp"
#include "domain/localwatch/pictures.hpp"
#include "synth/local_window.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace vantrel::domain::localwatch {
namespace {

// The eight marks a drawn row can have here, including none and unknown.
constexpr MarkKind kEveryMark[] = {MarkKind::none,  MarkKind::blue,   MarkKind::green, MarkKind::purple,
                                   MarkKind::grey,  MarkKind::orange, MarkKind::red,   MarkKind::unknown};

struct Read {
    // Empty when no divider was found, which differs from a divider at column 0.
    std::optional<uint32_t> divider;
    std::vector<LocalRow> rows;
    bool scrollbar = false;
    bool fit = false;
};

// What the pilot read does with the Local window's picture.
Read read_window(const synth::DrawnLocal& drawn, double scale) {
    const ListGeometry g = list_geometry_at_scale(scale);
    Read out;
    // The search is told a place 4 pixels right of the drawn line, so handing back the expected
    // column would fail the test.
    out.divider = find_divider_line(drawn.picture, g.rows_top, drawn.divider_x + 4);
    // Without a divider the whole picture is taken as the list. The other results are still filled
    // in, and the caller's check of the divider reports the miss.
    const uint32_t x = out.divider.value_or(0);
    // The crop starts at row 0, so the tops and bottoms found in it can be compared with the drawn
    // ones directly.
    const Picture list = capture_crop(drawn.picture, x, 0, drawn.picture.width - x, drawn.picture.height);
    out.rows = find_local_rows(list, g);
    out.scrollbar = has_scrollbar(drawn.picture, g.rows_top, scale);
    out.fit = local_rows_fit_scale(out.rows, scale);
    return out;
}

void expect_rows_as_drawn(const Read& read, const synth::DrawnLocal& drawn, const std::string& what) {
    // Rows cut off by the window's edge are left out; the reader is expected to skip them too.
    std::vector<const synth::DrawnRow*> whole;
    for (const auto& r : drawn.rows)
        if (r.whole) whole.push_back(&r);
    // Guards the indexing below. It ends only this helper, so the calling test goes on with its
    // own checks.
    ASSERT_EQ(read.rows.size(), whole.size()) << what;
    for (size_t i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(read.rows[i].mark, whole[i]->mark) << what << ", row " << i << " " << whole[i]->name;
        // Top and bottom may be 2 pixels off, while the mark has to be exact.
        EXPECT_NEAR(read.rows[i].top, whole[i]->text_top, 2) << what << ", row " << i;
        EXPECT_NEAR(read.rows[i].bottom, whole[i]->text_bottom, 2) << what << ", row " << i;
    }
}

TEST(LocalListReading, FindsEveryRowAndMarkAtTheGamesScales) {
    const auto names = synth::pilot_names(16, 93);
    struct Case {
        double scale;
        synth::Theme theme;
        synth::Face face;
    };
    const Case cases[] = {
        {0.9, synth::Theme::dark, synth::Face::dejavu_sans},
        {1.0, synth::Theme::slate, synth::Face::liberation_sans},
        {1.25, synth::Theme::dark, synth::Face::liberation_sans},
        {1.0, synth::Theme::dim, synth::Face::dejavu_sans},   // brightened before the search
        {0.9, synth::Theme::slate, synth::Face::dejavu_sans},
        {1.25, synth::Theme::dim, synth::Face::dejavu_sans},
    };
    for (const auto& c : cases) {
        synth::LocalWindowSpec spec;
        spec.scale = c.scale;
        spec.theme = c.theme;
        spec.face = c.face;
        // Steps of 3 through eight marks reach each one: 0, 3, 6, 1, 4, 7, 2, 5, then again. The
        // 16 members thus show each mark twice, and neighbours always differ.
        for (size_t i = 0; i < names.size(); ++i) spec.members.push_back({names[i], kEveryMark[(i * 3) % 8]});
        const auto drawn = synth::draw_local_window(spec);
        const std::string what = fmt::format("scale {} theme {} face {}", c.scale, static_cast<int>(c.theme),
                                             static_cast<int>(c.face));
        const Read read = read_window(drawn, c.scale);
        // Exact, unlike the row edges: the rows are searched in the picture cropped at this
        // column.
        EXPECT_EQ(read.divider, drawn.divider_x) << what;
        expect_rows_as_drawn(read, drawn, what);
        EXPECT_TRUE(read.fit) << what;
        EXPECT_FALSE(read.scrollbar) << what;
    }
}

TEST(LocalListReading, ALongListShowsItsScrollbarAndTheRowsInSight) {
    synth::LocalWindowSpec spec;
    spec.scale = 1.0;
    for (const auto& name : synth::pilot_names(40, 5)) spec.members.push_back({name, MarkKind::blue});
    // One red row among blue ones shows that marks are read row by row.
    spec.members[3].mark = MarkKind::red;
    // Tall enough for 12 rows and the gap below the twelfth.
    spec.height = 40 + 12 * 22 + 2;
    const auto drawn = synth::draw_local_window(spec);
    // Makes sure the drawing really has a scrollbar before the reader is asked to find it.
    ASSERT_TRUE(drawn.scrollbar);
    const Read read = read_window(drawn, 1.0);
    EXPECT_TRUE(read.scrollbar);
    expect_rows_as_drawn(read, drawn, "12 of 40 in sight");
    EXPECT_TRUE(read.fit);
}

TEST(LocalListReading, RowsOfAnotherScaleDoNotFit) {
    synth::LocalWindowSpec spec;
    spec.scale = 1.5;
    for (const auto& name : synth::pilot_names(6, 11)) spec.members.push_back({name, MarkKind::none});
    const auto drawn = synth::draw_local_window(spec);
    EXPECT_TRUE(read_window(drawn, 1.5).fit);
    // The rows are again read at their true scale of 1.5 and only judged at 0.8, so the refusal
    // comes from their size and spacing, not from a failed search.
    EXPECT_FALSE(local_rows_fit_scale(read_window(drawn, 1.5).rows, 0.8)) << "rows too tall for 0.8";
}

}  // namespace
}  // namespace vantrel::domain::localwatch
