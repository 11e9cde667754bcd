/*
 * Scales the saved window to the picture, cuts it at the edges and tests the result against sizes
 * that grow with the scale.
 */
#include "domain/localwatch/local_box.hpp"

#include "domain/localwatch/pixel_terms.hpp"

#include <algorithm>

namespace vantrel::domain::localwatch {

LocalBox place_local_box(const SavedLocalWindow& s, uint32_t width, uint32_t height) {
    // The floor of 1 avoids a division by zero when no area size was saved.
    const double sx = width / std::max(s.area_width, 1.0);
    const double sy = height / std::max(s.area_height, 1.0);
    LocalBox b;
    b.scale = sx;
    b.left = std::min(round_u32(s.left * sx), width);
    b.top = std::min(round_u32(s.top * sy), height);
    // `left` is already at most `width`, so the subtraction can't wrap; the same holds for `top`
    // and `height`.
    b.width = std::min(round_u32(s.width * sx), width - b.left);
    b.height = std::min(round_u32(s.height * sy), height - b.top);
    const uint32_t list = round_u32(s.list_width * sx);
    b.list_left = b.width < list ? b.left : b.left + (b.width - list);
    return b;
}

bool chat_is_narrow(uint32_t chat_width, double scale) { return 55.55555555555556 * scale > chat_width; }

bool last_row_cut(std::span<const LocalRow> rows, const LocalBox& box) {
    return !rows.empty() && box.scale / 0.9 * 27 + rows.back().top > box.height;
}

}  // namespace vantrel::domain::localwatch
