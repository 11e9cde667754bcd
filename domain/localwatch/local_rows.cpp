/*
 * Finds the member rows of the Local list in a picture and names the standing mark of each.
 * find_local_rows judges how bright the text is and passes either the picture or a brightened copy
 * to scan_local_rows. The scan sets a text threshold for each pixel row, counts the text pixels
 * above it, joins pixel rows into member rows and reads the icon beside each. It then drops rows
 * that look like part of the header or lie beyond a wide gap. The geometry must be made for the
 * scale of the picture, since all positions come from it.
 */
#include "domain/localwatch/local_rows.hpp"

#include "domain/localwatch/pixel_terms.hpp"

#include <algorithm>
#include <array>

namespace vantrel::domain::localwatch {

namespace {

// The lowest text threshold: however dark a row's background is, a pixel must be brighter than
// this to count as text.
constexpr uint32_t kMinThreshold = 150;
constexpr uint32_t kTextSpreadBelow = 60;
constexpr uint32_t kMarkContrast = 60;      // distance from the margin, spread, brightness margin
constexpr uint32_t kGreySpreadMax = 29;

// The colours one coloured pixel of an icon can be given, in no order.
enum class Colour : uint8_t { purple, blue, green, red, orange, unknown, count };

// The order of the tests decides, since the ranges overlap: (150, 60, 200) meets both the purple
// and the blue rule and must come out purple. Red and orange are told apart by green alone, so
// (200, 60, 50) is red and (200, 130, 40) orange.
Colour colour_of(const uint8_t* p) {
    const int r = p[0], g = p[1], b = p[2];
    if (g < r - 25 && r > 80 && b > 120) return Colour::purple;
    if (b > r + 30 && b > g + 10) return Colour::blue;
    if (g > r + 25 && g > b) return Colour::green;
    if (r < 151) return Colour::unknown;
    if (g < 90 && b < 110) return Colour::red;
    if (b < 110) return Colour::orange;
    return Colour::unknown;
}

MarkKind mark_of(Colour c) {
    switch (c) {
        case Colour::purple: return MarkKind::purple;
        case Colour::blue: return MarkKind::blue;
        case Colour::green: return MarkKind::green;
        case Colour::red: return MarkKind::red;
        case Colour::orange: return MarkKind::orange;
        default: return MarkKind::unknown;
    }
}

// The limit on spread keeps strongly coloured pixels, such as those of icons, from counting as
// text.
bool is_text_pixel(const uint8_t* p, uint32_t threshold) {
    return brightness(p) > threshold && spread(p) < kTextSpreadBelow;
}

// The value at position `rank` (from 0) of the ascending order of the counted values.
uint32_t value_at_rank(const std::array<uint32_t, 256>& counts, uint64_t rank) {
    uint64_t seen = 0;
    for (uint32_t v = 0; v < 256; ++v) {
        seen += counts[v];
        if (seen > rank) return v;
    }
    return 255;
}

}  // namespace

ListGeometry list_geometry_at_scale(double scale) {
    // The base numbers are pixels at scale 0.9, so 33 becomes 37 at scale 1.0. They fill
    // ListGeometry by position, so their order must follow its fields.
    auto at = [scale](double base) { return round_u32(base / 0.9 * scale); };
    return {at(33), at(56), at(24), at(34), at(5), at(19), at(21), at(16), at(66)};
}

std::string_view mark_name(MarkKind mark) {
    switch (mark) {
        case MarkKind::none: return "no standing";
        case MarkKind::blue: return "blue";
        case MarkKind::green: return "green";
        case MarkKind::purple: return "fleet";
        case MarkKind::grey: return "neutral";
        case MarkKind::orange: return "orange";
        case MarkKind::red: return "red";
        case MarkKind::unknown: return "other";
    }
    return "other";
}

std::vector<uint32_t> row_text_thresholds(const Picture& picture, const ListGeometry& geometry) {
    std::vector<uint32_t> out(picture.height, kMinThreshold);
    if (geometry.text_left >= picture.width || !picture.whole()) return out;
    // A count of each brightness stands in for the per-row sort: its median is the same value.
    std::array<uint32_t, 256> counts;
    const uint32_t n = picture.width - geometry.text_left;
    for (uint32_t y = 0; y < picture.height; ++y) {
        counts.fill(0);
        const uint8_t* p = picture.pixels.data() + picture.offset(geometry.text_left, y);
        for (uint32_t i = 0; i < n; ++i, p += 3) ++counts[brightness(p)];
        // The median stands for the background as long as text covers less than half of the row. A
        // median of 130 gives a threshold of 165, while 90 would give 125 and is raised to 150.
        out[y] = std::max(kMinThreshold, value_at_rank(counts, n / 2) + 35);
    }
    return out;
}

std::vector<uint32_t> row_text_counts(const Picture& picture, const ListGeometry& geometry,
                                      std::span<const uint32_t> thresholds) {
    std::vector<uint32_t> out(picture.height, 0);
    // The thresholds must come from the same picture, one for each pixel row; a shorter list gives
    // counts of 0, and so no rows, instead of a read past its end.
    if (geometry.text_left >= picture.width || !picture.whole() || thresholds.size() < picture.height) return out;
    for (uint32_t y = 0; y < picture.height; ++y) {
        const uint8_t* p = picture.pixels.data() + picture.offset(geometry.text_left, y);
        uint32_t count = 0;
        for (uint32_t x = geometry.text_left; x < picture.width; ++x, p += 3) count += is_text_pixel(p, thresholds[y]);
        out[y] = count;
    }
    return out;
}

MarkKind standing_mark(const Picture& picture, const ListGeometry& geometry, uint32_t y0, uint32_t y1) {
    if (!picture.whole()) return MarkKind::none;
    // Three more pixel rows on each side take in icon pixels above and below the text, cut at the
    // picture's edges.
    const uint32_t first = y0 >= 3 ? y0 - 3 : 0;
    const uint32_t end = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{y1} + 3, picture.height));
    const uint32_t margin_end = std::min(geometry.mark_left, picture.width);   // columns 1 .. margin_end - 1
    const uint32_t mark_end = std::min(geometry.mark_right, picture.width);

    // The background is the average colour of the margin left of the icon beside this very row, so
    // the test follows whatever shows behind the list. Without margin pixels it stays black.
    uint64_t sum[3] = {0, 0, 0}, margin_pixels = 0;
    for (uint32_t y = first; y < end; ++y)
        for (uint32_t x = 1; x < margin_end; ++x) {
            const uint8_t* p = picture.pixels.data() + picture.offset(x, y);
            for (int c = 0; c < 3; ++c) sum[c] += p[c];
            ++margin_pixels;
        }
    int bg[3] = {0, 0, 0};
    if (margin_pixels > 0)
        for (int c = 0; c < 3; ++c) bg[c] = static_cast<int>(sum[c] / margin_pixels);
    const uint32_t bg_brightness = static_cast<uint32_t>(bg[0] + bg[1] + bg[2]) / 3;

    uint32_t coloured = 0, bright = 0;
    std::array<uint32_t, static_cast<size_t>(Colour::count)> per_colour{};
    std::array<uint32_t, static_cast<size_t>(Colour::count)> first_seen{};   // order of first appearance, from 1
    uint32_t colours_seen = 0;
    for (uint32_t y = first; y < end; ++y)
        for (uint32_t x = geometry.mark_left; x < mark_end; ++x) {
            const uint8_t* p = picture.pixels.data() + picture.offset(x, y);
            if (colour_distance(p, bg[0], bg[1], bg[2]) <= kMarkContrast) continue;
            const uint32_t s = spread(p);
            // Spreads of 30 to 60 count neither as coloured nor as bright, so faintly tinted
            // pixels can't tip the decision.
            if (s > kMarkContrast) {
                ++coloured;
                const auto c = static_cast<size_t>(colour_of(p));
                if (per_colour[c]++ == 0) first_seen[c] = ++colours_seen;
            } else if (s <= kGreySpreadMax && brightness(p) > bg_brightness + kMarkContrast) {
                ++bright;
            }
        }

    // A coloured icon needs 40 coloured pixels, or 20 together with 4 bright ones. So 25 coloured
    // and 5 bright go on to the colour vote, 25 and 3 give none, and 10 coloured with 12 bright
    // give grey.
    if (coloured <= 39 && (bright < 4 || coloured < 20)) return bright >= 12 ? MarkKind::grey : MarkKind::none;
    size_t best = static_cast<size_t>(Colour::count);
    for (size_t c = 0; c < per_colour.size(); ++c) {
        if (c == static_cast<size_t>(Colour::unknown) || per_colour[c] == 0) continue;
        // The colour with the most pixels wins, and a tie goes to the one that appeared later from
        // the top left. Pixels of unknown colour don't vote.
        if (best == per_colour.size() || per_colour[c] > per_colour[best] ||
            (per_colour[c] == per_colour[best] && first_seen[c] > first_seen[best]))
            best = c;
    }
    // An icon is there, but fewer than 8 pixels agree on a colour, so it is reported as unknown
    // rather than as no mark.
    if (best == per_colour.size() || per_colour[best] < 8) return MarkKind::unknown;
    return mark_of(static_cast<Colour>(best));
}

