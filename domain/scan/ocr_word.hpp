// One word the text recogniser found in a picture of a game window, with its
// box in the picture's pixels: what the scanner-window readers work on. The
// scan watch turns the recogniser's words into these.
#pragma once
#include <span>
#include <string>

namespace vantrel::domain::scan {

struct OcrWord {
    std::string text;
    double x = 0, y = 0;   // left and top edge
    double w = 0, h = 0;
    double centre() const { return y + h * 0.5; }
    bool operator==(const OcrWord&) const = default;
};

// The words' texts with one space between them.
inline std::string join_words(std::span<const OcrWord> words) {
    std::string out;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) out += ' ';
        out += words[i].text;
    }
    return out;
}

}  // namespace vantrel::domain::scan
