/*
 * Answers recognition requests from a stored word layout, without looking at the pixels. The
 * function that recogniser() returns shares ownership of that layout, the script and the call log,
 * so it stays usable after this object is gone, and calls() reads the same log under the same
 * mutex.
 */
#include "tests/support/scanner_words.hpp"

#include <cmath>

namespace vantrel::test {

DrawnWordsRecogniser::DrawnWordsRecogniser(const synth::DrawnScanner& drawn, RecogniserScript script)
    : state_(std::make_shared<State>()) {
    state_->width = drawn.picture.width;
    state_->height = drawn.picture.height;
    state_->words = drawn.words;
    state_->script = std::move(script);
}

app::TextRecogniser DrawnWordsRecogniser::recogniser() const {
    auto state = state_;
    app::TextRecogniser r;
    r.recognise = [state](std::span<const uint8_t>, int width, int height)
        -> Result<std::vector<app::RecognisedWord>> {
        const double factor = static_cast<double>(width) / state->width;
        // For a 400 by 300 window, a 1200 by 300 picture gives factor 3 and 100 rows: a strip with
        // top 200, where a word at y 210 comes out at 30.
        const double rows = std::round(height / factor);
        // A picture fewer rows high than the window is its bottom strip.
        const bool strip = rows < state->height - 1.0;
        size_t call = 0;
        {
            // Number and log entry are taken under one lock, so concurrent calls get different
            // numbers. Strips that fail below are logged too.
            std::lock_guard lock(state->mutex);
            call = state->calls.size();
            state->calls.push_back({width, height});
        }
        if (strip && state->script.strips_fail) return std::unexpected(Error{"the script fails every strip"});
        const double top = strip ? state->height - rows : 0;
        std::vector<app::RecognisedWord> out;
        for (const synth::DrawnWord& w : state->words) {
            if (w.y < top) continue;
            if (state->script.finds && !state->script.finds(w, call)) continue;
            out.push_back({w.text, w.x * factor, (w.y - top) * factor, w.w * factor, w.h * factor, out.size()});
        }
        return out;
    };
    return r;
}

std::vector<PictureSize> DrawnWordsRecogniser::calls() const {
    std::lock_guard lock(state_->mutex);
    return state_->calls;
}

}  // namespace vantrel::test
