#include "domain/localwatch/local_box.hpp"

#include "domain/localwatch/pixel_terms.hpp"

#include <algorithm>

namespace vantrel::domain::localwatch {

ClientRect place_in_client(const WindowPlacement& s, uint32_t width, uint32_t height) {
    ClientRect r;
    r.scale_x = width / std::max(s.ref_width, 1.0);
    r.scale_y = height / std::max(s.ref_height, 1.0);
    r.left = std::min(round_u32(s.left * r.scale_x), width);
    r.top = std::min(round_u32(s.top * r.scale_y), height);
    r.width = std::min(round_u32(s.width * r.scale_x), width - r.left);
    r.height = std::min(round_u32(s.height * r.scale_y), height - r.top);
    return r;
}

LocalBox place_local_box(const SavedLocalWindow& s, uint32_t width, uint32_t height) {
    const ClientRect r =
        place_in_client({std::nullopt, s.left, s.top, s.width, s.height, s.area_width, s.area_height}, width, height);
    LocalBox b;
    b.scale = r.scale_x;
    b.left = r.left;
    b.top = r.top;
    b.width = r.width;
    b.height = r.height;
    const uint32_t list = round_u32(s.list_width * b.scale);
    b.list_left = b.width < list ? b.left : b.left + (b.width - list);
    return b;
}

bool chat_is_narrow(uint32_t chat_width, double scale) { return 55.55555555555556 * scale > chat_width; }

bool last_row_cut(std::span<const LocalRow> rows, const LocalBox& box) {
    return !rows.empty() && box.scale / 0.9 * 27 + rows.back().top > box.height;
}

}  // namespace vantrel::domain::localwatch
