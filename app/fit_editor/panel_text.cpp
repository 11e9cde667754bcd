/*
 * Turns fit figures into the short strings and markup snippets that panels paste into their pages.
 * Times are rounded to whole seconds before they are split into minutes and seconds, and the
 * short, capacitor and under-a-minute forms print their digits through plain_number. No state is
 * kept, so calls may come in any order.
 */
#include "app/fit_editor/panel_text.hpp"

#include "app/pagekit/format.hpp"
#include "app/server/request_layers.hpp"
#include "base/json_text.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>

namespace vantrel::app {
namespace {

// Rounded as the seconds would print, so the split never leaves 60 of them.
double whole_seconds(double seconds) { return std::nearbyint(seconds); }

}  // namespace

std::string plain_number(double value, int decimals) {
    // std::to_chars rounds the exact value as fmt does, at a fraction of the
    // cost; the stats panel writes a hundred such numbers for its curve alone.
    std::array<char, 400> buf{};
    // The largest double has 309 digits before the point, so 400 characters leave room for a sign,
    // the point and 89 decimals; a longer result makes to_chars report an error, and fmt prints it
    // instead.
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, decimals);
    if (ec != std::errc{}) return fmt::format("{:.{}f}", value, decimals);
    return std::string(buf.data(), end);
}

std::string short_number(double value) {
    if (value >= 100'000) return plain_number(value / 1000, 0) + "k";
    if (value >= 10'000) return plain_number(value / 1000, 1) + "k";
    return format_decimal(value, 0);
}

// 59.6 rounds to 60, misses the first branch and reads "1m 00s"; 125.4 becomes 125, so 2 minutes
// and 5 left, padded to "2m 05s".
std::string clock_duration(double seconds) {
    const double s = whole_seconds(seconds);
    if (s < 60) return plain_number(s, 0) + "s";
    const double minutes = std::floor(s / 60);
    return fmt::format("{:.0f}m {:0>2.0f}s", minutes, s - minutes * 60);
}

std::string minutes_seconds(double seconds) {
    const double s = whole_seconds(seconds);
    const double minutes = std::floor(s / 60);
    return fmt::format("{:.0f}m {:.0f}s", minutes, s - minutes * 60);
}

std::string cap_state_text(const domain::FitStats& figures) {
    // A stable percentage wins when both figures are set.
    if (figures.cap_stable_pct) return "stable " + plain_number(*figures.cap_stable_pct, 0) + "%";
    if (figures.cap_lasts_s) return "lasts " + minutes_seconds(*figures.cap_lasts_s);
    return {};
}

std::string type_icon(int64_t type_id) {
    return fmt::format(R"(<img src="{}/types/{}/icon?size=64" width="26" height="26" alt="" loading="lazy">)",
                       kImageServerOrigin, type_id);
}

std::string render_tip(std::string_view title, std::string_view detail, const boost::json::value& operation) {
    std::string out = "<div class=\"fe-tip\"><div>";
    out += html_escape(title);
    out += "<div class=\"muted small\">";
    out += detail;
    out += "</div></div><button class=\"btn sm\" data-op='";
    // Escaping comes after serialising, so it covers the JSON's own quotes as well as its strings.
    out += html_escape(json_text(operation, {.sort_keys = true}));
    out += "'>Try it</button></div>";
    return out;
}

}  // namespace vantrel::app
