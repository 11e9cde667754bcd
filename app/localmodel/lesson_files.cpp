/*
 * Stores a picture and the rows read from it as one sealed file, and turns such files back into
 * samples for the model. A file is one line of JSON, a newline, then the raw pixels at three bytes
 * each; lesson_header and parse_lesson are the two ends of that layout and have to change
 * together. Saving also prunes: the stamp in the name stands for the age, list_lessons sorts by
 * it, and the oldest files of the kind beyond kLessonsKept are removed. Loading samples skips a
 * file that can't be read and goes on with the rest.
 */
#include "app/localmodel/lesson_files.hpp"

#include "app/localwatch/picture_files.hpp"
#include "base/json_read.hpp"
#include "base/json_text.hpp"
#include "base/utf8.hpp"
#include "core/storage/config.hpp"
#include "core/storage/seal.hpp"
#include "platform/private_files.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace vantrel::app {

namespace json = boost::json;
namespace lnet = domain::localnet;

namespace {

constexpr std::string_view kExtension = ".lesson";

// The number after the name's last "-": an optional "+", then digits only,
// within 64 bits.
std::optional<uint64_t> name_stamp(const fs::path& path) {
    // The stem "a-b-1700" gives 1700, as only the last dash counts; "12" gives 12 without any
    // dash; "a-" gives nothing.
    const std::string stem = path.stem().string();
    const size_t dash = stem.rfind('-');
    std::string_view digits = dash == std::string::npos ? std::string_view(stem) : std::string_view(stem).substr(dash + 1);
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    uint64_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // Digits alone can still exceed 64 bits; such a name has no stamp, not a wrapped one.
    if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return n;
}

// A non-negative JSON integer.
std::optional<uint64_t> natural(const json::value* v) {
    if (!v) return std::nullopt;
    // Boost.JSON parses an integer as int64 when it fits and as uint64 only above that, so both
    // kinds have to be tried.
    if (v->is_uint64()) return v->get_uint64();
    if (v->is_int64() && v->get_int64() >= 0) return static_cast<uint64_t>(v->get_int64());
    return std::nullopt;
}

uint32_t stored_height(const Picture& picture, const lnet::ColumnReading& reading) {
    // Added in 64 bits, so a large y can't wrap; the cap at the picture's height makes the
    // narrowing below exact. The last row is taken as the lowest, which holds when rows run from
    // top to bottom.
    const uint64_t below = reading.rows.empty() ? uint64_t{kLessonRowsBelow}
                                                : uint64_t{reading.rows.back().y} + kLessonRowsBelow;
    return static_cast<uint32_t>(std::min<uint64_t>(below, picture.height));
}

}  // namespace

fs::path local_lessons_dir() { return core::config()->data_dir / "local lessons"; }

