/*
 * Turns the state of the previews into an ordered list of paint steps and hands it to the display.
 * preview_window_paint fills the background, then has paint_cell add the steps for the previews
 * that belong to the window. paint_cell places everything from the preview's cell, so it serves a
 * window with one preview as well as the strip with several. Later steps cover earlier ones, so
 * their order is the layering.
 */
#include "app/previews/preview_paint.hpp"

#include "domain/previews/preview_look.hpp"

#include <algorithm>

namespace vantrel::app {

namespace geo = domain::previews;
using platform::PaintOp;
using platform::PreviewFont;
using platform::ScreenRect;

namespace {

constexpr std::string_view kSeparator = "·";
constexpr int32_t kTextGap = 5;
constexpr int32_t kDotSize = 6, kDotAdvance = 11;

// One piece of the label bar. The text is a view, so what it points to must live until the piece
// is drawn; the text step then takes its own copy.
struct Run {
    std::string_view text;
    uint32_t rgb = 0;
    PreviewFont font = PreviewFont::Name;
};

PaintOp fill(ScreenRect r, uint32_t rgb) { return {.kind = PaintOp::Kind::Fill, .rect = r, .rgb = rgb}; }

PaintOp text(ScreenRect r, std::string_view t, uint32_t rgb, PreviewFont font, bool centred = false) {
    return {.kind = PaintOp::Kind::Text, .rect = r, .rgb = rgb, .font = font, .centred = centred, .text = std::string(t)};
}

void paint_cell(PreviewState& state, const ClientPreview& p, uint32_t active_rgb, std::vector<PaintOp>& ops) {
    const int32_t x0 = p.cell.x, y0 = p.cell.y, w = p.size.w, h = p.size.h;
    const bool narrow = w < 160;
    const int32_t bar = geo::label_bar_height(w);
    const bool alert = p.alert.has_value();
    // The frame's thickness. The whole cell is filled with the frame colour and the panel laid
    // over it, inset by this much: a plain cell 200 wide has its panel from 1 to 199, an active
    // one from 2 to 198.
    const int32_t t = alert || p.is_active ? 2 : 1;

    ops.push_back(fill({x0, y0, x0 + w, y0 + h}, alert ? kAlertRgb : p.is_active ? active_rgb : kFrameRgb));
    // The blink colour shows in one phase; in the other an alerting preview falls back to its
    // active or plain panel.
    const uint32_t panel = alert && state.blink_phase ? kAlertPanelRgb : p.is_active ? kActivePanelRgb : kPanelRgb;
    ops.push_back({.kind = PaintOp::Kind::RoundFill,
                   .rect = {x0 + t, y0 + t, x0 + w - t, y0 + h - t},
                   .rgb = panel,
                   .corner = t == 1 ? 10 : 8});
    const ScreenRect picture{x0 + 2, y0 + bar, x0 + w - 2, y0 + h - 2};
    ops.push_back(fill(picture, kPictureAreaRgb));
    // The line takes the bar's last pixel row, directly above the picture.
    ops.push_back(fill({x0 + t, y0 + bar - 1, x0 + w - t, y0 + bar}, alert ? kAlertRgb : kFrameRgb));

    const PreviewFont name_font = narrow ? PreviewFont::NameSmall : PreviewFont::Name;
    const PreviewFont detail_font = narrow ? PreviewFont::DetailSmall : PreviewFont::Detail;
    uint32_t name_rgb = kNameRgb;
    // An alert outranks the active state. Active names take the frame's colour, except with
    // "blue", which has a lighter shade for text.
    if (alert)
        name_rgb = kAlertRgb;
    else if (p.is_active)
        name_rgb = state.settings.active_colour == "blue" ? kActiveBlueNameRgb : active_rgb;

    const std::string label = platform::game_clients::preview_label(p.pilot);
    std::vector<Run> runs{{label, name_rgb, name_font}};
    // An alert replaces the system, ship and note. The ship is also dropped from cells narrower
    // than 160.
    if (alert) {
        runs.push_back({*p.alert, kAlertRgb, detail_font});
    } else {
        if (!p.status.system.empty()) runs.push_back({p.status.system, geo::security_rgb(p.status.security), detail_font});
        if (!p.status.ship.empty() && !narrow) runs.push_back({p.status.ship, kMutedRgb, detail_font});
        if (!p.status.status.empty()) runs.push_back({p.status.status, kNoteRgb, detail_font});
    }

    int32_t x = x0 + (narrow ? 7 : 9);
    const int32_t limit = x0 + w - 7, top = y0 + 2, bottom = y0 + bar - 1;
    if (alert || p.is_active) {
        // With y0 = 0 and a bar 24 high, the middle is (2 + 23) / 2 = 12 and the dot spans 9 to
        // 15.
        const int32_t c = (top + bottom) / 2;
        ops.push_back({.kind = PaintOp::Kind::Ellipse, .rect = {x, c - 3, x + kDotSize, c + 3}, .rgb = alert ? kAlertRgb : name_rgb});
        x += kDotAdvance;
    }
    // The text's rectangle ends at the limit, whatever its length. A name 60 wide drawn at x = 9
    // moves x to 9 + 60 + 5 = 74, where the separator starts.
    const auto draw = [&](const Run& run) {
        ops.push_back(text({x, top, limit, bottom}, run.text, run.rgb, run.font));
        x += state.display.text_width(run.font, run.text) + kTextGap;
    };
    for (size_t i = 0; i < runs.size() && x < limit; ++i) {
        if (i > 0) {
            draw({kSeparator, kMutedRgb, detail_font});
            if (x >= limit) break;
        }
        draw(runs[i]);
    }
    if (p.minimised) ops.push_back(text(picture, kMinimisedText, kMutedRgb, detail_font, true));
}

}  // namespace

std::vector<PaintOp> preview_window_paint(PreviewState& state, X11Window window) {
    std::vector<PaintOp> ops;
    // A window whose rectangle can't be read gets a 1 by 1 background, and its cells are still
    // painted.
    int32_t w = 1, h = 1;
    if (auto rect = state.display.window_rect(window))
        w = std::max(rect->right - rect->left, 1), h = std::max(rect->bottom - rect->top, 1);
    ops.push_back(fill({0, 0, w, h}, kPreviewBackgroundRgb));
    // The previews in the strip share one window, so those not shown must be left out here; a
    // separate window paints its preview regardless.
    const bool strip = state.strip_window == window;
    const uint32_t active_rgb = geo::hex_rgb(geo::active_colour_hex(state.settings.active_colour));
    for (const auto& p : state.previews)
        if (p.window == window && (!strip || p.shown)) paint_cell(state, p, active_rgb, ops);
    return ops;
}

void paint_preview_window(PreviewState& state, X11Window window) {
    const auto ops = preview_window_paint(state, window);
    state.display.paint(window, ops);
}

}  // namespace vantrel::app
