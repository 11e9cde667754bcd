/*
 * Paints a made-up chat window and reports where everything landed, so that a reader's findings
 * can be compared with known positions. Every default size is scaled from one factor, then the
 * layers go on in order: plain panel, backdrop mix, title and chat text, divider, member rows,
 * scrollbar. Later layers cover earlier ones, so only the panel is ever see-through. Each row's
 * text position comes from its box, its icon position from the text baseline, and both are
 * recorded as they are drawn. A seeded name maker supplies members.
 */
#include "synth/local_window.hpp"

#include "domain/localwatch/pixel_terms.hpp"

#include <algorithm>
#include <array>
#include <random>
#include <set>

namespace vantrel::synth {

namespace {

using domain::localwatch::round_u32;

struct Colours {
    Rgb background, title, text, chat, divider, scrollbar;
    double icon_light;   // icons are drawn this much of their full colour
};

Colours colours_of(Theme theme) {
    switch (theme) {
        case Theme::slate:
            return {{32, 36, 44}, {50, 54, 62}, {228, 230, 234}, {175, 178, 184}, {80, 86, 96}, {120, 126, 138}, 1.0};
        case Theme::dim:
            return {{8, 8, 10}, {20, 20, 24}, {118, 118, 120}, {95, 95, 98}, {34, 36, 40}, {56, 58, 62}, 0.6};
        case Theme::dark:
        default:
            return {{16, 18, 22}, {36, 38, 44}, {205, 205, 208}, {160, 162, 166}, {62, 66, 74}, {96, 100, 110}, 1.0};
    }
}

// Full colours of each mark's icon, picked inside today's reader's colour
// rules for that kind, and the colour of the sign drawn on it.
struct IconLook {
    Rgb fill, sign;
    char shape;   // '+', '-' or '!'
};

IconLook icon_of(MarkKind mark) {
    switch (mark) {
        case MarkKind::blue: return {{35, 95, 215}, {240, 240, 240}, '+'};
        case MarkKind::green: return {{45, 170, 55}, {240, 240, 240}, '+'};
        case MarkKind::purple: return {{165, 60, 200}, {240, 240, 240}, '+'};
        case MarkKind::grey: return {{185, 185, 185}, {60, 60, 60}, '-'};
        case MarkKind::orange: return {{235, 135, 25}, {240, 240, 240}, '-'};
        case MarkKind::red: return {{205, 35, 35}, {240, 240, 240}, '-'};
        case MarkKind::unknown: return {{130, 40, 40}, {240, 240, 240}, '!'};
        case MarkKind::none: break;
    }
    // For a row without a mark; draw_local_window tests for that first and doesn't ask for an
    // icon.
    return {{0, 0, 0}, {0, 0, 0}, ' '};
}

// Rounds to the nearest step and stops at 255: orange's 235 at light 0.6 becomes 141.
Rgb dimmed(Rgb c, double light) {
    for (auto& v : c) v = static_cast<uint8_t>(std::min(255.0, v * light + 0.5));
    return c;
}

// Paints columns x0 .. x1 - 1 and rows y0 .. y1 - 1. The bounds are signed and cut to the picture
// first, so a shape partly or wholly outside is clipped, and a crossed range paints nothing.
void fill(Picture& p, int64_t x0, int64_t y0, int64_t x1, int64_t y1, Rgb c) {
    x0 = std::max<int64_t>(x0, 0), y0 = std::max<int64_t>(y0, 0);
    x1 = std::min<int64_t>(x1, p.width), y1 = std::min<int64_t>(y1, p.height);
    for (int64_t y = y0; y < y1; ++y)
        for (int64_t x = x0; x < x1; ++x) {
            uint8_t* px = p.pixels.data() + p.offset(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            px[0] = c[0], px[1] = c[1], px[2] = c[2];
        }
}

void draw_icon(Picture& p, int64_t x, int64_t y, int64_t side, MarkKind mark, double light, Rgb background) {
    const IconLook look = icon_of(mark);
    const Rgb body = dimmed(look.fill, light), sign = dimmed(look.sign, light);
    fill(p, x, y, x + side, y + side, body);
    // Cut corners, so the icon reads as a badge rather than a block.
    for (int64_t cx : {x, x + side - 1})
        for (int64_t cy : {y, y + side - 1}) fill(p, cx, cy, cx + 1, cy + 1, background);
    // Stroke width and margin follow the icon's side. At side 11 both are 2: the bar covers rows 4
    // and 5 and columns 2 to 8, and the '!' has its stem in rows 2 to 5, a gap at row 6 and its
    // dot in rows 7 and 8.
    const int64_t t = std::max<int64_t>(1, (side + 3) / 6), inset = std::max<int64_t>(2, side / 5);
    const int64_t mid = y + (side - t) / 2, mid_x = x + (side - t) / 2;
    if (look.shape == '+' || look.shape == '-') fill(p, x + inset, mid, x + side - inset, mid + t, sign);
    if (look.shape == '+') fill(p, mid_x, y + inset, mid_x + t, y + side - inset, sign);
    if (look.shape == '!') fill(p, mid_x, y + inset, mid_x + t, y + side - inset - t - 1, sign);
    if (look.shape == '!') fill(p, mid_x, y + side - inset - t, mid_x + t, y + side - inset, sign);
}

// The longest start of `text` whose pen advance stays within `room` pixels.
std::string fitted(Face face, uint32_t size, std::string text, int32_t room) {
    // The test for empty text ends the loop when room is negative, as it can be in a very narrow
    // column; the result is then an empty string.
    while (!text.empty() && text_advance(face, size, text) > room) {
        text.pop_back();
        while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
        if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
    }
    return text;
}

}  // namespace

DrawnLocal draw_local_window(const LocalWindowSpec& spec) {
    const double k = spec.scale / 0.9;
    // Sizes are given as at scale 0.9 and never fall below one pixel: sz(20) is 20 at scale 0.9
    // and 40 at 1.8.
    auto sz = [k](double v) { return std::max(1u, round_u32(v * k)); };
    const Colours col = colours_of(spec.theme);
    const uint32_t chat_w = spec.chat_width ? spec.chat_width : sz(120);
    const uint32_t list_w = spec.list_width ? spec.list_width : sz(150);
    const uint32_t pitch = spec.row_pitch ? spec.row_pitch : sz(20);
    const uint32_t title_h = sz(18), first_top = sz(36), font = std::max(6u, sz(12));
    const uint32_t n = static_cast<uint32_t>(spec.members.size());
    const uint32_t W = chat_w + list_w;
    // Three members at scale 0.9 need 36 + 3 × 20 + 8 = 104 rows.
    const uint32_t H = spec.height ? spec.height : first_top + n * pitch + sz(8);

    DrawnLocal out;
    out.picture.width = W;
    out.picture.height = H;
    out.picture.pixels.resize(static_cast<size_t>(W) * H * 3);
    Picture& p = out.picture;
    fill(p, 0, 0, W, H, col.background);
    fill(p, 0, 0, W, title_h, col.title);
    // Must come before any text, icon or line is drawn, or those would be mixed too. A backdrop of
    // another size is ignored and the window stays opaque. At opacity 0.25 a panel value of 16
    // over 200 becomes 154.
    if (spec.backdrop && spec.backdrop->width == W && spec.backdrop->height == H && spec.backdrop->whole()) {
        const double a = std::clamp(spec.opacity, 0.0, 1.0);
        for (size_t i = 0; i < p.pixels.size(); ++i)
            p.pixels[i] = static_cast<uint8_t>(a * p.pixels[i] + (1 - a) * spec.backdrop->pixels[i] + 0.5);
    }
    draw_text(p, spec.face, std::max(6u, sz(11)), static_cast<int32_t>(sz(6)), static_cast<int32_t>(title_h - sz(5)),
              "Local", col.text);

    // A few chat lines, so the divider is searched beside text as in the game.
    const uint32_t chat_font = std::max(6u, sz(11)), chat_pitch = sz(16);
    const char* chat[] = {"[ 19:02 ] Arkon Vell > o7", "[ 19:03 ] Sera Tide > anyone in belt?",
                          "[ 19:05 ] Quill Maro > gate is clear", "[ 19:07 ] Tovan Ress > lol"};
    for (size_t i = 0; i < std::size(chat); ++i) {
        const uint32_t base = first_top + sz(10) + static_cast<uint32_t>(i) * chat_pitch;
        if (base >= H) break;
        // Subtracted as signed numbers, so a chat part narrower than the margins gives a negative
        // room and no text, not a huge room.
        const auto line = fitted(spec.face, chat_font, chat[i], static_cast<int32_t>(chat_w) - static_cast<int32_t>(sz(14)));
        draw_text(p, spec.face, chat_font, static_cast<int32_t>(sz(6)), static_cast<int32_t>(base), line, col.chat);
    }

    out.divider_x = chat_w;
    fill(p, chat_w, title_h, chat_w + 1, H, col.divider);

    out.first_row_top = first_top;
    out.row_pitch = pitch;
    out.title_height = title_h;
    const int64_t side = sz(11);
    out.icon_side = static_cast<uint32_t>(side);
    // The name starts sz(22) into the list and keeps the same margin on the right, which leaves
    // the scrollbar's columns, sz(13) from the edge, free of text.
    const int32_t name_room = static_cast<int32_t>(list_w) - static_cast<int32_t>(sz(22) + sz(22));
    for (uint32_t i = 0; i < n; ++i) {
        const uint64_t top = uint64_t{first_top} + uint64_t{i} * pitch;
        // Tops only grow, so the first row below the window ends the list, and out.rows[i] always
        // belongs to spec.members[i].
        if (top >= H) break;
        const auto& member = spec.members[i];
        // The baseline sits below the middle of the row's box by a share of the font size. With
        // top 36, pitch 20 and font 12 it is row 49; the icon's centre is then 4 rows higher, at
        // 45, and an icon of side 11 covers rows 40 to 50.
        const int32_t baseline = static_cast<int32_t>(top + pitch / 2.0 + 0.255 * font + 0.5);
        const int32_t name_x = static_cast<int32_t>(chat_w + sz(22));
        const auto name = fitted(spec.face, font, member.name, name_room);
        const InkBox ink = draw_text(p, spec.face, font, name_x, baseline, name, col.text);
        const int64_t centre = baseline - static_cast<int64_t>(0.365 * font + 0.5);
        const int64_t icon_x = chat_w + sz(6), icon_y = centre - side / 2;
        if (member.mark != MarkKind::none)
            draw_icon(p, icon_x, icon_y, side, member.mark, col.icon_light, col.background);
        DrawnRow row;
        row.name = name;
        row.mark = member.mark;
        // Ink above the window is cut to row 0, and a name without ink gives 0 for both. Nothing
        // is cut at the bottom, so a row that isn't whole can report ink rows past the picture's
        // height.
        row.text_top = static_cast<uint32_t>(std::max(ink.top, 0));
        row.text_bottom = static_cast<uint32_t>(std::max(ink.bottom, 0));
        row.name_x = static_cast<uint32_t>(name_x);
        row.whole = top + pitch <= H;
        row.mark_x = static_cast<double>(icon_x) + side / 2.0;
        row.mark_y = static_cast<double>(icon_y) + side / 2.0;
        out.rows.push_back(std::move(row));
    }

    const bool all_fit = uint64_t{first_top} + uint64_t{n} * pitch <= H;
    if (!all_fit) {
        out.scrollbar = true;
        const uint32_t track = H > first_top ? H - first_top : 0;
        // The thumb's share of the track is the track's share of all rows: with 200 track rows and
        // 40 members at pitch 20 it is 200 × 200 / 801 = 49. The + 1 keeps the divisor above zero
        // when there are no members. The thumb sits at the top because the list is drawn from its
        // first member.
        const uint32_t thumb = std::max<uint32_t>(sz(24), static_cast<uint32_t>(uint64_t{track} * (H - first_top) /
                                                                                  (uint64_t{n} * pitch + 1)));
        const uint32_t x = W - sz(13), t = std::max(1u, sz(2));
        fill(p, x, first_top, x + t, std::min<uint64_t>(uint64_t{first_top} + thumb, H), col.scrollbar);
    }
    return out;
}

// Repeated pairs are drawn again, so a long list gets slower as the 24 × 24 = 576 pairs run out.
// After that each name also gets its own index, starting with 576, which keeps it different and
// lets the loop end. The count doesn't affect the draws, so a short list is the start of a longer
// one from the same seed.
std::vector<std::string> pilot_names(size_t count, uint32_t seed) {
    static constexpr std::array<const char*, 24> first = {
        "Arkon", "Sera", "Quill", "Tovan", "Mira", "Dax", "Ilya", "Corvin", "Yara", "Bex", "Orrin", "Jessa",
        "Kael", "Nyx", "Lorcan", "Vesna", "Halden", "Ptolan", "Rhea", "Soren", "Galya", "Wyn", "Fenna", "Zeta"};
    static constexpr std::array<const char*, 24> last = {
        "Vell", "Tidewalker", "Maro", "Ress", "Okonkwo", "Brightwater", "Kessler", "Hollis", "Draven", "Yuzuki",
        "Pilotman", "Ashgrove", "Quen", "Larkspur", "Voss", "Ironfield", "Mbeki", "Sorrow", "Calder", "Rynn",
        "Gallows", "Ferro", "Nakamura", "Ostrava"};
    std::mt19937 rng(seed);
    std::set<std::string> seen;
    std::vector<std::string> out;
    while (out.size() < count) {
        std::string name = std::string(first[rng() % first.size()]) + " " + last[rng() % last.size()];
        if (seen.size() >= first.size() * last.size()) name += " " + std::to_string(out.size());
        if (seen.insert(name).second) out.push_back(std::move(name));
    }
    return out;
}

}  // namespace vantrel::synth
