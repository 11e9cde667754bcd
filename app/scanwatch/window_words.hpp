// The one step both scanner-window readers share: a picture magnified (the
// recogniser reads the game's small type poorly at its own size), handed to
// the text recogniser, and its words' boxes divided back into the picture's
// own pixels. The Probe Scanner and Directional Scanner readers call it.
#pragma once
#include "base/picture.hpp"
#include "base/result.hpp"
#include "domain/scan/ocr_word.hpp"

#include <vector>

namespace vantrel::app {

using domain::scan::OcrWord;

// The words in the recogniser's order, or its failure text. A magnified side
// over what the recogniser takes fails as the recogniser would, before the
// picture is made.
Result<std::vector<OcrWord>> read_window_words(const Picture& picture, double factor);

}  // namespace vantrel::app
