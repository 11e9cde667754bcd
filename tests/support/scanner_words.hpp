// A text recogniser that reads a drawn scanner window back from its layout, in
// place of Tesseract: asked for a picture of the window magnified (the whole
// window, or its bottom strip as the Angle tries take it), it gives the words
// drawn there in that picture's pixels. A script may leave words out, as a
// recogniser that misses them, or fail every strip; each call's picture size
// is kept.
#pragma once
#include "app/ocr/ocr.hpp"
#include "synth/scanner_windows.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vantrel::test {

struct RecogniserScript {
    // Whether the word is found at the call-th recognition (from 0).
    std::function<bool(const synth::DrawnWord& word, size_t call)> finds;
    bool strips_fail = false;   // a bottom strip's recognition fails
};

struct PictureSize {
    int width = 0, height = 0;
    bool operator==(const PictureSize&) const = default;
};

class DrawnWordsRecogniser {
public:
    explicit DrawnWordsRecogniser(const synth::DrawnScanner& drawn, RecogniserScript script = {});

    // Put in place with app::set_text_recogniser.
    app::TextRecogniser recogniser() const;

    // The size of each picture recognised, in order.
    std::vector<PictureSize> calls() const;

private:
    struct State {
        uint32_t width = 0, height = 0;
        std::vector<synth::DrawnWord> words;
        RecogniserScript script;
        mutable std::mutex mutex;
        std::vector<PictureSize> calls;
    };
    std::shared_ptr<State> state_;
};

}  // namespace vantrel::test
