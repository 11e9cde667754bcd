#include "platform/desktop/preview_painter.hpp"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <numbers>

namespace vantrel::platform {

namespace {

double channel(uint32_t rgb, int shift) { return ((rgb >> shift) & 0xff) / 255.0; }

void set_colour(cairo_t* cr, uint32_t rgb) { cairo_set_source_rgb(cr, channel(rgb, 16), channel(rgb, 8), channel(rgb, 0)); }

bool empty(const ScreenRect& r) { return r.right <= r.left || r.bottom <= r.top; }

void round_path(cairo_t* cr, const ScreenRect& r, double corner) {
    const double w = r.right - r.left, h = r.bottom - r.top;
    const double radius = std::min({corner / 2, w / 2, h / 2});
    const double x = r.left, y = r.top;
    constexpr double quarter = std::numbers::pi / 2;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - radius, y + radius, radius, -quarter, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, quarter);
    cairo_arc(cr, x + radius, y + h - radius, radius, quarter, 2 * quarter);
    cairo_arc(cr, x + radius, y + radius, radius, 2 * quarter, 3 * quarter);
    cairo_close_path(cr);
}

}  // namespace

PreviewPainter::PreviewPainter(const PreviewFonts& fonts) : fonts_(fonts) {
    if (!fonts_.font_map()) return;
    context_ = pango_font_map_create_context(fonts_.font_map());
    // Measured and drawn alike whatever surface a paint goes to.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context_, options);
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
        case PreviewFont::DetailSmall: break;
    }
    return fonts_.detail(true);
}

int32_t PreviewPainter::text_width(PreviewFont font, std::string_view text) {
    if (!context_ || text.empty()) return 0;
    PangoLayout* layout = pango_layout_new(context_);
    pango_layout_set_font_description(layout, face(font));
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    g_object_unref(layout);
    return w;
}

void PreviewPainter::draw_text(cairo_t* cr, const PaintOp& op) {
    if (!context_ || op.text.empty() || empty(op.rect)) return;
    pango_cairo_update_context(cr, context_);
    PangoLayout* layout = pango_layout_new(context_);
    pango_layout_set_font_description(layout, face(op.font));
    pango_layout_set_text(layout, op.text.data(), static_cast<int>(op.text.size()));
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    pango_layout_set_width(layout, (op.rect.right - op.rect.left) * PANGO_SCALE);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_alignment(layout, op.centred ? PANGO_ALIGN_CENTER : PANGO_ALIGN_LEFT);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    cairo_save(cr);
    cairo_rectangle(cr, op.rect.left, op.rect.top, op.rect.right - op.rect.left, op.rect.bottom - op.rect.top);
    cairo_clip(cr);
    set_colour(cr, op.rgb);
    cairo_move_to(cr, op.rect.left, op.rect.top + (op.rect.bottom - op.rect.top - h) / 2);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
}

void PreviewPainter::paint(cairo_t* cr, std::span<const PaintOp> ops) {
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
                round_path(cr, op.rect, op.corner);
                cairo_fill(cr);
                break;
            case PaintOp::Kind::Ellipse: {
                if (empty(op.rect)) break;
                const double w = op.rect.right - op.rect.left, h = op.rect.bottom - op.rect.top;
                set_colour(cr, op.rgb);
                cairo_save(cr);
                cairo_translate(cr, op.rect.left + w / 2, op.rect.top + h / 2);
                cairo_scale(cr, w / 2, h / 2);
                cairo_new_sub_path(cr);
                cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
                cairo_restore(cr);
                cairo_fill(cr);
                break;
            }
            case PaintOp::Kind::Text: draw_text(cr, op); break;
        }
    }
}

}  // namespace vantrel::platform
