/*
 * Draws random training pictures together with the answers a network should give for them. A
 * sample's seed starts a Dice, whose draws choose scale, colours, text and layout; the picture is
 * drawn, and the labels are then worked out from the positions the drawing gave back. For a Local
 * window those positions are in window pixels and must be carried over to the resized picture
 * before they become map cells. The id sample has no map: it gives the text, and a cell box with
 * small random errors.
 */
#include "synth/training_sets.hpp"

#include "domain/localnet/scale_picture.hpp"
#include "domain/localwatch/pixel_terms.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace vantrel::synth {

namespace {

using domain::localwatch::round_u32;

// Neighbouring seeds give unrelated streams.
uint64_t mixed(uint64_t v) {
    // The added constant keeps a seed of 0 from staying 0. Every step can be undone, so two
    // different seeds never mix to the same value.
    v += 0x9E3779B97F4A7C15ull;
    v = (v ^ (v >> 30)) * 0xBF58476D1CE4E5B9ull;
    v = (v ^ (v >> 27)) * 0x94D049BB133111EBull;
    return v ^ (v >> 31);
}

// Each call takes one number from the generator. Adding, dropping or moving a draw therefore
// changes what the same seed gives from there on.
struct Dice {
    std::mt19937_64 rng;
    explicit Dice(uint64_t seed) : rng(mixed(seed)) {}
    // The top 53 bits fill a double's precision exactly, so the factor runs from 0 to just under
    // 1.
    double uniform(double lo, double hi) { return lo + (hi - lo) * (static_cast<double>(rng() >> 11) * 0x1.0p-53); }
    // n must not be 0, as the remainder would be undefined; callers make sure of that.
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(rng() % n); }
    bool chance(double p) { return uniform(0, 1) < p; }
};

// Adding 0.5 before the cut rounds to the nearest: 12.4 gives 12, 12.5 gives 13. Values outside
// the range end at 0 or 255.
uint8_t clamp_byte(double v) { return static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0)); }

// Doesn't check its bounds; x and y must lie inside the picture.
void put(Picture& p, uint32_t x, uint32_t y, Rgb c) {
    uint8_t* px = p.pixels.data() + p.offset(x, y);
    px[0] = c[0], px[1] = c[1], px[2] = c[2];
}

// x1 and y1 are exclusive. The corners are signed and cut to the picture, so a rectangle may hang
// over any edge.
void fill_rect(Picture& p, int64_t x0, int64_t y0, int64_t x1, int64_t y1, Rgb c) {
    for (int64_t y = std::max<int64_t>(y0, 0); y < std::min<int64_t>(y1, p.height); ++y)
        for (int64_t x = std::max<int64_t>(x0, 0); x < std::min<int64_t>(x1, p.width); ++x)
            put(p, static_cast<uint32_t>(x), static_cast<uint32_t>(y), c);
}

Picture blank(uint32_t w, uint32_t h) {
    Picture p;
    p.width = w;
    p.height = h;
    p.pixels.assign(size_t{w} * h * 3, 0);
    return p;
}

uint32_t cell_of(double pixel, double factor) {
    return static_cast<uint32_t>(std::max(0.0, std::floor(pixel * factor / 4.0)));
}

std::string random_id(Dice& dice) {
    std::string id;
    for (int i = 0; i < 3; ++i) id.push_back(static_cast<char>('A' + dice.below(26)));
    id.push_back('-');
    for (int i = 0; i < 3; ++i) id.push_back(static_cast<char>('0' + dice.below(10)));
    return id;
}

}  // namespace

