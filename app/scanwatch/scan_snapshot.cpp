/*
 * Keeps the latest row of each character in one process-wide map behind a mutex, and the on/off
 * switch in the settings table. Publishing replaces a row under the lock; a snapshot copies the
 * rows out, so its caller holds no reference into the map.
 */
#include "app/scanwatch/scan_snapshot.hpp"

#include "app/records/settings_values.hpp"

#include <boost/json.hpp>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

namespace vantrel::app {

namespace {

struct Snapshot {
    std::mutex lock;
    std::optional<std::map<int64_t, ScanWatchRow>> rows;   // absent until the first publish
};

Snapshot& snapshot() {
    static Snapshot* s = new Snapshot;   // the watch thread may still publish while statics go
    return *s;
}

void drop_rows() {
    Snapshot& s = snapshot();
    std::scoped_lock hold(s.lock);
    s.rows.reset();
}

}  // namespace

void scan_watch_publish(int64_t character_id, ScanWatchRow row) {
    Snapshot& s = snapshot();
    std::scoped_lock hold(s.lock);
    if (!s.rows) s.rows.emplace();
    (*s.rows)[character_id] = std::move(row);
}

std::vector<ScanWatchRow> scan_watch_snapshot() {
    std::vector<ScanWatchRow> out;
    {
        Snapshot& s = snapshot();
        std::scoped_lock hold(s.lock);
        if (!s.rows) return out;
        for (const auto& entry : *s.rows) out.push_back(entry.second);
    }
    // Sorting happens after the lock is released, so a publish doesn't wait for it. The map gives
    // the rows by character id, and the stable sort keeps that order between equal names.
    std::stable_sort(out.begin(), out.end(), [](const ScanWatchRow& a, const ScanWatchRow& b) { return a.name < b.name; });
    return out;
}

Status scanner_watch_set(bool on) {
    // The rows go before the setting is stored, so they are gone even when storing fails.
    if (!on) drop_rows();
    return settings_set(kScannerWatchKey, boost::json::object{{"on", on}});
}

bool scanner_watch_on() {
    const boost::json::value setting = settings_get(kScannerWatchKey);
    const boost::json::object* o = setting.if_object();
    if (!o) return true;
    const boost::json::value* on = o->if_contains("on");
    return !on || !on->is_bool() || on->get_bool();
}

void reset_scan_watch_snapshot_for_tests() { drop_rows(); }

}  // namespace vantrel::app
