// The live previews' settings record as it is kept under the settings key
// "previews": its eighteen fields with their defaults, the compact JSON form it
// is stored in, and the reading that turns any stored value (of any version or
// shape) into a valid record. The previews thread, the preview-labels thread
// and the previews page load and store it through app/previews/preview_settings_store.
#pragma once
#include <boost/json/value.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::domain::previews {

inline constexpr std::string_view kPreviewSettingsKey = "previews";
inline constexpr int64_t kSettingsVersion = 4;

using ScreenPoint = std::pair<int32_t, int32_t>;   // x, y

struct Settings {
    int64_t v = kSettingsVersion;
    bool enabled = true;
    std::string layout = "strip";        // "strip" or "free"
    std::string strip_dir = "down";      // "down" or "right"
    std::optional<ScreenPoint> strip_pos;
    std::string active_client = "stay";  // "stay", "last" or "hide"
    std::string active_colour = "blue";  // a name of kPreviewColours
    int32_t width = 300;
    int32_t opacity = 100;
    bool only_with_eve = false;
    bool focus_on_open = true;
    std::string next_key = "Ctrl+Alt+F5";
    std::string prev_key = "Ctrl+Alt+F6";
    std::map<std::string, std::string> keys;   // row key to hot-key text
    std::map<std::string, ScreenPoint> pos;    // row key to a separate preview's place
    std::vector<std::string> hidden;           // row keys whose preview is off
    std::vector<std::string> order;            // pilot names in strip order
    int32_t lookout_pct = 40;

    bool operator==(const Settings&) const = default;
};

struct PreviewColour {
    std::string_view name;
    std::string_view hex;
};
inline constexpr std::array<PreviewColour, 6> kPreviewColours = {{
    {"blue", "#4c8dff"},
    {"lime", "#a6ff00"},
    {"cyan", "#00e5ff"},
    {"gold", "#ffc400"},
    {"magenta", "#ff3df2"},
    {"white", "#ffffff"},
}};

// The record as its JSON object: all eighteen keys, `v` always 4.
boost::json::value settings_to_value(const Settings& settings);
// The stored text: compact, keys in byte order.
std::string settings_json_text(const Settings& settings);

// A valid, normalised record from whatever was stored (nothing, not an object,
// an old version, fields of the wrong type): every stored field that reads is
// kept, every other one takes its default.
Settings settings_from_value(const std::optional<boost::json::value>& stored);

// Every field within its allowed range or set of words.
Settings normalise_settings(Settings settings);

}  // namespace vantrel::domain::previews
