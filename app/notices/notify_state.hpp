// The notifier's state file, notify_state.json in the data folder, sealed for
// the user: the alerts of the last pass ("items": key → [title, body,
// first_seen]), their keys ("active") and the day of the pass ("checked"). The
// notifier reads and rewrites it; the home page reads its items through
// load_notify_state.
#pragma once
#include <boost/json/object.hpp>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kNotifyStateFile = "notify_state.json";

// notify_state.json in the configuration's data folder.
std::filesystem::path notify_state_path();

struct NotifyItem {
    std::string key;
    std::string title;
    std::string body;
    double first_seen = 0;   // seconds since 1970; 0 when the file holds none
    bool operator==(const NotifyItem&) const = default;
};

// The items of the state file, newest first (equal times in byte order of the
// keys). A missing, unreadable or non-JSON file, or one without an "items"
// object, gives none; a title or body that is not a string reads as "".
std::vector<NotifyItem> load_notify_state();
std::vector<NotifyItem> load_notify_state_at(const std::filesystem::path& path);

// What a pass starts from.
struct NotifyState {
    bool existed = false;         // the file's metadata could be read
    boost::json::object doc;      // {} unless the file held a JSON object
    std::set<std::string, std::less<>> active;   // the strings of its "active" array
};
NotifyState read_notify_state(const std::filesystem::path& path);

// The state as the file holds it: compact JSON, members in byte order.
std::string notify_state_text(const boost::json::object& doc);

}  // namespace vantrel::app
