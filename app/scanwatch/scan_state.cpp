/*
 * Finds a pilot's scanner windows and works out which pixels to capture. scanner_window_placement
 * has scanner_windows_locate parse the settings file when its write time differs from the
 * remembered one, and keeps the result in the caller's CharacterScanState; scanner_capture scales
 * such a place to the client area. Nothing here locks, so a state must stay with one thread at a
 * time.
 */
#include "app/scanwatch/scan_state.hpp"

#include "app/game_settings/settings_files.hpp"
#include "core/esi/reply_memory.hpp"
#include "core/storage/file_io.hpp"
#include "domain/game_settings/settings_reader.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>

namespace vantrel::app {

namespace fs = std::filesystem;

namespace {

constexpr double kU32Max = std::numeric_limits<uint32_t>::max();

// Rounded half away from zero and held in 0 .. `limit`; not a number gives 0.
double rounded_within(double v, double limit) {
    const double r = std::round(v);
    // Written as a negated test so that NaN, which compares false with everything, ends up here
    // along with zero and negative values.
    if (!(r > 0)) return 0;
    return std::min(r, limit);
}

}  // namespace

CharacterScanState new_scan_state(int64_t system_id, double now) {
    CharacterScanState state;
    state.system_id = system_id;
    state.arrived = now;
    state.tally_started = now;
    return state;
}

ScannerPlacementMap scanner_windows_locate(std::span<const uint8_t> settings_file) {
    ScannerPlacementMap out;
    const auto parsed = domain::game_settings::parse_client_settings_blob(settings_file);
    if (!parsed) return out;
    const auto layout = domain::game_settings::extract_window_layout(*parsed);
    for (std::string_view key : {kProbeScannerWindow, kDscanWindow})
        if (auto it = layout.find(key); it != layout.end()) out.emplace(std::string(key), it->second);
    return out;
}

std::optional<WindowPlacement> scanner_window_placement(CharacterScanState& state, int64_t character_id,
                                                        std::string_view key) {
    const auto path = char_settings_path(character_id);
    if (!path) return std::nullopt;
    std::error_code ec;
    const auto written = fs::last_write_time(*path, ec);
    if (ec) return std::nullopt;
    // Both windows come from one parse: asking for the second key at the same write time reuses
    // the map.
    if (!state.placements || state.placements->written != written) {
        ScannerPlacements fresh{written, {}};
        if (auto bytes = core::read_whole_file(*path))
            fresh.windows = scanner_windows_locate(
                std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
        // Kept even when the file couldn't be read or parsed; the empty map then answers until the
        // write time changes.
        state.placements = std::move(fresh);
    }
    const auto it = state.placements->windows.find(key);
    if (it == state.placements->windows.end()) return std::nullopt;
    return it->second;
}

ScannerCapture scanner_capture(const WindowPlacement& place, platform::ClientSize client) {
    const double W = client.width, H = client.height;
    ScannerCapture c;
    // fmax: a canvas that is 0, negative or not a number counts as 1.
    c.scale_x = W / std::fmax(place.ref_width, 1);
    c.scale_y = H / std::fmax(place.ref_height, 1);
    // The corner is fixed first and the size is then cut to the room left. With a client 1920 wide
    // and a ref_width of 960 the scale is 2, so a left of 900 and a width of 100 become 1800 and
    // 200, and the width is cut to 1920 - 1800 = 120.
    const double left = rounded_within(place.left * c.scale_x, W);
    const double top = rounded_within(place.top * c.scale_y, H);
    c.left = static_cast<uint32_t>(left);
    c.top = static_cast<uint32_t>(top);
    // left is at most W, so W - left can't go below 0; a place at or beyond the right edge gets a
    // width of 0.
    c.width = static_cast<uint32_t>(std::min(rounded_within(place.width * c.scale_x, kU32Max), W - left));
    c.height = static_cast<uint32_t>(std::min(rounded_within(place.height * c.scale_y, kU32Max), H - top));
    return c;
}

uint64_t picture_fingerprint(const Picture& picture) {
    return core::sip_hash_str(
        std::string_view(reinterpret_cast<const char*>(picture.pixels.data()), picture.pixels.size()));
}

}  // namespace vantrel::app
