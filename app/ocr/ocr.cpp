/*
 * Reads text from pictures, either whole or as a stack of enlarged list rows. For rows,
 * local_ocr_read builds one strip, cuts it into parts the recogniser takes, sends each through
 * ocr_image_text and maps the words back by their height in the strip. The row offsets recorded
 * while building the strip tie the steps together, so strip and offsets must come from the same
 * call. The recogniser itself is shared state behind a mutex and can be swapped while the program
 * runs.
 */
#include "app/ocr/ocr.hpp"

#include "base/utf8.hpp"
#include "core/storage/logger.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace vantrel::app {

namespace {

constexpr std::string_view kLog = "vantrel::ocr";
constexpr uint32_t kStripGap = 24;   // black rows after each row of the strip

// Guards only the pointer. Callers take their own shared_ptr and recognise outside the lock, so a
// swap neither waits for a running recognition nor destroys the recogniser it uses.
std::mutex recogniser_mutex;
std::shared_ptr<const TextRecogniser> current_recogniser;

std::shared_ptr<const TextRecogniser> recogniser() {
    std::lock_guard lock(recogniser_mutex);
    if (!current_recogniser)
        current_recogniser = std::make_shared<const TextRecogniser>(TextRecogniser{platform::recognise_grey});
    return current_recogniser;
}

// A name line as the Local list shows it. Where the list's scrollbar crosses
// the name column the recogniser reads its bar as a "|" after the name; EVE
// names hold no "|", so bars at the end of the line are never part of it.
std::string_view name_line_text(std::string_view line) {
    // Trimming after each removed bar also handles "Qua Harne | |"; a line of bars alone becomes
    // empty. The result is a view into the argument.
    std::string_view text = trim_white_space(line);
    while (!text.empty() && text.back() == '|') text = trim_white_space(text.substr(0, text.size() - 1));
    return text;
}

// Clamping comes before the cast because converting a double outside the byte range is undefined.
uint8_t round_byte(double v) { return static_cast<uint8_t>(std::clamp(std::round(v), 0.0, 255.0)); }

// Source rows a row takes into the strip: its text with two rows of margin
// above and below, no more than the picture has.
uint32_t source_rows(const LocalRow& row, uint32_t height) {
    // A row whose bottom is not below its top counts as no text and still takes its four margin
    // rows, if the picture has them.
    const uint64_t text = row.bottom > row.top ? row.bottom - row.top : 0;
    return static_cast<uint32_t>(std::min<uint64_t>(text + 4, height));
}

}  // namespace

TextRecogniser set_text_recogniser(TextRecogniser next) {
    if (!next.recognise) next = TextRecogniser{platform::recognise_grey};
    auto fresh = std::make_shared<const TextRecogniser>(std::move(next));
    std::lock_guard lock(recogniser_mutex);
    // Before first use there is no stored recogniser, so the engine is returned as the previous
    // one and a caller can always put back what it got.
    auto previous = current_recogniser ? *current_recogniser : TextRecogniser{platform::recognise_grey};
    current_recogniser = std::move(fresh);
    return previous;
}

std::vector<uint8_t> rgb_to_grey(std::span<const uint8_t> bytes) {
    std::vector<uint8_t> out(bytes.size() / 3);
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t* p = bytes.data() + i * 3;
        // The weights add up to 1000, so white stays 255 and the result always fits a byte.
        out[i] = static_cast<uint8_t>((299u * p[0] + 587u * p[1] + 114u * p[2]) / 1000u);
    }
    return out;
}

Result<std::vector<RecognisedWord>> ocr_image_text(std::span<const uint8_t> bytes, int32_t width, int32_t height) {
    // Closes the parenthesis that the prefix opens.
    auto fail = [](std::string_view why) {
        return std::unexpected(Error{std::string(kOcrFailurePrefix) + std::string(why) + ")"});
    };
    if (width <= 0 || height <= 0) return fail("the picture has no pixels");
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (bytes.size() / 3 < pixels) return fail("the picture's bytes are fewer than its size needs");
    // Bytes beyond the picture's size are cut off here, so the recogniser gets exactly one grey
    // byte per pixel.
    const auto grey = rgb_to_grey(bytes.first(pixels * 3));
    auto words = recogniser()->recognise(grey, width, height);
    if (!words) return fail(words.error().text);
    return words;
}