uint64_t lesson_stamp(double now) {
    const double ms = std::round(now * 1000);
    // Put as a negation so that NaN gives 0 too, since every comparison with NaN is false.
    if (!(ms > 0)) return 0;
    // As a double this literal is 2^64, the first value that doesn't fit; casting it would be
    // undefined behaviour.
    if (ms >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(ms);
}

std::string lesson_header(const Picture& picture, const lnet::ColumnReading& reading) {
    json::array rows;
    // A row whose kind has no channel is left out here, yet it still counts in stored_height when
    // it is the last.
    for (const lnet::ColumnReadingRow& r : reading.rows)
        if (const auto channel = lnet::label_channel(r.kind)) rows.push_back(json::array{r.y, uint32_t{*channel}});
    return json_text(json::object{{"h", stored_height(picture, reading)},
                                  {"rows", std::move(rows)},
                                  {"w", picture.width},
                                  {"x", reading.mark_x}});
}

void save_lesson_at(const fs::path& folder, std::string_view kind, const Picture& picture,
                    const lnet::ColumnReading& reading, uint64_t stamp) {
    if (!platform::create_private_folders(folder)) return;
    // Has to be the height the header gives as "h", because parse_lesson refuses a file whose
    // pixel count isn't w × h. Pixel rows below it are not stored.
    const uint32_t h = stored_height(picture, reading);
    const size_t pixel_bytes = size_t{picture.width} * h * 3;
    // A picture short of its own size has no lesson to give.
    if (picture.pixels.size() < pixel_bytes) return;
    std::string bytes = lesson_header(picture, reading);
    bytes += '\n';
    bytes.append(reinterpret_cast<const char*>(picture.pixels.data()), pixel_bytes);
    (void)core::write_sealed_file(folder / fmt::format("{}-{}{}", kind, stamp, kExtension), bytes);

    // Listed after the write, so the new file counts towards the limit. The list runs from oldest
    // to newest, because lessons_of_kind keeps the order of list_lessons.
    auto same_kind = lessons_of_kind(list_lessons(folder), kind);
    // Adding to i avoids size() - kLessonsKept, which would wrap around when there are fewer files
    // than the limit. If the limit were 3, five files would lose indexes 0 and 1.
    for (size_t i = 0; i + kLessonsKept < same_kind.size(); ++i) {
        std::error_code ec;
        // A failure is ignored; the file is still listed at the next save of this kind and tried
        // again.
        fs::remove(same_kind[i], ec);
    }
}

void save_lesson(const fs::path& folder, std::string_view kind, const Picture& picture,
                 const lnet::ColumnReading& reading, double now) {
    save_lesson_at(folder, kind, picture, reading, lesson_stamp(now));
}

std::vector<fs::path> list_lessons(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator listing(folder, ec);
    // A missing folder is no error here: it simply has no lessons.
    if (ec) return {};
    std::vector<std::pair<std::optional<uint64_t>, fs::path>> found;
    // std::move is only a cast until emplace_back builds the pair, so name_stamp still sees the
    // whole path.
    for (auto& path : dir_entry_paths(std::move(listing)))
        if (path.extension() == kExtension) found.emplace_back(name_stamp(path), std::move(path));
    // No stamp sorts before every stamp: nullopt is the smallest optional.
    std::ranges::stable_sort(found, {}, [](const auto& f) { return f.first; });
    std::vector<fs::path> out;
    out.reserve(found.size());
    for (auto& [stamp, path] : found) out.push_back(std::move(path));
    return out;
}

std::vector<fs::path> lessons_of_kind(const std::vector<fs::path>& paths, std::string_view kind) {
    // The dash is part of the prefix so that kind "ab" doesn't take "abc-1.lesson".
    const std::string prefix = std::string(kind) + "-";
    std::vector<fs::path> out;
    for (const fs::path& p : paths) {
        const std::string name = p.filename().string();
        if (is_valid_utf8(name) && name.starts_with(prefix)) out.push_back(p);
    }
    return out;
}

std::optional<std::pair<Picture, lnet::ColumnReading>> parse_lesson(std::string_view bytes) {
    // The first newline ends the header; later bytes of the same value are pixel data.
    const size_t newline = bytes.find('\n');
    if (newline == std::string_view::npos) return std::nullopt;
    const auto header = parse_json(bytes.substr(0, newline));
    if (!header || !header->is_object()) return std::nullopt;
    const json::object& o = header->get_object();
    const auto w = natural(o.if_contains("w")), h = natural(o.if_contains("h")), x = natural(o.if_contains("x"));
    const auto* rows = o.if_contains("rows");
    if (!w || !h || !x || !rows || !rows->is_array()) return std::nullopt;

    lnet::ColumnReading reading;
    reading.mark_x = static_cast<uint32_t>(*x);
    // Not stored in the file: every parsed lesson is taken as anchored.
    reading.anchored = true;
    for (const auto& pair : rows->get_array()) {
        const auto* two = pair.if_array();
        if (!two || two->size() != 2) return std::nullopt;
        const auto y = natural(&(*two)[0]), channel = natural(&(*two)[1]);
        if (!y || !channel || *y > std::numeric_limits<uint32_t>::max()) return std::nullopt;
        // Channels 1 to 7 become kinds 0 to 6. Any other number, 0 included, becomes kNoMarkKind,
        // and the row is kept.
        const uint8_t kind = *channel >= 1 && *channel <= 7 ? static_cast<uint8_t>(*channel - 1) : lnet::kNoMarkKind;
        reading.rows.push_back({static_cast<uint32_t>(*y), kind});
    }

    const auto width = static_cast<uint32_t>(*w), height = static_cast<uint32_t>(*h);
    // A 2 × 2 picture needs 12 bytes, and 12 / 3 = 4 matches. With 13 bytes the division would
    // also give 4, so the remainder is tested as well.
    const std::string_view pixels = bytes.substr(newline + 1);
    // w × h fits 64 bits; × 3 might not, so the count is compared by thirds.
    if (width == 0 || height == 0 || pixels.size() % 3 != 0 || uint64_t{width} * height != pixels.size() / 3)
        return std::nullopt;
    Picture picture{std::vector<uint8_t>(pixels.begin(), pixels.end()), width, height};
    return std::pair{std::move(picture), std::move(reading)};
}

std::optional<std::pair<Picture, lnet::ColumnReading>> read_lesson(const fs::path& path) {
    auto bytes = core::read_sealed_file_strict(path);
    if (!bytes) return std::nullopt;
    return parse_lesson(*bytes);
}

// The result can be shorter than paths, since a file that can't be read and a lesson the model
// makes no sample of are both dropped; its indexes don't match those of paths.
std::vector<lnet::LessonSample> lesson_samples(const std::vector<fs::path>& paths, const lnet::LocalNet& model) {
    std::vector<lnet::LessonSample> samples;
    for (const fs::path& path : paths) {
        const auto lesson = read_lesson(path);
        if (!lesson) continue;
        auto sample = lnet::lesson_sample(model, lesson->first, lesson->second);
        if (sample) samples.push_back(std::move(*sample));
    }
    return samples;
}

}  // namespace vantrel::app