Picture busy_backdrop(uint32_t width, uint32_t height, uint64_t seed) {
    // The samples pass their own seed here; the xor gives the backdrop a stream of its own instead
    // of a repeat of the draws the sample makes.
    Dice dice(seed ^ 0xBAC4D409ull);
    Picture p = blank(width, height);
    std::array<double, 3> top{}, bottom{};
    for (int c = 0; c < 3; ++c) top[c] = dice.uniform(0, 60), bottom[c] = dice.uniform(0, 60);
    struct Blob {
        double x, y, r;
        std::array<double, 3> colour;
    };
    std::vector<Blob> blobs(2 + dice.below(5));
    for (auto& b : blobs) {
        b.x = dice.uniform(0, width), b.y = dice.uniform(0, height), b.r = dice.uniform(15, 120);
        for (auto& c : b.colour) c = dice.uniform(0, 200);
    }
    for (uint32_t y = 0; y < height; ++y) {
        // A picture one row high has no gradient, and the test avoids a division by zero.
        const double t = height > 1 ? static_cast<double>(y) / (height - 1) : 0;
        for (uint32_t x = 0; x < width; ++x) {
            std::array<double, 3> v{};
            for (int c = 0; c < 3; ++c) v[c] = top[c] + (bottom[c] - top[c]) * t;
            for (const auto& b : blobs) {
                const double d2 = ((x - b.x) * (x - b.x) + (y - b.y) * (y - b.y)) / (b.r * b.r);
                // Past two radii a blob adds less than 2 % of its colour, so the costly exp is
                // skipped there.
                if (d2 < 4)
                    for (int c = 0; c < 3; ++c) v[c] += b.colour[c] * std::exp(-d2);
            }
            put(p, x, y, {clamp_byte(v[0]), clamp_byte(v[1]), clamp_byte(v[2])});
        }
    }
    // Stars, and now and then a block of some other window behind.
    const uint32_t stars = width * height / 120;
    for (uint32_t i = 0; i < stars; ++i) {
        const auto b = clamp_byte(dice.uniform(120, 255));
        put(p, dice.below(width), dice.below(height), {b, b, clamp_byte(b * dice.uniform(0.7, 1.0))});
    }
    for (uint32_t i = dice.below(3); i > 0; --i) {
        const double x = dice.uniform(0, width), y = dice.uniform(0, height);
        const auto g = clamp_byte(dice.uniform(30, 160));
        fill_rect(p, static_cast<int64_t>(x), static_cast<int64_t>(y), static_cast<int64_t>(x + dice.uniform(10, 90)),
                  static_cast<int64_t>(y + dice.uniform(4, 40)), {g, g, clamp_byte(g * 1.1)});
    }
    return p;
}

