/*
 * Draws two scanner windows into RGB pictures and notes the box of each word that leaves ink. Both
 * draw functions work out the height from the number of results, fill the window, then write the
 * text through a Pen, which adds to the picture and to the word list in one step. A row's centre
 * is stored as the row is drawn, so picture, boxes and centres stay in step.
 */
#include "synth/scanner_windows.hpp"

#include "base/utf8.hpp"
#include "domain/localwatch/pixel_terms.hpp"

#include <algorithm>

namespace vantrel::synth {

namespace {

using domain::localwatch::round_u32;

constexpr Rgb kBackground{18, 20, 24}, kTitleBand{34, 36, 42}, kText{200, 202, 206}, kDim{150, 152, 156};

// Pixel sizes at scale 1.
constexpr double kTitleBandHeight = 24, kTitleLine = 12, kFilterLine = 36, kTitlesLine = 60, kFontSize = 12;

// Refers to the scanner being built, so the picture must have its full size before the first line
// is drawn. line takes window pixels; px turns a scale-1 length into them.
struct Pen {
    DrawnScanner& out;
    double s;
    Face face;
    uint32_t font;

    int32_t px(double v) const { return static_cast<int32_t>(round_u32(v * s)); }

    // Each word of `text` from column x, centred on row `centre`; gives where the text ends.
    int32_t line(double x, double centre, std::string_view text, Rgb colour) {
        // The baseline lies 0.36 of the font size under the centre, so that the letters sit around
        // it: font 12 on centre 60 gives 64.82, cut to 64.
        const auto baseline = static_cast<int32_t>(centre + 0.36 * font + 0.5);
        const int32_t space = text_advance(face, font, " ");
        auto pen = static_cast<int32_t>(x);
        for (std::string_view word : split_white_space(text)) {
            const InkBox ink = draw_text(out.picture, face, font, pen, baseline, word, colour);
            // A word that leaves no ink gets no box, but the pen still moves past it.
            if (ink.bottom > ink.top)
                out.words.push_back({std::string(word), double(ink.left), double(ink.top), double(ink.right - ink.left),
                                     double(ink.bottom - ink.top)});
            pen += text_advance(face, font, word) + space;
        }
        // This column is one space past the last word, as a space is added after each one;
        // filtered_label relies on that gap.
        return pen;
    }
};

// `to` is exclusive and is cut to the picture's height, so a title band taller than the window
// can't write past the pixels.
void fill_rows(Picture& p, uint32_t from, uint32_t to, Rgb colour) {
    for (uint32_t y = from; y < std::min(to, p.height); ++y)
        for (uint32_t x = 0; x < p.width; ++x) std::copy(colour.begin(), colour.end(), p.pixels.begin() + p.offset(x, y));
}

Picture window(uint32_t width, uint32_t height, double s) {
    Picture p{std::vector<uint8_t>(size_t{width} * height * 3), width, height};
    fill_rows(p, 0, height, kBackground);
    fill_rows(p, 0, round_u32(kTitleBandHeight * s), kTitleBand);
    return p;
}

void filtered_label(Pen& pen, double x, std::string_view count) {
    if (count.empty()) return;
    const int32_t end = pen.line(pen.px(x), kFilterLine * pen.s, count, kDim);
    pen.line(end + pen.px(1), kFilterLine * pen.s, "Filtered", kDim);
}

}  // namespace

DrawnScanner draw_probe_scanner(const ProbeScannerSpec& spec) {
    const double s = spec.scale;
    const uint32_t pitch = spec.row_pitch ? spec.row_pitch : std::max(1u, round_u32(20 * s));
    const double first = kTitlesLine * s + pitch;
    // Without results the list still takes one row's room, which also keeps size() - 1 from
    // wrapping. At scale 1 with three results, first is 80, last is 120 and the height is 120 + 10
    // + 130 = 260.
    const double last = first + pitch * (std::max<size_t>(spec.results.size(), 1) - 1);
    const uint32_t height = round_u32(last + pitch / 2.0 + pitch * spec.rows_below + 130 * s);

    DrawnScanner out;
    out.picture = window(round_u32(390 * s), height, s);
    Pen pen{out, s, spec.face, std::max(6u, round_u32(kFontSize * s))};
    const int32_t id_x = pen.px(10), name_x = pen.px(86), group_x = pen.px(230), signal_x = pen.px(330);

    pen.line(pen.px(8), kTitleLine * s, "Probe Scanner", kText);
    filtered_label(pen, 280, spec.filtered);
    // Leaving the titles out doesn't move the rows: first counts from the titles' line either way.
    if (spec.titles) {
        pen.line(id_x, kTitlesLine * s, "ID", kDim);
        pen.line(name_x, kTitlesLine * s, "Name", kDim);
        pen.line(group_x, kTitlesLine * s, "Group", kDim);
        pen.line(signal_x, kTitlesLine * s, "Signal", kDim);
    }
    for (size_t r = 0; r < spec.results.size(); ++r) {
        const ProbeResult& row = spec.results[r];
        const double centre = first + static_cast<double>(pitch * r);
        pen.line(id_x, centre, row.id, kText);
        pen.line(name_x, centre, row.name, kText);
        pen.line(group_x, centre, row.group, kText);
        pen.line(signal_x, centre, row.signal, kText);
        out.row_centres.push_back(centre);
    }
    pen.line(pen.px(10), height - 40 * s, "Analyze", kText);
    return out;
}

DrawnScanner draw_dscan_window(const DscanWindowSpec& spec) {
    const double s = spec.scale;
    const uint32_t pitch = std::max(1u, round_u32(20 * s));
    const double first = kTitlesLine * s + pitch;
    const double last = first + pitch * (std::max<size_t>(spec.results.size(), 1) - 1);
    // At scale 1 with three results last is 120, the height 220 and list_end 148, so every row
    // shows. A given height of 180 puts list_end at 108: the rows at 80 and 100 are drawn, the one
    // at 120 isn't.
    const uint32_t height = spec.height ? spec.height : round_u32(last + 100 * s);

    DrawnScanner out;
    out.picture = window(round_u32(420 * s), height, s);
    Pen pen{out, s, spec.face, std::max(6u, round_u32(kFontSize * s))};
    const int32_t name_x = pen.px(10), type_x = pen.px(150), distance_x = pen.px(320);

    pen.line(pen.px(8), kTitleLine * s, "Directional Scanner", kText);
    filtered_label(pen, 300, spec.filtered);
    pen.line(name_x, kTitlesLine * s, "Name", kDim);
    pen.line(type_x, kTitlesLine * s, "Type", kDim);
    pen.line(distance_x, kTitlesLine * s, "Distance", kDim);
    // The list ends above the window's bottom line; rows past it are out of sight.
    const double list_end = height - 72 * s;
    for (size_t r = 0; r < spec.results.size(); ++r) {
        const double centre = first + static_cast<double>(pitch * r);
        // Centres only grow, so the first row out of sight ends the loop. row_centres can then be
        // shorter than spec.results.
        if (centre >= list_end) break;
        const DscanResult& row = spec.results[r];
        pen.line(name_x, centre, row.name, kText);
        pen.line(type_x, centre, row.type, kText);
        pen.line(distance_x, centre, row.distance, kText);
        out.row_centres.push_back(centre);
    }
    const double bottom_line = height - 20 * s;
    pen.line(pen.px(10), bottom_line, "Range", kDim);
    pen.line(pen.px(60), bottom_line, "14.3 AU", kText);
    if (!spec.angle.empty()) {
        pen.line(pen.px(200), bottom_line, "Angle", kDim);
        pen.line(pen.px(250), bottom_line, spec.angle, kText);
    }
    return out;
}

}  // namespace vantrel::synth
