// Today's reader of the Local member list: the list's pixel sizes at an
// interface scale, the standing marks, and the search for member rows with the
// mark each row's icon shows, all from the pixels of a picture of the member
// list. The Local reader, the alarms, the own-row checks and the Local model's
// lessons call it; names are read afterwards over the rows found here.
#pragma once
#include "base/picture.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vantrel::domain::localwatch {

// The member list's pixel sizes at one scale: each is its size at scale 0.9
// times scale / 0.9.
struct ListGeometry {
    uint32_t rows_top = 0;          // first row searched; rows above are the window's header
    uint32_t header_bottom = 0;     // a run starting above this row must pass the header rules
    uint32_t text_indent = 0;       // a header-band row's text starts at or left of this column
    uint32_t row_gap_max = 0;       // largest distance between two consecutive row tops
    uint32_t mark_left = 0;         // first column of the mark area; 1 .. mark_left - 1 is the margin
    uint32_t mark_right = 0;        // end of the mark area (not included)
    uint32_t text_left = 0;         // first column of the name text
    uint32_t tall_row = 0;          // a header-band run taller than this ...
    uint32_t header_tall_end = 0;   // ... is a member row only if it ends below this row

    bool operator==(const ListGeometry&) const = default;
};

// Every size round(v / 0.9 × scale), halves away from zero, clamped to 32 bits.
ListGeometry list_geometry_at_scale(double scale);

// A row's standing mark. The numbers are fixed: the Local model's readings and
// lessons store them.
enum class MarkKind : uint8_t { none = 0, blue = 1, green = 2, purple = 3, grey = 4, orange = 5, red = 6, unknown = 7 };

inline constexpr uint8_t kMarkKinds = 8;

// The word a text or a log line names the mark by: "no standing", "blue",
// "green", "fleet", "neutral", "orange", "red", "other".
std::string_view mark_name(MarkKind mark);

struct LocalRow {
    uint32_t top = 0;      // first picture row of the name's text
    uint32_t bottom = 0;   // first row below the text
    MarkKind mark = MarkKind::none;

    bool operator==(const LocalRow&) const = default;
};

// Per picture row: the larger of 150 and the median brightness of the text
// area (columns text_left and right) plus 35.
std::vector<uint32_t> row_text_thresholds(const Picture& picture, const ListGeometry& geometry);

// Per picture row: the text pixels of the text area (brighter than the row's
// threshold, spread under 60).
std::vector<uint32_t> row_text_counts(const Picture& picture, const ListGeometry& geometry,
                                      std::span<const uint32_t> thresholds);

// The mark of the text run of rows y0 .. y1 - 1, read from the mark area of
// those rows and three more above and below against the margin's colour.
MarkKind standing_mark(const Picture& picture, const ListGeometry& geometry, uint32_t y0, uint32_t y1);

// The row search on the picture as it is; rows from top to bottom.
std::vector<LocalRow> scan_local_rows(const Picture& picture, const ListGeometry& geometry);

// The entry point: brightens a dim list first, then searches it. Positions
// refer to the picture given. A picture whose bytes are short gives no rows.
std::vector<LocalRow> find_local_rows(const Picture& picture, const ListGeometry& geometry);

}  // namespace vantrel::domain::localwatch
