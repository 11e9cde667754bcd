/*
 * Changes the marks kept as JSON objects in three settings, each object mapping a key to the time,
 * price and type of one mark. A button press goes through the action function, which checks the
 * ids and turns the outcome into text, and then through the recorder, which reads the setting,
 * drops aged marks and writes it back. Taking marks back follows the same read and write path.
 * Recording and clearing hold one mutex over the whole change.
 */
#include "app/market/mark_writes.hpp"

#include "app/market/market_marks.hpp"
#include "base/json_util.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "core/storage/logger.hpp"

#include <boost/json/object.hpp>

#include <cmath>
#include <mutex>

namespace vantrel::app {
namespace {

// Allocated once and not destroyed, so a thread still marking while the process shuts down finds a
// live mutex.
std::mutex& marks_lock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

// The setting as an object: empty when the row is missing or holds another
// form; the read's failure when it failed.
Result<boost::json::object> mark_object(std::string_view key) {
    auto stored = core::setting_get(core::db_path(), key);
    if (!stored) return std::unexpected(std::move(stored.error()));
    if (!*stored || !(*stored)->is_object()) return boost::json::object{};
    return std::move((*stored)->get_object());
}

std::string decimal(int64_t n) { return std::to_string(n); }

}  // namespace

Status record_market_mark(std::string_view kind, const MarkRecord& record, double now) {
    // A clock value below 0 is stored as 0.
    now = std::max(now, 0.0);
    std::string_view setting = "orders_modified";
    std::string key = record.key;
    double window = kModifiedMarkSeconds;
    if (kind == "sell") {
        setting = "sell_listed";
        // Pilot "Ann" and type 34 give "Ann:34", so two pilots can each hold a mark for the same
        // item.
        key = record.pilot + ":" + decimal(record.type_id);
        window = kListedMarkSeconds;
    } else if (kind == "buy") {
        setting = "flips_placed";
        key = decimal(record.type_id);
        window = kPlacedMarkSeconds;
    }

    // Held from the read to the write: two marks made at once would otherwise start from the same
    // object, and the later write would lose the other's entry.
    std::scoped_lock lock(marks_lock());
    boost::json::object marks = TRY(mark_object(setting));
    boost::json::object kept;
    // A mark exactly as old as the window is dropped, and one dated after now has a negative age
    // and stays.
    for (const auto& m : marks)
        if (now - mark_time(m.value()) < window) kept.emplace(m.key(), m.value());
    boost::json::object entry;
    entry["at"] = now;
    entry["price"] = record.price ? boost::json::value(*record.price) : boost::json::value(nullptr);
    entry["type_id"] = record.type_id;
    // An earlier mark under the same key is replaced, which restarts its window.
    kept[key] = std::move(entry);
    return core::setting_set(core::db_path(), setting, kept);
}

std::pair<bool, std::string> market_mark_action(std::string_view kind, std::string_view pilot, int64_t type_id,
                                                int64_t order_id, double price, double now) {
    // A price that is not finite is no price, like 0.
    const std::optional<double> given = std::isfinite(price) && price > 0 ? std::optional(price) : std::nullopt;
    MarkRecord record{.price = given, .pilot = std::string(pilot), .type_id = type_id};
    std::string_view done = kMarkedRepricedText;
    if (kind == "buy") {
        if (type_id < 1) return {false, std::string(kNoTypeText)};
        record.pilot.clear();
        done = kMarkedOrderedText;
    } else if (kind == "modify") {
        if (order_id < 1) return {false, std::string(kNoOrderIdText)};
        record.key = decimal(order_id);
    } else {
        // "sell" ends here too, although the recorder accepts it.
        return {false, std::string(kUnknownMarkText)};
    }
    if (auto saved = record_market_mark(kind, record, now); !saved) {
        core::log_warn("vantrel::market", "mark not saved: {}", saved.error().text);
        return {false, saved.error().text};
    }
    return {true, std::string(done)};
}

bool clear_market_mark(int64_t order_id) {
    std::scoped_lock lock(marks_lock());
    if (order_id > 0) {
        auto marks = mark_object("orders_modified");
        if (!marks) return false;
        // An id without a mark erases nothing; the object is still written and the answer is that
        // write's success.
        marks->erase(decimal(order_id));
        return core::setting_set(core::db_path(), "orders_modified", *marks).has_value();
    }
    return core::setting_set(core::db_path(), "flips_placed", boost::json::object{}).has_value();
}

}  // namespace vantrel::app