std::vector<LocalRow> scan_local_rows(const Picture& picture, const ListGeometry& geometry) {
    std::vector<LocalRow> rows;
    if (!picture.whole()) return rows;
    const uint32_t H = picture.height, W = picture.width;
    const auto T = row_text_thresholds(picture, geometry);
    const auto N = row_text_counts(picture, geometry, T);
    const uint32_t margin_end = std::min(geometry.mark_left, W);

    uint32_t y = geometry.rows_top;
    while (y < H) {
        // A row begins where at least 3 text pixels stand on one pixel row, so a stray pixel or
        // two can't open one.
        if (N[y] < 3) {
            ++y;
            continue;
        }
        const uint32_t y0 = y;
        uint32_t y1 = H;
        // The search for the blank row that ends the text starts 6 pixel rows down, so a gap near
        // the top of the letters doesn't split a name. A start at 40 can end at 46 at the
        // earliest, and the height of 6 is then refused by the test for 7 below.
        for (uint64_t k = uint64_t{y0} + 6; k < H; ++k)
            if (N[k] == 0) {
                y1 = static_cast<uint32_t>(k);
                break;
            }
        const uint32_t h = y1 - y0;

        uint32_t tx = UINT32_MAX;
        for (uint32_t r = y0; r < y1; ++r) {
            // Later pixel rows are searched only left of the best column so far, which makes `tx`
            // the leftmost text pixel of the whole row.
            const uint32_t stop = std::min(W, tx);
            for (uint32_t x = geometry.text_left; x < stop; ++x)
                if (is_text_pixel(picture.pixels.data() + picture.offset(x, r), T[r])) {
                    tx = x;
                    break;
                }
        }
        if (tx == UINT32_MAX) tx = geometry.text_left;

        const MarkKind mark = standing_mark(picture, geometry, y0, y1);

        // Text-like pixels left of the icon column suggest something other than a member row, so
        // two of them refuse a row without a coloured mark.
        uint32_t margin_text = 0;
        if (margin_end >= 2)
            for (uint32_t r = y0; r < y1; ++r)
                for (uint32_t x = 1; x < margin_end; ++x)
                    margin_text += is_text_pixel(picture.pixels.data() + picture.offset(x, r), T[r]);

        bool passes = true;
        // Rows starting this high may be part of the header, so they face extra tests: not a tall
        // block that ends within the header zone, text starting near the left, and no grey mark.
        if (y0 < geometry.header_bottom) {
            const bool too_tall = h > geometry.tall_row && y1 <= geometry.header_tall_end;
            passes = !too_tall && tx <= geometry.text_indent && mark != MarkKind::grey;
        }
        // A coloured mark is proof enough of a member row. Rows with no mark or a grey one must
        // also have their text near the left and the margin almost free of it.
        const bool marked = mark != MarkKind::none && mark != MarkKind::grey;
        const bool plain_row = uint64_t{tx} <= 2 * uint64_t{geometry.text_indent} && margin_text < 2;
        if (h >= 7 && passes && (marked || plain_row)) rows.push_back({y0, y1, mark});
        y = y1 + 1;
        if (y1 == H) break;
    }

    // Members follow each other closely, so the first jump above `row_gap_max` ends the list, and
    // everything below it is dropped even if it looked like a row.
    for (size_t i = 1; i < rows.size(); ++i) {
        const uint32_t jump = rows[i].top > rows[i - 1].top ? rows[i].top - rows[i - 1].top : 0;
        if (jump > geometry.row_gap_max) {
            rows.resize(i);
            break;
        }
    }
    return rows;
}