MarkSample draw_mark_sample(uint64_t seed, const MarkSampleSpec& spec) {
    Dice dice(seed);
    MarkSample out;
    out.scale = dice.uniform(0.8, 1.5);
    // The sizes below are written for a 90 % window; k brings them to the drawn scale. At scale
    // 1.35 k is 1.5, and 36 becomes 54.
    const double k = out.scale / 0.9;
    // Both ends are included, and max_rows must not be under min_rows, or the difference wraps.
    const uint32_t rows = spec.min_rows + dice.below(spec.max_rows - spec.min_rows + 1);

    LocalWindowSpec window;
    window.scale = out.scale;
    const auto names = pilot_names(rows, static_cast<uint32_t>(mixed(seed)));
    for (uint32_t i = 0; i < rows; ++i) window.members.push_back({names[i], static_cast<MarkKind>(dice.below(7))});
    window.theme = static_cast<Theme>(dice.below(3));
    window.face = dice.chance(0.5) ? Face::dejavu_sans : Face::liberation_sans;
    window.chat_width = round_u32(dice.uniform(60, 180) * k);
    window.list_width = round_u32(dice.uniform(120, 220) * k);
    // Rows 3.8 map cells apart once at 90 %, as the column reading expects.
    window.row_pitch = std::max(1u, round_u32(dice.uniform(14.6, 15.8) * k));
    const uint32_t first_top = std::max(1u, round_u32(36 * k)), tail = std::max(1u, round_u32(8 * k));
    window.height = first_top + rows * window.row_pitch + tail;
    // Cuts the window after 1 to rows - 1 whole rows plus part of the next. One row can't be cut
    // this way: below(0) would divide by zero. With may_cut false no chance is drawn, so the same
    // seed goes on differently.
    if (spec.may_cut && rows > 1 && dice.chance(0.2))
        window.height = first_top + (1 + dice.below(rows - 1)) * window.row_pitch + dice.below(window.row_pitch);
    // Lives outside the block below because window keeps only a pointer to it until
    // draw_local_window has run.
    Picture backdrop;
    if (dice.chance(0.4)) {
        backdrop = busy_backdrop(window.chat_width + window.list_width, window.height, seed);
        window.backdrop = &backdrop;
        window.opacity = dice.uniform(0.55, 0.95);
    }
    const DrawnLocal drawn = draw_local_window(window);
    out.window = drawn.picture;
    out.divider_x = drawn.divider_x;

    const double factor = 0.9 / std::max(out.scale, 0.1);
    // Scales from about 0.883 to 0.918 are close enough to 90 % that the picture is taken as
    // drawn.
    out.picture = std::abs(factor - 1) > 0.02 ? domain::localnet::scale_picture(drawn.picture, factor) : drawn.picture;
    // The true ratios are measured from the two pictures, since whole-pixel sizes or a skipped
    // resize make them differ from factor.
    const double fx = static_cast<double>(out.picture.width) / drawn.picture.width;
    const double fy = static_cast<double>(out.picture.height) / drawn.picture.height;
    // Sides round up to a multiple of 8 pixels, then count 2 cells for each 8: a width of 250
    // counts as 256 and gives 64 cells.
    out.cells_wide = (out.picture.width + 7) / 8 * 2;
    out.cells_high = (out.picture.height + 7) / 8 * 2;
    out.labels.assign(size_t{out.cells_wide} * out.cells_high, 0);

    // Marks the 3 × 3 cells around a point as unlabelled, then sets the middle one to its channel.
    // The signed coordinates let a point in column 0 have a neighbour at -1, which is skipped.
    auto label = [&](uint32_t cx, uint32_t cy, uint8_t channel) {
        for (int64_t y = int64_t{cy} - 1; y <= int64_t{cy} + 1; ++y)
            for (int64_t x = int64_t{cx} - 1; x <= int64_t{cx} + 1; ++x) {
                if (x < 0 || y < 0 || x >= out.cells_wide || y >= out.cells_high) continue;
                uint8_t& l = out.labels[static_cast<size_t>(y) * out.cells_wide + static_cast<size_t>(x)];
                // Only background cells turn into rim, so a rim never wipes out the centre of a
                // mark set earlier.
                if (l == 0) l = kUnlabelledCell;
            }
        if (channel != kUnlabelledCell && cx < out.cells_wide && cy < out.cells_high)
            out.labels[size_t{cy} * out.cells_wide + cx] = channel;
    };
    const double half = drawn.icon_side / 2.0;
    for (const auto& row : drawn.rows) {
        const uint32_t cx = cell_of(row.mark_x, fx), cy = cell_of(row.mark_y, fy);
        // Half an icon is neither a fair mark nor fair background. Its cells take no loss, and the
        // row stays out of marks and kinds.
        if (row.mark_y + half > drawn.picture.height) {
            label(cx, cy, kUnlabelledCell);   // an icon cut by the window's edge
            continue;
        }
        // Channel 0 is background, so kinds 0 to 6 become channels 1 to 7, just below the anchor's
        // 8.
        const auto channel = static_cast<uint8_t>(static_cast<uint8_t>(row.mark) + 1);
        label(cx, cy, channel);
        out.marks.push_back({cx, cy, channel});
        out.kinds.push_back(static_cast<uint8_t>(row.mark));
    }
    const LabelledCell anchor{cell_of(drawn.divider_x + 0.5, fx), cell_of(drawn.title_height + 0.5, fy), kAnchorChannel};
    label(anchor.x, anchor.y, anchor.channel);
    out.anchor = anchor;
    return out;
}