LocalOcrStrip build_local_ocr_strip(std::span<const uint8_t> bytes, uint32_t W, uint32_t H, uint32_t x0,
                                    std::span<const LocalRow> rows) {
    LocalOcrStrip strip;
    // An empty offsets list tells the caller that no strip was built. The first test also rules
    // out W = 0, which would make W - 1 wrap below. With H = 0 each row takes no source rows and
    // only the gaps remain.
    if (x0 >= W || rows.empty() || bytes.size() < static_cast<size_t>(W) * H * 3) return strip;
    const uint32_t SW = 4 * (W - x0);
    uint64_t SH = 0;
    for (const auto& row : rows) {
        // The offset is stored before the row's height is added. Two rows with 12 rows of text
        // each take 16 source rows, so 64 + 24 = 88 strip rows: offsets 0 and 88, height 176.
        strip.offsets.push_back(static_cast<uint32_t>(SH));
        SH += 4 * uint64_t{source_rows(row, H)} + kStripGap;
    }
    strip.picture.width = SW;
    strip.picture.height = static_cast<uint32_t>(SH);
    // Filling with zero makes the gaps black; the loops below write only the enlarged rows.
    strip.picture.pixels.assign(static_cast<size_t>(SW) * SH * 3, 0);

    // The column taps are the same for every strip row.
    struct Tap {
        uint32_t c0, c1;
        double w;
    };
    std::vector<Tap> columns(SW);
    for (uint32_t n = 0; n < SW; ++n) {
        // Maps the centre of a strip pixel back to source columns. For n = 5 that is 5.5 * 0.25 -
        // 0.5 = 0.875: 12.5 % of column x0 and 87.5 % of the next. The first two pixels would fall
        // below 0 and are held there.
        const double fx = std::max((n + 0.5) * 0.25 - 0.5, 0.0);
        const double ix = std::floor(fx);
        const uint64_t base = uint64_t{x0} + static_cast<uint64_t>(ix);
        // At the right edge both taps stop at the last column instead of reading into the next
        // picture row.
        columns[n] = {static_cast<uint32_t>(std::min<uint64_t>(base, W - 1)),
                      static_cast<uint32_t>(std::min<uint64_t>(base + 1, W - 1)), fx - ix};
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        const uint32_t h = source_rows(rows[r], H);
        // A row within two of the top starts at 0 but keeps its height, so the window shifts down
        // instead of shrinking.
        const uint32_t s = rows[r].top >= 2 ? rows[r].top - 2 : 0;
        for (uint32_t m = 0; m < 4 * h; ++m) {
            const double fy = std::max((m + 0.5) * 0.25 - 0.5, 0.0);
            const double iy = std::floor(fy);
            const double wy = fy - iy;
            const uint64_t base = uint64_t{s} + static_cast<uint64_t>(iy);
            // Below the picture's end the last row is repeated.
            const uint8_t* row0 = bytes.data() + std::min<uint64_t>(base, H - 1) * W * 3;
            const uint8_t* row1 = bytes.data() + std::min<uint64_t>(base + 1, H - 1) * W * 3;
            uint8_t* out = strip.picture.pixels.data() + (static_cast<size_t>(strip.offsets[r]) + m) * SW * 3;
            for (uint32_t n = 0; n < SW; ++n) {
                const Tap& t = columns[n];
                for (int c = 0; c < 3; ++c) {
                    const double v00 = row0[t.c0 * 3 + c], v01 = row0[t.c1 * 3 + c];
                    const double v10 = row1[t.c0 * 3 + c], v11 = row1[t.c1 * 3 + c];
                    // Blends across the columns first, then between the two source rows. With v00
                    // = 0, v01 = 100, a column weight of 0.875 and wy = 0 the result is 87.5,
                    // stored as 88.
                    out[n * 3 + c] =
                        round_byte((v11 * t.w + v10 * (1 - t.w)) * wy + (v01 * t.w + v00 * (1 - t.w)) * (1 - wy));
                }
            }
        }
    }
    return strip;
}