std::vector<LocalRow> find_local_rows(const Picture& picture, const ListGeometry& geometry) {
    if (geometry.text_left >= picture.width || geometry.rows_top >= picture.height || !picture.whole()) return {};

    // The 21st brightest colourless pixel of the text area, from a count per
    // brightness in place of the sort.
    std::array<uint64_t, 256> counts{};
    uint64_t total = 0;
    for (uint32_t y = geometry.rows_top; y < picture.height; ++y) {
        const uint8_t* p = picture.pixels.data() + picture.offset(geometry.text_left, y);
        for (uint32_t x = geometry.text_left; x < picture.width; ++x, p += 3)
            if (spread(p) <= kGreySpreadMax) {
                ++counts[brightness(p)];
                ++total;
            }
    }
    // With fewer than 21 such pixels there is no 21st to measure, so the picture is scanned as it
    // is.
    if (total < 21) return scan_local_rows(picture, geometry);
    uint32_t v = 255;
    // Counting down from 255 stops at the 21st brightest pixel, so up to 20 stray bright ones
    // can't pass for the text's brightness.
    for (uint64_t seen = 0;; --v) {
        seen += counts[v];
        if (seen >= 21 || v == 0) break;
    }
    // Only text between 80 and 185 is lifted. Darker pictures would need a factor above 2.5, and
    // brighter ones would gain less than a tenth.
    if (v < 80 || v > 185) return scan_local_rows(picture, geometry);

    const double factor = 200.0 / v;
    std::array<uint8_t, 256> lift;
    // The factor brings the measured brightness to 200: at v = 100 it is 2, so a pixel of 80
    // becomes 160 and passes the lowest threshold of 150, while values from 128 up stop at 255.
    for (int b = 0; b < 256; ++b) lift[b] = static_cast<uint8_t>(std::min<uint32_t>(round_u32(b * factor), 255));
    Picture brightened{picture.pixels, picture.width, picture.height};
    // One table serves all three channels, which keeps the hue until a channel reaches 255 but
    // widens the spread by the same factor. Row positions don't change, so the result holds for
    // the original picture too.
    for (auto& byte : brightened.pixels) byte = lift[byte];
    return scan_local_rows(brightened, geometry);
}

}  // namespace vantrel::domain::localwatch
