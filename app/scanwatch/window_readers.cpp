/*
 * Turns a picture of either scanner window into a reading: words are recognised from a magnified
 * copy, then parsed into d-scan objects or a probe table. The d-scan reader makes extra
 * recognition runs over the bottom strip when the words gave no angle. The probe reader also needs
 * the id network; it is a thin cover over the status function, so both give the same signatures.
 */
#include "app/scanwatch/window_readers.hpp"

#include "app/scanwatch/scan_tables.hpp"
#include "app/scanwatch/window_words.hpp"
#include "domain/scan/dscan_reader.hpp"
#include "domain/scanwatch/probe_table.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::app {

Picture angle_strip(const Picture& picture, double scale) {
    const double rows = kAngleStripHeight * scale;
    uint32_t height = 0;
    // At scale 1.5 the strip is 93 rows. The limit is applied before the cast because converting a
    // double too large for the type is undefined; a zero, negative or NaN scale gives no rows.
    if (rows > 0)
        height = rows >= static_cast<double>(std::numeric_limits<uint32_t>::max())
                     ? std::numeric_limits<uint32_t>::max()
                     : static_cast<uint32_t>(rows);
    height = std::min(height, picture.height);
    Picture strip;
    strip.width = picture.width;
    strip.height = height;
    const size_t row_bytes = static_cast<size_t>(picture.width) * 3;
    const size_t from = static_cast<size_t>(picture.height - height) * row_bytes;
    // Pixels take three bytes. A buffer shorter than the picture's size calls for is copied only
    // as far as it goes, and one that ends above the strip leaves the strip without pixels.
    const size_t to = std::min(picture.pixels.size(), static_cast<size_t>(picture.height) * row_bytes);
    if (from < to) strip.pixels.assign(picture.pixels.begin() + static_cast<ptrdiff_t>(from),
                                       picture.pixels.begin() + static_cast<ptrdiff_t>(to));
    return strip;
}

namespace {

using domain::scan::kAngleUnread;

Error failure(std::string_view text) { return Error{std::string(text)}; }

// The Angle label sits in the window's bottom strip, where the whole window's
// recognition often misses it; the strip alone is read at up to three sizes.
uint8_t strip_angle(const Picture& picture, double scale) {
    const Picture strip = angle_strip(picture, scale);
    uint8_t angle = kAngleUnread;
    for (double factor : kAngleStripFactors) {
        auto words = read_window_words(strip, factor / scale);
        // A failed recognition only moves on to the next size, since a reading can do without the
        // angle.
        if (!words) continue;
        angle = domain::scan::dscan_angle_label(*words, scale);
        if (angle != kAngleUnread) break;
    }
    return angle;
}

}  // namespace

Result<DscanReading> read_dscan_window(const Picture& picture, double scale) {
    const auto words = TRY(read_window_words(picture, kScannerMagnification / scale));
    auto reading = domain::scan::read_dscan_window(words, static_cast<double>(picture.height), scale,
                                                   shared_space_type_index());
    if (!reading) return std::unexpected(failure(kNoDscanText));
    if (!reading->narrow) {
        // When no size gives a label, `narrow` stays unset, which means unknown and not a full
        // sphere.
        switch (strip_angle(picture, scale)) {
            case domain::scan::kAngleSphere: reading->narrow = false; break;
            case domain::scan::kAngleNarrow: reading->narrow = true; break;
            default: break;
        }
    }
    return std::move(*reading);
}

Result<ProbeReading> read_probe_scanner(const Picture& picture, double scale) {
    ProbeScanStatus status = TRY(probe_scanner_status(picture, scale));
    return ProbeReading{std::move(status.results), status.complete};
}

Result<ProbeScanStatus> probe_scanner_status(const Picture& picture, double scale) {
    // Checked first, so no recognition is run when the ids couldn't be read anyway.
    const IdNet* model = shared_id_reader();
    if (!model) return std::unexpected(failure(kIdReaderMissingText));
    const auto words = TRY(read_window_words(picture, kScannerMagnification / scale));
    const double bottom = static_cast<double>(picture.height) - domain::scanwatch::kProbeButtonBand * scale;
    const auto table = domain::scanwatch::probe_table_read(words, bottom, scale, shared_dungeon_names());
    if (!table) return std::unexpected(failure(kNoProbeResultsText));
    ProbeReading reading = domain::scanwatch::probe_reading(*table, *model, picture, scale);
    ProbeScanStatus status;
    status.rows = table->rows.size();
    status.results = std::move(reading.signatures);
    status.complete = reading.complete;
    if (table->filtered_seen) status.filtered = table->filtered_count;
    return status;
}

}  // namespace vantrel::app
