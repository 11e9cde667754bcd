// Text recognition on Linux with Tesseract 5 and its English data, in place of
// the system recogniser: grey bytes in, words with their boxes and line numbers
// out. Initialising an engine is slow and an engine serves one thread at a
// time, so initialised engines wait in a process-wide pool. The app's `ocr`
// module is the only caller.
#pragma once
#include "base/result.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vantrel::platform {

struct RecognisedWord {
    std::string text;   // UTF-8
    double x = 0, y = 0, width = 0, height = 0;   // the word's box in the picture's pixels
    uint64_t line = 0;   // the word's line, from 0, in the engine's order of lines

    bool operator==(const RecognisedWord&) const = default;
};

// The engine takes pictures up to this many pixels on each side.
inline constexpr int kOcrMaxSide = 32767;
// How the engine refuses a picture over that size.
std::string ocr_too_large_text(uint64_t width, uint64_t height);

// The words of a grey picture (one byte a pixel, rows from the top), in the
// engine's order. A failure carries the engine's own description, such as a
// missing language file or a picture larger than it takes.
Result<std::vector<RecognisedWord>> recognise_grey(std::span<const uint8_t> grey, int width, int height);

}  // namespace vantrel::platform
