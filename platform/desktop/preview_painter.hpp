// Painting the previews' windows with Cairo and Pango: the steps of a
// platform::PaintOp list (filled rectangles, rounded panels, dots and one-line
// texts in the four compiled-in faces) onto any Cairo surface, and the width of
// a text as it would be drawn. The previews connection paints its windows off
// screen with it; the paint benchmark paints into memory.
#pragma once
#include "platform/desktop/preview_fonts.hpp"
#include "platform/preview_display.hpp"

#include <span>
#include <string_view>

typedef struct _cairo cairo_t;
typedef struct _PangoContext PangoContext;

namespace vantrel::platform {

class PreviewPainter {
public:
    explicit PreviewPainter(const PreviewFonts& fonts);
    ~PreviewPainter();
    PreviewPainter(const PreviewPainter&) = delete;
    PreviewPainter& operator=(const PreviewPainter&) = delete;

    // 0 without fonts.
    int32_t text_width(PreviewFont font, std::string_view text);
    void paint(cairo_t* cr, std::span<const PaintOp> ops);

private:
    const PangoFontDescription* face(PreviewFont font) const;
    void draw_text(cairo_t* cr, const PaintOp& op);

    const PreviewFonts& fonts_;
    PangoContext* context_ = nullptr;
};

}  // namespace vantrel::platform
