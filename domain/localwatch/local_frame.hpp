// The frame of the Local member list in a picture of the Local window: the
// divider line between chat and member list (tested at a column, searched near
// an expected column, or searched in the first columns of a narrow window),
// the scrollbar that shows the list is longer than the window, and whether
// found rows have the heights and pitch of the interface scale. The Local
// reader and the Local check call them before and after reading the rows.
#pragma once
#include "base/picture.hpp"
#include "domain/localwatch/local_rows.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace vantrel::domain::localwatch {

// A divider runs down column x from row y: on at least 70 % of the rows of the
// test band the column is 4 brightness levels above both pixels two columns away.
bool divider_line_test(const Picture& picture, uint32_t y, uint32_t x);

// The best divider near `expected_x`: candidates from one column profile,
// pulled towards the expected column by 0.3 levels a pixel, tested best first.
std::optional<uint32_t> find_divider_line(const Picture& picture, uint32_t y, uint32_t expected_x);

// For a narrow window: the first of columns 2 .. 8 × scale / 0.9 that runs as a
// divider (neighbours one pixel away); 0 when none.
uint32_t find_vertical_divider(const Picture& picture, uint32_t y, double scale);

// A scrollbar at the right edge: a column 17 to 9 (at scale 0.9) from the
// right that is 15 levels above its neighbours two columns away on 18
// consecutive rows from row y down.
bool has_scrollbar(const Picture& picture, uint32_t y, double scale);

// Row heights 7 to 16 and row pitch 11 to 34, all times scale / 0.9.
bool local_rows_fit_scale(std::span<const LocalRow> rows, double scale);

}  // namespace vantrel::domain::localwatch
