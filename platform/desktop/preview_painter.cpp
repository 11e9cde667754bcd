/*
 * Paints a list of PaintOps in order, later ones over earlier ones, and measures text for whoever
 * lays them out. Measuring and drawing share one Pango context made from the caller's
 * PreviewFonts, so a measured width fits what is drawn. The fonts are held by reference and have
 * to outlive the painter. Without a font map there is no context: text measures 0 and is not
 * drawn, while the shapes still are. Measured widths are kept for each font in widths_.
 */
#include "platform/desktop/preview_painter.hpp"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <numbers>

namespace vantrel::platform {

namespace {

// One byte of the 0xRRGGBB colour as cairo's 0 to 1: for 0x336699 a shift of 8 picks 0x66, 102 of
// 255, which is 0.4.
double channel(uint32_t rgb, int shift) { return ((rgb >> shift) & 0xff) / 255.0; }

void set_colour(cairo_t* cr, uint32_t rgb) { cairo_set_source_rgb(cr, channel(rgb, 16), channel(rgb, 8), channel(rgb, 0)); }

constexpr size_t kMostWidthsKept = 2048;

// Also true for a rectangle whose edges are the wrong way round, so the sizes worked out after
// this test are above zero.
bool empty(const ScreenRect& r) { return r.right <= r.left || r.bottom <= r.top; }

void fill_rect(cairo_t* cr, double x, double y, double w, double h) {
    if (w <= 0 || h <= 0) return;
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

// The straight parts as rectangles and each corner as its own quarter circle:
// small shapes the X server fills at once, where one rounded outline the size
// of the cell would be rasterised whole in this process first.
void fill_rounded(cairo_t* cr, const ScreenRect& r, int32_t corner) {
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    // The corner value is a diameter, and the radius is held to half the shorter side. A cell of
    // 100 by 20 with corner 12 gets radius 6; with corner 50 it gets 10, and the side strips
    // shrink to no height, which fill_rect skips.
    const int32_t radius = std::min({corner / 2, w / 2, h / 2});
    const double x = r.left, y = r.top;
    // A full-height middle and two side strips between the corners. The radius is a whole number,
    // so the pieces meet on whole units and don't overlap.
    fill_rect(cr, x + radius, y, w - 2 * radius, h);
    fill_rect(cr, x, y + radius, radius, h - 2 * radius);
    fill_rect(cr, x + w - radius, y + radius, radius, h - 2 * radius);
    if (radius <= 0) return;
    constexpr double quarter = std::numbers::pi / 2;
    // Each corner's centre and starting angle. With y pointing down, cairo's angles run clockwise:
    // the first starts straight up and sweeps to the right, giving the top right corner.
    const struct {
        double cx, cy, from;
    } corners[] = {{x + w - radius, y + radius, -quarter},
                   {x + w - radius, y + h - radius, 0},
                   {x + radius, y + h - radius, quarter},
                   {x + radius, y + radius, 2 * quarter}};
    for (const auto& c : corners) {
        // Starting at the centre makes the closed path a wedge; the arc alone would close along
        // its chord and leave a gap towards the centre.
        cairo_move_to(cr, c.cx, c.cy);
        cairo_arc(cr, c.cx, c.cy, radius, c.from, c.from + quarter);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
}

}  // namespace

PreviewPainter::PreviewPainter(const PreviewFonts& fonts) : fonts_(fonts) {
    if (!fonts_.font_map()) return;
    context_ = pango_font_map_create_context(fonts_.font_map());
    // Measured and drawn alike whatever surface a paint goes to.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    // Without metric hinting the advances aren't rounded to whole pixels, so they don't depend on
    // the kind of surface.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context_, options);
    // Pango has taken its own copy of the options.
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(context_, 96);
}

PreviewPainter::~PreviewPainter() {
    if (context_) g_object_unref(context_);
}

const PangoFontDescription* PreviewPainter::face(PreviewFont font) const {
    switch (font) {
        case PreviewFont::Name: return fonts_.name(false);
        case PreviewFont::NameSmall: return fonts_.name(true);
        case PreviewFont::Detail: return fonts_.detail(false);
        // Leaves the switch for the return below, which also gives any value outside the enum a
        // usable face.
        case PreviewFont::DetailSmall: break;
    }
    return fonts_.detail(true);
}

int32_t PreviewPainter::text_width(PreviewFont font, std::string_view text) {
    if (!context_ || text.empty()) return 0;
    // One map for each font, since the same text has another width in each.
    auto& kept = widths_[static_cast<size_t>(font)];
    if (auto it = kept.find(std::string(text)); it != kept.end()) return it->second;
    PangoLayout* layout = pango_layout_new(context_);
    pango_layout_set_font_description(layout, face(font));
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    g_object_unref(layout);
    // Pilots, systems and ships come and go slowly; start afresh now and then.
    if (++kept_ > kMostWidthsKept) {
        // The count runs over all the maps together: the 2049th new text empties every one of
        // them, and the 1 stands for the width added next. Clearing leaves the maps themselves in
        // place, so the reference taken above still holds.
        for (auto& m : widths_) m.clear();
        kept_ = 1;
    }
    kept.emplace(text, w);
    return w;
}

void PreviewPainter::draw_text(cairo_t* cr, const PaintOp& op) {
    if (!context_ || op.text.empty() || empty(op.rect)) return;
    PangoLayout* layout = pango_layout_new(context_);
    pango_layout_set_font_description(layout, face(op.font));
    pango_layout_set_text(layout, op.text.data(), static_cast<int>(op.text.size()));
    // Keeps a line break in the text from starting a second line.
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    // The width is in Pango units, and it is what the ellipsis and the alignment below work
    // against; without it text would run on at full length.
    pango_layout_set_width(layout, (op.rect.right - op.rect.left) * PANGO_SCALE);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_alignment(layout, op.centred ? PANGO_ALIGN_CENTER : PANGO_ALIGN_LEFT);
    int w = 0, h = 0;
    // Only the height is needed here, because Pango does the horizontal placing.
    pango_layout_get_pixel_size(layout, &w, &h);
    cairo_save(cr);
    cairo_rectangle(cr, op.rect.left, op.rect.top, op.rect.right - op.rect.left, op.rect.bottom - op.rect.top);
    // Text taller than its rectangle is cut at the edges, and the restore below lifts the clip for
    // the next operation.
    cairo_clip(cr);
    set_colour(cr, op.rgb);
    // Centres the line from top to bottom: text 14 high in a rectangle from 10 to 30 starts at 13.
    // For taller text the offset turns negative, and the clip trims both ends.
    cairo_move_to(cr, op.rect.left, op.rect.top + (op.rect.bottom - op.rect.top - h) / 2);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
}

void PreviewPainter::paint(cairo_t* cr, std::span<const PaintOp> ops) {
    // Brings the context in line with this surface and its transformation. The options set in the
    // constructor take precedence over the surface's, so widths measured earlier stay good.
    if (context_) pango_cairo_update_context(cr, context_);
    for (const PaintOp& op : ops) {
        switch (op.kind) {
            case PaintOp::Kind::Fill:
                if (empty(op.rect)) break;
                set_colour(cr, op.rgb);
                cairo_rectangle(cr, op.rect.left, op.rect.top, op.rect.right - op.rect.left, op.rect.bottom - op.rect.top);
                cairo_fill(cr);
                break;
            case PaintOp::Kind::RoundFill:
                if (empty(op.rect)) break;
                set_colour(cr, op.rgb);
                fill_rounded(cr, op.rect, op.corner);
                break;
            case PaintOp::Kind::Ellipse: {
                if (empty(op.rect)) break;
                const double w = op.rect.right - op.rect.left, h = op.rect.bottom - op.rect.top;
                set_colour(cr, op.rgb);
                cairo_save(cr);
                // The ellipse is a unit circle moved and stretched: a rectangle 40 by 20 at left
                // 10, top 5 has its centre at 30, 15 and radii of 20 and 10.
                cairo_translate(cr, op.rect.left + w / 2, op.rect.top + h / 2);
                cairo_scale(cr, w / 2, h / 2);
                cairo_new_sub_path(cr);
                cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
                // Restoring takes back the stretch but not the path, which is no part of cairo's
                // saved state, so the fill below runs under the ordinary transformation.
                cairo_restore(cr);
                cairo_fill(cr);
                break;
            }
            case PaintOp::Kind::Text: draw_text(cr, op); break;
        }
    }
}

}  // namespace vantrel::platform
