// The picture maker's Local chat window, drawn by code for tests, benchmarks and
// the trainer: a title band, a chat part with a few lines, the divider, the
// member list with one row per member (standing icon, then the name in a real
// font) at any interface scale and row pitch, and a scrollbar when the members
// don't all fit. Icons are plain shapes in colours today's reader gives their
// kind; nothing of the game's own art is used.
#pragma once
#include "base/picture.hpp"
#include "domain/localwatch/local_rows.hpp"
#include "synth/glyphs.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::synth {

using domain::localwatch::MarkKind;

struct Member {
    std::string name;
    MarkKind mark = MarkKind::none;
};

// Colours of the window. `dim` draws the text so dark that the reader
// brightens the list first.
enum class Theme : uint8_t { dark, slate, dim };

struct LocalWindowSpec {
    double scale = 0.9;                  // interface scale; sizes are their 0.9 values × scale / 0.9
    std::vector<Member> members;
    uint32_t chat_width = 0;             // pixels left of the divider; 0: round(120 × scale / 0.9)
    uint32_t list_width = 0;             // pixels right of the divider; 0: round(150 × scale / 0.9)
    uint32_t height = 0;                 // 0: tall enough for every member
    uint32_t row_pitch = 0;              // 0: round(20 × scale / 0.9)
    Theme theme = Theme::dark;
    Face face = Face::dejavu_sans;
    // A see-through window: the panel's plain colours are mixed with what lies
    // behind it (the same size as the window) at this opacity; text and icons
    // are drawn over the mix. No backdrop: an opaque window.
    const Picture* backdrop = nullptr;
    double opacity = 1.0;
};

// A member row as drawn: its place in the window, its name's ink rows (where
// today's reader should find the row) and its mark.
struct DrawnRow {
    std::string name;
    MarkKind mark = MarkKind::none;
    uint32_t text_top = 0, text_bottom = 0;   // name ink, half-covered pixels
    uint32_t name_x = 0;                      // where the name's pen starts, window columns
    bool whole = false;                       // the row's box lies inside the window
    double mark_x = 0, mark_y = 0;            // the icon's centre (where it would be on a row without one)
};

struct DrawnLocal {
    Picture picture;
    uint32_t divider_x = 0;        // the divider's column; the member list starts there
    uint32_t title_height = 0;     // the title band's rows; the divider starts below them
    uint32_t icon_side = 0;
    uint32_t first_row_top = 0;    // top of the first row's box
    uint32_t row_pitch = 0;
    bool scrollbar = false;        // drawn when some member doesn't fit
    std::vector<DrawnRow> rows;    // every member whose row starts inside the window
};

DrawnLocal draw_local_window(const LocalWindowSpec& spec);

// Pilot-like names ("Arkon Vell", "Sera Tidewalker") chosen by seed, all different.
std::vector<std::string> pilot_names(size_t count, uint32_t seed);

}  // namespace vantrel::synth
