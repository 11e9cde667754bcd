/*
 * Checks the magnified size, enlarges the picture, runs the recogniser and maps the word boxes
 * back.
 */
#include "app/scanwatch/window_words.hpp"

#include "app/ocr/ocr.hpp"
#include "domain/localnet/scale_picture.hpp"
#include "domain/localwatch/pixel_terms.hpp"

#include <algorithm>

namespace vantrel::app {

Result<std::vector<OcrWord>> read_window_words(const Picture& picture, double factor) {
    // An empty picture skips the size check and is left to the recogniser. The lower bound keeps a
    // side that rounds to nothing from counting as 0.
    if (picture.width > 0 && picture.height > 0) {
        const uint32_t w = std::max(1u, domain::localwatch::round_u32(factor * picture.width));
        const uint32_t h = std::max(1u, domain::localwatch::round_u32(factor * picture.height));
        if (w > static_cast<uint32_t>(platform::kOcrMaxSide) || h > static_cast<uint32_t>(platform::kOcrMaxSide))
            return std::unexpected(
                Error{std::string(kOcrFailurePrefix) + platform::ocr_too_large_text(w, h) + ")"});
    }
    const Picture big = domain::localnet::scale_picture(picture, factor);
    auto recognised = ocr_image_text(big.pixels, static_cast<int32_t>(big.width), static_cast<int32_t>(big.height));
    if (!recognised) return std::unexpected(std::move(recognised.error()));
    std::vector<OcrWord> words;
    words.reserve(recognised->size());
    // At factor 2.4 a word found at x 240 comes back at x 100, so callers can measure in the
    // picture's own pixels.
    for (RecognisedWord& r : *recognised)
        words.push_back(OcrWord{std::move(r.text), r.x / factor, r.y / factor, r.width / factor, r.height / factor});
    return words;
}

}  // namespace vantrel::app