std::vector<std::string> row_texts_from_words(std::span<const RecognisedWord> words,
                                              std::span<const uint32_t> offsets) {
    struct Line {
        double y;
        std::string text;
    };
    std::vector<Line> lines;
    for (size_t i = 0; i < words.size(); ++i) {
        const auto& w = words[i];
        // Only neighbours are compared, so the words of a line must stand next to each other. The
        // first word always opens a line, which keeps lines.back() valid.
        if (i == 0 || w.line != words[i - 1].line) {
            lines.push_back({w.y, w.text});
        } else {
            lines.back().text += ' ';
            lines.back().text += w.text;
            lines.back().y = std::fmin(lines.back().y, w.y);   // a NaN never wins
        }
    }
    std::vector<std::string> texts(offsets.size());
    // Offsets rise, so searching from the end finds the last row that fits. With offsets 0 and 88,
    // a line at 86 goes to row 1 and one at 85 to row 0. A line that fits no row is dropped.
    for (const auto& line : lines)
        for (size_t r = offsets.size(); r-- > 0;)
            if (line.y + 2 >= offsets[r]) {
                // A line that trims to nothing leaves the row empty, so a later line can still
                // fill it.
                if (texts[r].empty()) texts[r] = std::string(name_line_text(line.text));
                break;
            }
    return texts;
}

std::vector<std::string> local_ocr_read(std::span<const uint8_t> bytes, uint32_t W, uint32_t H, uint32_t x0,
                                        std::span<const LocalRow> rows) {
    if (x0 >= W || rows.empty()) return {};
    const LocalOcrStrip strip = build_local_ocr_strip(bytes, W, H, x0, rows);
    if (strip.offsets.empty()) return std::vector<std::string>(rows.size());

    // The recogniser takes pictures up to max_side rows: recognise the strip in
    // parts cut between rows, each part's words moved to the strip's rows and
    // lines numbered on from the part before, so mapping to rows is unchanged.
    const auto limit = static_cast<uint64_t>(std::max(recogniser()->max_side, 1));
    const uint64_t SW = strip.picture.width;
    std::vector<RecognisedWord> words;
    uint64_t next_line = 0;
    size_t first = 0;
    // Each pass takes at least one row, even one taller than the limit, so the loop always moves
    // on. With a limit of 200 and three rows of 88, the first part holds two rows (176) and the
    // second holds one.
    while (first < rows.size()) {
        const uint64_t top = strip.offsets[first];
        size_t end = first + 1;
        auto bottom_of = [&](size_t e) { return e < rows.size() ? uint64_t{strip.offsets[e]} : strip.picture.height; };
        while (end < rows.size() && bottom_of(end + 1) - top <= limit) ++end;
        const uint64_t part_height = bottom_of(end) - top;
        const auto part = std::span<const uint8_t>(strip.picture.pixels).subspan(top * SW * 3, part_height * SW * 3);
        auto found = ocr_image_text(part, static_cast<int32_t>(std::min<uint64_t>(SW, INT32_MAX)),
                                    static_cast<int32_t>(std::min<uint64_t>(part_height, INT32_MAX)));
        if (!found) {
            core::log_warn(kLog, "{}", found.error().text);
        } else {
            uint64_t lines = 0;
            for (auto& w : *found) {
                lines = std::max(lines, w.line + 1);
                w.y += static_cast<double>(top);
                w.line += next_line;
                words.push_back(std::move(w));
            }
            next_line += lines;
        }
        first = end;
    }
    return row_texts_from_words(words, strip.offsets);
}

}  // namespace vantrel::app
