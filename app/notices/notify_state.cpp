#include "app/notices/notify_state.hpp"

#include "base/json_read.hpp"
#include "base/json_text.hpp"
#include "base/json_util.hpp"
#include "core/storage/config.hpp"
#include "core/storage/seal.hpp"

#include <boost/json/array.hpp>

#include <algorithm>
#include <compare>
#include <system_error>

namespace vantrel::app {

namespace fs = std::filesystem;

namespace {

// The file's JSON object; {} for a file that can't be read or unsealed, that
// isn't JSON, or whose JSON is no object. A pass that kept another kind of JSON
// would find no alert of its own in it ever again, so it starts afresh and
// writes an object back.
boost::json::object read_state_object(const fs::path& path) {
    auto bytes = core::read_sealed_file(path);
    if (!bytes) return {};
    auto parsed = parse_json(*bytes);
    if (!parsed || !parsed->is_object()) return {};
    return std::move(parsed->get_object());
}

std::string string_or_empty(const boost::json::value& v) {
    return v.is_string() ? std::string(v.get_string()) : std::string();
}

}  // namespace

fs::path notify_state_path() { return core::config()->data_dir / kNotifyStateFile; }

std::vector<NotifyItem> load_notify_state() { return load_notify_state_at(notify_state_path()); }

std::vector<NotifyItem> load_notify_state_at(const fs::path& path) {
    const boost::json::object doc = read_state_object(path);
    const auto* items = doc.if_contains("items");
    if (!items || !items->is_object()) return {};
    std::vector<NotifyItem> out;
    out.reserve(items->get_object().size());
    for (const auto& [key, entry] : items->get_object()) {
        NotifyItem item{.key = std::string(key)};
        if (entry.is_array()) {
            const boost::json::array& a = entry.get_array();
            if (!a.empty()) item.title = string_or_empty(a[0]);
            if (a.size() > 1) item.body = string_or_empty(a[1]);
            if (a.size() > 2) item.first_seen = json_opt_f64(a[2]).value_or(0);
        }
        out.push_back(std::move(item));
    }
    // The file is written in key order, but one edited by hand need not be.
    std::sort(out.begin(), out.end(), [](const NotifyItem& a, const NotifyItem& b) { return a.key < b.key; });
    std::stable_sort(out.begin(), out.end(), [](const NotifyItem& a, const NotifyItem& b) {
        return std::strong_order(a.first_seen, b.first_seen) > 0;
    });
    return out;
}

NotifyState read_notify_state(const fs::path& path) {
    NotifyState state;
    std::error_code ec;
    state.existed = fs::exists(fs::status(path, ec)) && !ec;
    state.doc = read_state_object(path);
    if (const auto* active = state.doc.if_contains("active"); active && active->is_array())
        for (const auto& key : active->get_array())
            if (key.is_string()) state.active.emplace(key.get_string());
    return state;
}

std::string notify_state_text(const boost::json::object& doc) {
    return json_text(boost::json::value(doc), {.sort_keys = true});
}

}  // namespace vantrel::app
