/*
 * Turns UTF-8 text into anti-aliased pixels with FreeType, and measures how wide it is. Both entry
 * points take one lock, fetch the cached face for the font and size, decode the text to code
 * points and move a pen along by whole-pixel advances. Both skip a character that won't load, so a
 * width measured first tells how far drawing will move the pen.
 */
#include "synth/glyphs.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fmt/format.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

namespace vantrel::synth {

namespace {

// Held for the whole of a measurement or drawing: a cached face has one glyph slot, which each
// FT_Load_Char overwrites, and face_at changes its map without a lock of its own.
std::mutex ft_mutex;

FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) throw std::runtime_error("FreeType didn't start");
        return l;
    }();
    return lib;
}

// The caller holds ft_mutex. The size is part of the key because FT_Set_Pixel_Sizes changes the
// face itself. Faces stay open once loaded; a failed load throws before anything is cached, so the
// next call tries again.
FT_Face face_at(Face face, uint32_t pixel_size) {
    static std::map<std::pair<Face, uint32_t>, FT_Face> faces;
    auto key = std::make_pair(face, pixel_size);
    if (auto it = faces.find(key); it != faces.end()) return it->second;
    FT_Face f = nullptr;
    const std::string path = font_file(face).string();
    if (FT_New_Face(library(), path.c_str(), 0, &f) != 0)
        throw std::runtime_error(fmt::format("font {} can't be loaded (Debian: fonts-dejavu-core, fonts-liberation2)", path));
    FT_Set_Pixel_Sizes(f, 0, pixel_size);
    faces.emplace(key, f);
    return f;
}

// The code points of UTF-8 text; a bad sequence becomes U+FFFD.
std::u32string decode(std::string_view text) {
    std::u32string out;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 cp;
        // U8_NEXT moves i past the sequence itself, and sets cp negative for a bad one.
        U8_NEXT(bytes, i, length, cp);
        out.push_back(cp < 0 ? U'\uFFFD' : static_cast<char32_t>(cp));
    }
    return out;
}

}  // namespace

std::filesystem::path font_file(Face face) {
    switch (face) {
        case Face::dejavu_sans: return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        case Face::liberation_sans: return "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
    }
    return {};
}

int32_t text_advance(Face face, uint32_t pixel_size, std::string_view text) {
    std::lock_guard lock(ft_mutex);
    FT_Face f = face_at(face, pixel_size);
    int32_t pen = 0;
    for (char32_t cp : decode(text))
        if (FT_Load_Char(f, cp, FT_LOAD_DEFAULT) == 0) pen += static_cast<int32_t>(f->glyph->advance.x >> 6);
    return pen;
}

InkBox draw_text(Picture& picture, Face face, uint32_t pixel_size, int32_t x, int32_t baseline, std::string_view text,
                 Rgb colour) {
    std::lock_guard lock(ft_mutex);
    FT_Face f = face_at(face, pixel_size);
    InkBox ink{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    int32_t pen = x;
    for (char32_t cp : decode(text)) {
        if (FT_Load_Char(f, cp, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = f->glyph;
        const FT_Bitmap& bm = g->bitmap;
        for (unsigned r = 0; r < bm.rows; ++r)
            for (unsigned c = 0; c < bm.width; ++c) {
                const unsigned cover = bm.buffer[r * static_cast<unsigned>(bm.pitch) + c];
                if (cover == 0) continue;
                const int32_t px = pen + g->bitmap_left + static_cast<int32_t>(c);
                const int32_t py = baseline - g->bitmap_top + static_cast<int32_t>(r);
                // Measured before the clipping below, so the box can reach outside the picture,
                // even to negative coordinates.
                if (cover >= 128) {
                    ink.left = std::min(ink.left, px);
                    ink.right = std::max(ink.right, px + 1);
                    ink.top = std::min(ink.top, py);
                    ink.bottom = std::max(ink.bottom, py + 1);
                }
                if (px < 0 || py < 0 || px >= static_cast<int32_t>(picture.width) ||
                    py >= static_cast<int32_t>(picture.height))
                    continue;
                uint8_t* p = picture.pixels.data() + picture.offset(static_cast<uint32_t>(px), static_cast<uint32_t>(py));
                // Adding 127 rounds the division: 32 under colour 228 at cover 128 gives (4064 +
                // 29184 + 127) / 255 = 130.
                for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>((p[k] * (255 - cover) + colour[k] * cover + 127) / 255);
            }
        pen += static_cast<int32_t>(g->advance.x >> 6);
    }
    // No pixel reached half cover, so the starting extremes are still crossed.
    if (ink.left > ink.right) return {};
    return ink;
}

}  // namespace vantrel::synth
