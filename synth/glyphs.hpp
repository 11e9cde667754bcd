// Text drawn into pictures with FreeType from Debian's DejaVu and Liberation
// fonts, for the picture maker's game windows. Anti-aliased, without
// kerning; the same text, face and size always gives the same pixels.
#pragma once
#include "base/picture.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace vantrel::synth {

enum class Face : uint8_t { dejavu_sans, liberation_sans };

std::filesystem::path font_file(Face face);

using Rgb = std::array<uint8_t, 3>;

// Where a drawn text's ink landed: rows top .. bottom - 1 and columns left ..
// right - 1 hold pixels at least half covered. Empty (top == bottom) for blank text.
struct InkBox {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Draws UTF-8 text with its baseline at row `baseline`, starting at column x,
// `pixel_size` pixels to the em; pixels outside the picture are left out.
// Throws std::runtime_error when the font can't be loaded.
InkBox draw_text(Picture& picture, Face face, uint32_t pixel_size, int32_t x, int32_t baseline, std::string_view text,
                 Rgb colour);

// The pen advance of the text, in pixels.
int32_t text_advance(Face face, uint32_t pixel_size, std::string_view text);

}  // namespace vantrel::synth
