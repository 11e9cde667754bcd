// Where the Local window lies in a picture of the game client's area: the
// window's saved place in the game's units mapped onto the picture's pixels,
// cut at the picture's edges, with the column where the member list begins and
// the scale (pixels per game unit across) that sizes the list; and the two
// tests on the box that choose the divider search and see a list cut by the
// window's bottom. The pilot read and the Local check call them.
#pragma once
#include "domain/game_settings/settings_lookups.hpp"
#include "domain/localwatch/local_rows.hpp"

#include <cstdint>
#include <span>

namespace vantrel::domain::localwatch {

using game_settings::SavedLocalWindow;

struct LocalBox {
    double scale = 0;          // picture width / the saved area width
    uint32_t left = 0, top = 0;
    uint32_t width = 0, height = 0;
    uint32_t list_left = 0;    // the member list's first column, from the picture's left edge

    bool operator==(const LocalBox&) const = default;
};

// Factors W / max(area width, 1) and H / max(area height, 1); every place
// rounded halves away from zero, clamped to 32 bits, then cut at the picture:
// a window beyond it gets a width or height of 0. The list starts `list_width`
// left of the window's right edge, or at its left edge when it is narrower.
LocalBox place_local_box(const SavedLocalWindow& saved, uint32_t width, uint32_t height);

// True when the chat part left of the member list is narrower than 50 pixels
// at scale 0.9: the divider is then looked for near the window's left edge.
bool chat_is_narrow(uint32_t chat_width, double scale);

// True when the last row found starts nearer the box's bottom than a row and
// its gap take (27 pixels at scale 0.9): the list goes on below the window.
bool last_row_cut(std::span<const LocalRow> rows, const LocalBox& box);

}  // namespace vantrel::domain::localwatch
