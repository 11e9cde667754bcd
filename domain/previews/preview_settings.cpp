/*
 * Converts the settings record to JSON and back. Reading goes in a fixed order:
 * settings_from_value copies the stored object, upgrades old versions and repairs the width in
 * that copy, runs the reader for each known key, and ends in normalise_settings. The readers judge
 * type alone, while ranges and allowed words are left to the last step. The one shared state is
 * the reader table, built on first use and not changed afterwards. A new field needs a reader here
 * and a line in settings_to_value, or it won't survive a save and load.
 */
#include "domain/previews/preview_settings.hpp"

#include "base/json_text.hpp"
#include "base/utf8.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/string.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>

namespace vantrel::domain::previews {

namespace json = boost::json;

namespace {

constexpr int64_t kDefaultWidth = 300;

std::optional<int64_t> json_int64(const json::value& v) {
    if (v.is_int64()) return v.get_int64();
    // A value above the int64 maximum counts as unreadable; a plain cast would turn it negative.
    if (v.is_uint64() && v.get_uint64() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return static_cast<int64_t>(v.get_uint64());
    return std::nullopt;
}

std::optional<int32_t> json_int32(const json::value& v) {
    const auto n = json_int64(v);
    // Out of range means unreadable, not clamped: a stored width of 5000000000 leaves the default
    // 300, whereas 5000 reads and is later clamped to 640.
    if (!n || *n < std::numeric_limits<int32_t>::min() || *n > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(*n);
}

std::optional<ScreenPoint> json_point(const json::value& v) {
    if (!v.is_array() || v.get_array().size() != 2) return std::nullopt;
    const auto x = json_int32(v.get_array()[0]), y = json_int32(v.get_array()[1]);
    if (!x || !y) return std::nullopt;
    return ScreenPoint{*x, *y};
}

std::optional<std::vector<std::string>> json_texts(const json::value& v) {
    if (!v.is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& e : v.get_array()) {
        // One element that isn't a text rejects the whole list, so the field keeps its default
        // instead of a partial list.
        if (!e.is_string()) return std::nullopt;
        out.emplace_back(e.get_string());
    }
    return out;
}

// Each field's reader: true when the stored value has the field's type, and then
// the record holds it; otherwise the record is left as it was.
using FieldReader = std::function<bool(const json::value&, Settings&)>;

template <class T>
bool take(std::optional<T> got, T& into) {
    if (!got) return false;
    into = std::move(*got);
    return true;
}

bool take_bool(const json::value& v, bool& into) {
    if (!v.is_bool()) return false;
    into = v.get_bool();
    return true;
}

bool take_text(const json::value& v, std::string& into) {
    if (!v.is_string()) return false;
    into = std::string(v.get_string());
    return true;
}

const std::map<std::string_view, FieldReader>& field_readers() {
    // Built once, on the first call, and deliberately never deleted, so no destructor runs at exit
    // while another thread may still be reading. The string_view keys point at literals, which
    // live as long as the program.
    static const auto* readers = new std::map<std::string_view, FieldReader>{
        {"v", [](const json::value& v, Settings& s) { return take(json_int64(v), s.v); }},
        {"enabled", [](const json::value& v, Settings& s) { return take_bool(v, s.enabled); }},
        {"layout", [](const json::value& v, Settings& s) { return take_text(v, s.layout); }},
        {"strip_dir", [](const json::value& v, Settings& s) { return take_text(v, s.strip_dir); }},
        {"strip_pos",
         [](const json::value& v, Settings& s) {
             // Null is a valid stored value here, meaning no saved place; settings_to_value writes
             // it when strip_pos is empty.
             if (v.is_null()) {
                 s.strip_pos.reset();
                 return true;
             }
             auto p = json_point(v);
             if (!p) return false;
             s.strip_pos = *p;
             return true;
         }},
        {"active_client", [](const json::value& v, Settings& s) { return take_text(v, s.active_client); }},
        {"active_colour", [](const json::value& v, Settings& s) { return take_text(v, s.active_colour); }},
        {"width", [](const json::value& v, Settings& s) { return take(json_int32(v), s.width); }},
        {"opacity", [](const json::value& v, Settings& s) { return take(json_int32(v), s.opacity); }},
        {"only_with_eve", [](const json::value& v, Settings& s) { return take_bool(v, s.only_with_eve); }},
        {"focus_on_open", [](const json::value& v, Settings& s) { return take_bool(v, s.focus_on_open); }},
        {"next_key", [](const json::value& v, Settings& s) { return take_text(v, s.next_key); }},
        {"prev_key", [](const json::value& v, Settings& s) { return take_text(v, s.prev_key); }},
        {"keys",
         [](const json::value& v, Settings& s) {
             if (!v.is_object()) return false;
             // Collected in a local map first: a bad entry halfway through returns false with
             // s.keys still untouched.
             std::map<std::string, std::string> keys;
             for (const auto& kv : v.get_object()) {
                 if (!kv.value().is_string()) return false;
                 keys[std::string(kv.key())] = std::string(kv.value().get_string());
             }
             s.keys = std::move(keys);
             return true;
         }},
        {"pos",
         [](const json::value& v, Settings& s) {
             if (!v.is_object()) return false;
             std::map<std::string, ScreenPoint> pos;
             for (const auto& kv : v.get_object()) {
                 auto p = json_point(kv.value());
                 // A single malformed point rejects all the places, and s.pos stays as it was.
                 if (!p) return false;
                 pos[std::string(kv.key())] = *p;
             }
             s.pos = std::move(pos);
             return true;
         }},
        {"hidden", [](const json::value& v, Settings& s) { return take(json_texts(v), s.hidden); }},
        {"order", [](const json::value& v, Settings& s) { return take(json_texts(v), s.order); }},
        {"lookout_pct", [](const json::value& v, Settings& s) { return take(json_int32(v), s.lookout_pct); }},
    };
    return *readers;
}

// A whole decimal number with an optional sign, nothing around it.
std::optional<int64_t> whole_number_text(std::string_view text) {
    // from_chars accepts a leading "-" but not "+", so the plus is removed by hand. The second
    // test stops "+-5" from then reading as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    int64_t n = 0;
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (err != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

// Older pages stored the width as a fraction or a text.
int64_t repaired_width(const json::value& v) {
    if (v.is_int64()) return v.get_int64();
    if (v.is_uint64()) return static_cast<int64_t>(std::min<uint64_t>(v.get_uint64(), std::numeric_limits<int64_t>::max()));
    if (v.is_double()) {
        const double d = v.get_double();
        // The 0 is not a final width: normalise_settings raises it to 160.
        if (std::isnan(d)) return 0;
        // Both bounds are 2^63 in size. Casting a double beyond the int64 range is undefined
        // behaviour, so those values, infinities included, are caught before the cast.
        if (d >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
        if (d <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(std::trunc(d));
    }
    // " 250 " gives 250, but "250.5" isn't a whole number and gives 300.
    if (v.is_string()) return whole_number_text(trim_white_space(v.get_string())).value_or(kDefaultWidth);
    return kDefaultWidth;
}

// A missing or unreadable version counts as 1, the oldest, so every upgrade step applies.
int64_t stored_version(const json::object& o) {
    const auto* v = o.if_contains("v");
    if (!v) return 1;
    return json_int64(*v).value_or(1);
}

json::value point_value(const ScreenPoint& p) { return json::array{p.first, p.second}; }

json::array texts_value(const std::vector<std::string>& texts) {
    json::array out;
    for (const auto& t : texts) out.emplace_back(t);
    return out;
}

}  // namespace

json::value settings_to_value(const Settings& s) {
    json::object keys, pos;
    for (const auto& [k, v] : s.keys) keys[k] = v;
    for (const auto& [k, p] : s.pos) pos[k] = point_value(p);
    // Built in byte order of the keys, the order the stored text lists them in.
    json::object o;
    o["active_client"] = s.active_client;
    o["active_colour"] = s.active_colour;
    o["enabled"] = s.enabled;
    o["focus_on_open"] = s.focus_on_open;
    o["hidden"] = texts_value(s.hidden);
    o["keys"] = std::move(keys);
    o["layout"] = s.layout;
    o["lookout_pct"] = s.lookout_pct;
    o["next_key"] = s.next_key;
    o["only_with_eve"] = s.only_with_eve;
    o["opacity"] = s.opacity;
    o["order"] = texts_value(s.order);
    o["pos"] = std::move(pos);
    o["prev_key"] = s.prev_key;
    o["strip_dir"] = s.strip_dir;
    o["strip_pos"] = s.strip_pos ? point_value(*s.strip_pos) : json::value(nullptr);
    // Writes the constant, not s.v, because the object is always in the current layout whatever
    // the record holds.
    o["v"] = kSettingsVersion;
    o["width"] = s.width;
    return o;
}

std::string settings_json_text(const Settings& settings) {
    return json_text(settings_to_value(settings), {.sort_keys = true});
}

Settings settings_from_value(const std::optional<json::value>& stored) {
    if (!stored || !stored->is_object() || stored->get_object().empty()) return Settings{};
    // A copy, because the upgrade steps below edit the object and the caller's value is const.
    json::object o = stored->get_object();
    const int64_t version = stored_version(o);
    // The upgrades add up and overwrite what was stored: version 1 has all three fields reset,
    // version 3 only active_colour, and version 4 none. A version above 4 skips them too, and its
    // known fields are read as they are.
    if (version <= 1) o["only_with_eve"] = false;
    o.erase("hide_active");
    if (version <= 2) o["active_client"] = "stay";
    if (version <= 3) o["active_colour"] = "blue";
    // Must come before the readers, since json_int32 refuses a fraction or a text: 250.9 becomes
    // 250 here and then reads normally.
    if (auto* w = o.if_contains("width")) *w = repaired_width(*w);

    // Field by field, so one field of the wrong type falls back alone: a reader
    // changes the record only when the value reads. Unknown keys are dropped.
    Settings out;
    const auto& readers = field_readers();
    for (const auto& kv : o)
        if (auto reader = readers.find(std::string_view(kv.key())); reader != readers.end()) reader->second(kv.value(), out);
    // Last, so that values of the right type but out of bounds, such as an opacity of 5, are
    // corrected too, here to 20.
    return normalise_settings(std::move(out));
}

// Also usable on a record that didn't come from JSON. It leaves strip_pos, the hot-key texts, the
// maps and the lists as they are, so a hot-key text that parse_hotkey would refuse passes through.
Settings normalise_settings(Settings s) {
    s.v = kSettingsVersion;
    s.width = std::clamp(s.width, 160, 640);
    s.opacity = std::clamp(s.opacity, 20, 100);
    s.lookout_pct = std::clamp(s.lookout_pct, 25, 75);
    if (s.layout != "free" && s.layout != "strip") s.layout = "strip";
    if (s.strip_dir != "right" && s.strip_dir != "down") s.strip_dir = "down";
    if (s.active_client != "last" && s.active_client != "hide" && s.active_client != "stay") s.active_client = "stay";
    // The match is exact, so "Blue" is replaced by "blue". The fallback must remain a name in
    // kPreviewColours.
    if (std::ranges::none_of(kPreviewColours, [&](const PreviewColour& c) { return c.name == s.active_colour; }))
        s.active_colour = "blue";
    return s;
}

}  // namespace vantrel::domain::previews