IdSample draw_id_sample(uint64_t seed) {
    Dice dice(seed);
    IdSample out;
    out.scale = dice.uniform(0.8, 1.5);
    const double s = out.scale;
    const Face face = dice.chance(0.5) ? Face::dejavu_sans : Face::liberation_sans;
    const uint32_t font = std::max(6u, round_u32(dice.uniform(11, 13) * s));
    const uint32_t pitch = std::max(8u, round_u32(20 * s));
    const auto id_x = static_cast<int32_t>(round_u32(dice.uniform(4, 20) * s));
    const auto name_x = id_x + static_cast<int32_t>(round_u32(dice.uniform(68, 84) * s));
    const uint32_t width = static_cast<uint32_t>(name_x) + round_u32(60 * s), height = 3 * pitch;

    Picture p = blank(width, height);
    const auto base = clamp_byte(dice.uniform(6, 40));
    const Rgb background{base, clamp_byte(base * dice.uniform(0.95, 1.1)), clamp_byte(base * dice.uniform(1.0, 1.3))};
    fill_rect(p, 0, 0, width, height, background);
    // The window's colour keeps 60 to 95 % of the mix, so the backdrop only shines through.
    if (dice.chance(0.3)) {
        const Picture backdrop = busy_backdrop(width, height, seed);
        const double a = dice.uniform(0.6, 0.95);
        for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = clamp_byte(a * p.pixels[i] + (1 - a) * backdrop.pixels[i]);
    }
    if (dice.chance(0.25)) {   // the selected row's highlight
        const auto h = clamp_byte(base + dice.uniform(15, 45));
        // Painted after the backdrop is mixed in, so the highlight is opaque; text comes later and
        // stays on top.
        fill_rect(p, 0, pitch, width, 2 * pitch, {h, h, clamp_byte(h * 1.1)});
    }
    const auto ink = clamp_byte(dice.uniform(150, 240));
    const Rgb colour{ink, ink, clamp_byte(ink * dice.uniform(0.9, 1.05))};

    out.text = random_id(dice);
    // Keeps 1 to 6 of the 7 characters, so the text is never empty: a draw of 3 leaves the three
    // letters and the hyphen.
    if (dice.chance(0.15)) out.text.resize(1 + dice.below(6));
    static constexpr const char* kNames[] = {"Cosmic Signature", "Wormhole", "Data Site", "Relic Site", "Gas Site",
                                             "Combat Site", "Unstable Wormhole"};
    InkBox box{};
    for (uint32_t r = 0; r < 3; ++r) {
        const auto baseline = static_cast<int32_t>(r * pitch + pitch / 2.0 + 0.36 * font + 0.5);
        // The rows above and below carry other ids, so the reader has to keep to the middle one.
        // Only that row's text and ink box are the answer.
        const std::string text = r == 1 ? out.text : random_id(dice);
        const InkBox drawn = draw_text(p, face, font, id_x, baseline, text, colour);
        if (r == 1) box = drawn;
        draw_text(p, face, font, name_x, baseline, kNames[dice.below(std::size(kNames))], colour);
    }
    // Added after the text, so letters and background are both noisy, each colour channel by its
    // own amount.
    for (auto& v : p.pixels) v = clamp_byte(v + dice.uniform(-3, 3));
    out.picture = std::move(p);

    // The cell as the scan watch finds it from the recognised word's box, give or take a pixel.
    const double left = (box.right > box.left ? box.left : id_x) - 3 * s + dice.uniform(-1.5, 1.5);
    // The cell ends 64 scaled pixels after the ink starts, or 6 before the name column if that
    // comes first. At scale 1 with ink from 12 and names from 80 it is min(76, 74) = 74, before
    // the random shift.
    const double right = std::min((box.right > box.left ? box.left : id_x) + 64 * s, name_x - 6 * s) + dice.uniform(-1.5, 1.5);
    out.x_from = static_cast<uint32_t>(std::max(0.0, left));
    out.x_to = static_cast<uint32_t>(std::max(0.0, right));
    // Text without ink has no middle, so the middle row's own centre, 1.5 pitches down, stands in.
    const double centre = box.bottom > box.top ? (box.top + box.bottom) / 2.0 : pitch * 1.5;
    out.centre_y = centre + dice.uniform(-1.0, 1.0);
    return out;
}

}  // namespace vantrel::synth
