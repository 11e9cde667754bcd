#include "app/desktop/window_place.hpp"

#include "base/json_read.hpp"
#include "core/db/settings.hpp"

#include <boost/json.hpp>

#include <algorithm>
#include <array>
#include <limits>

namespace vantrel::app {

namespace json = boost::json;

namespace {

// The title strip a user grabs: the frame's top 30 pixels, less the window menu on
// the left and the caption buttons on the right.
constexpr std::int32_t kStripTop = 30, kStripLeftInset = 40, kStripRightInset = 140;
constexpr std::int32_t kMinOverlapAcross = 119, kMinOverlapDown = 14;
constexpr std::int32_t kMinWidth = 400, kMinHeight = 300;

std::optional<std::int32_t> as_i32(const json::value& v) {
    if (v.is_int64()) {
        const std::int64_t n = v.get_int64();
        if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        return static_cast<std::int32_t>(n);
    }
    if (v.is_uint64() && v.get_uint64() <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        return static_cast<std::int32_t>(v.get_uint64());
    return std::nullopt;
}

std::optional<WindowPlace> from_values(std::span<const json::value* const> v) {
    WindowPlace p;
    std::int32_t* fields[] = {&p.x, &p.y, &p.w, &p.h};
    for (size_t i = 0; i < 4; ++i) {
        if (!v[i]) return std::nullopt;
        auto n = as_i32(*v[i]);
        if (!n) return std::nullopt;
        *fields[i] = *n;
    }
    if (v[4]) {
        if (!v[4]->is_bool()) return std::nullopt;
        p.maximized = v[4]->get_bool();
    }
    return p;
}

}  // namespace

json::value window_place_to_json(const WindowPlace& p) {
    return json::object{{"x", p.x}, {"y", p.y}, {"w", p.w}, {"h", p.h}, {"maximized", p.maximized}};
}

std::optional<WindowPlace> window_place_from_json(std::string_view text) {
    auto parsed = parse_json(text, {.reject_duplicate_keys = true});
    if (!parsed) return std::nullopt;
    std::array<const json::value*, 5> values{};
    if (const auto* o = parsed->if_object()) {
        constexpr std::string_view names[] = {"x", "y", "w", "h", "maximized"};
        for (size_t i = 0; i < 5; ++i) values[i] = o->if_contains(names[i]);
    } else if (const auto* a = parsed->if_array()) {
        if (a->size() < 4 || a->size() > 5) return std::nullopt;
        for (size_t i = 0; i < a->size(); ++i) values[i] = &(*a)[i];
    } else {
        return std::nullopt;
    }
    return from_values(values);
}

bool title_bar_covered(const WindowPlace& p, std::span<const platform::ScreenRect> rects) {
    if (p.w < kMinWidth || p.h < kMinHeight || rects.empty()) return false;
    // 64-bit sums: a stored place near the 32-bit limits must not wrap into view.
    const std::int64_t left = std::int64_t{p.x} + kStripLeftInset;
    const std::int64_t right = std::int64_t{p.x} + p.w - kStripRightInset;
    const std::int64_t top = p.y;
    const std::int64_t bottom = std::int64_t{p.y} + kStripTop;
    return std::any_of(rects.begin(), rects.end(), [&](const platform::ScreenRect& r) {
        const std::int64_t across = std::min<std::int64_t>(right, r.right) - std::max<std::int64_t>(left, r.left);
        const std::int64_t down = std::min<std::int64_t>(bottom, r.bottom) - std::max<std::int64_t>(top, r.top);
        return across > kMinOverlapAcross && down > kMinOverlapDown;
    });
}

std::optional<WindowPlace> record_window_place(const platform::WindowState& window,
                                               std::optional<WindowPlace> current) {
    if (window.minimized) return current;
    if (window.maximized) {
        if (current) current->maximized = true;
        return current;
    }
    return WindowPlace{window.x, window.y, window.w, window.h, false};
}

std::optional<WindowPlace> load_window_place(const std::filesystem::path& db_file) {
    auto text = core::setting_text(db_file, kWindowPlaceKey);
    if (!text || !*text) return std::nullopt;
    return window_place_from_json(**text);
}

void save_window_place(const std::filesystem::path& db_file, const std::optional<WindowPlace>& place) {
    if (!place) return;
    (void)core::setting_set(db_file, kWindowPlaceKey, window_place_to_json(*place));
}

}  // namespace vantrel::app
