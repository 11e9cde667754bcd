// The text recognition bridge of the window readers: `ocr_image_text` hands a
// picture to the recogniser (Tesseract, platform/ocr_engine) and gives back its
// words with boxes and line numbers; `local_ocr_read` reads the names of the
// Local member rows in one recognition by stacking the rows, enlarged four
// times, into one tall strip and mapping the recognised lines back to the rows.
// The Local watch's alarms and own-row checks and the scan watch call it.
#pragma once
#include "base/picture.hpp"
#include "base/result.hpp"
#include "domain/localwatch/local_rows.hpp"
#include "platform/ocr_engine.hpp"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

using RecognisedWord = platform::RecognisedWord;
using domain::localwatch::LocalRow;

// Every recognition failure reads prefix + the engine's description + ")".
inline constexpr std::string_view kOcrFailurePrefix = "Windows couldn't read the text (";

// One grey byte (299 R + 587 G + 114 B) / 1000 per complete group of three bytes.
std::vector<uint8_t> rgb_to_grey(std::span<const uint8_t> bytes);

// The words of a picture (bytes in picture layout), or the failure text.
Result<std::vector<RecognisedWord>> ocr_image_text(std::span<const uint8_t> bytes, int32_t width, int32_t height);

// The strip `local_ocr_read` recognises: each row's text with two rows above
// and below, enlarged four times (bilinear) from the name column x0 rightwards,
// then 24 black rows. `offsets[r]` is the strip row where row r begins.
struct LocalOcrStrip {
    Picture picture;
    std::vector<uint32_t> offsets;
};
LocalOcrStrip build_local_ocr_strip(std::span<const uint8_t> bytes, uint32_t width, uint32_t height, uint32_t x0,
                                    std::span<const LocalRow> rows);

// Groups the words into their lines and gives each line to the last row that
// begins no lower than 2 strip rows under the line's top; a row keeps the
// first line it gets. One text per row, empty where nothing was read; a line
// is trimmed, and a scrollbar bar read at its end ("Qua Harne |") is dropped.
std::vector<std::string> row_texts_from_words(std::span<const RecognisedWord> words,
                                              std::span<const uint32_t> offsets);

// One text per row, in row order; empty texts where nothing was read. A
// recognition failure is logged at WARN under vantrel::ocr, and its rows stay
// empty. A strip taller than the recogniser takes is recognised in parts split
// at row boundaries.
std::vector<std::string> local_ocr_read(std::span<const uint8_t> bytes, uint32_t width, uint32_t height, uint32_t x0,
                                        std::span<const LocalRow> rows);

// What recognises grey pictures: the engine pool unless a test puts a double
// in its place. `max_side` is the largest width or height it takes.
struct TextRecogniser {
    std::function<Result<std::vector<RecognisedWord>>(std::span<const uint8_t> grey, int width, int height)> recognise;
    int max_side = platform::kOcrMaxSide;
};
// Replaces the recogniser (one without a function puts the engine back) and
// returns the previous one.
TextRecogniser set_text_recogniser(TextRecogniser recogniser);

}  // namespace vantrel::app
