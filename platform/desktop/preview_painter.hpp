// Painting the previews' windows with Cairo and Pango: the steps of a
// platform::PaintOp list (filled rectangles, rounded panels, dots and one-line
// texts in the four compiled-in faces) onto any Cairo surface, and the width of
// a text as it would be drawn. The previews connection paints its windows off
// screen with it; the paint benchmark paints into memory.
#pragma once
#include "platform/desktop/preview_fonts.hpp"
#include "platform/preview_display.hpp"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

typedef struct _cairo cairo_t;
typedef struct _PangoContext PangoContext;

namespace vantrel::platform {

class PreviewPainter {
public:
    explicit PreviewPainter(const PreviewFonts& fonts);
    ~PreviewPainter();
    PreviewPainter(const PreviewPainter&) = delete;
    PreviewPainter& operator=(const PreviewPainter&) = delete;

    // 0 without fonts. Widths are kept: a repaint measures the same texts again.
    int32_t text_width(PreviewFont font, std::string_view text);
    void paint(cairo_t* cr, std::span<const PaintOp> ops);

private:
    const PangoFontDescription* face(PreviewFont font) const;
    void draw_text(cairo_t* cr, const PaintOp& op);

    const PreviewFonts& fonts_;
    PangoContext* context_ = nullptr;
    std::array<std::unordered_map<std::string, int32_t>, 4> widths_;   // by face
    size_t kept_ = 0;
};

}  // namespace vantrel::platform
