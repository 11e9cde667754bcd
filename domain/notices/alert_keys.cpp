/*
 * Takes alert keys apart into kind and id, tells which earlier alerts a skipped check keeps alive,
 * rates a skill queue and merges new alerts by title. carried_over depends on both key readers, so
 * a change to either shifts which alerts stay. Grouping compares whole keys instead.
 */
#include "domain/notices/alert_keys.hpp"

#include "domain/notices/attention_filters.hpp"

#include <boost/json/array.hpp>

#include <charconv>

namespace vantrel::domain {

std::string_view alert_key_kind(std::string_view key) { return key.substr(0, key.find_first_of(":-")); }

// "loss:42:7" gives 42; "loss:x" and "queue" give 0.
int64_t alert_key_id(std::string_view key) {
    const size_t colon = key.find(':');
    if (colon == std::string_view::npos) return 0;
    std::string_view text = key.substr(colon + 1);
    text = text.substr(0, text.find(':'));
    // from_chars takes a leading "-" but no "+"; neither "+-5" nor "-+5" is a number.
    const bool plus = text.starts_with('+');
    if (plus) text.remove_prefix(1);
    const size_t first_digit = !plus && text.starts_with('-') ? 1 : 0;
    // The size test must come first, as it guards the index: an empty text or a lone "-" ends
    // here.
    if (text.size() <= first_digit || text[first_digit] < '0' || text[first_digit] > '9') return 0;
    int64_t id = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    // Refuses numbers beyond 64 bits (an error code) and trailing text such as "5x" (an early
    // end).
    if (ec != std::errc{} || end != text.data() + text.size()) return 0;
    return id;
}

bool carried_over(const SkippedChecks& skipped, std::string_view key) {
    return skipped.contains(std::pair<std::string, int64_t>(std::string(alert_key_kind(key)), alert_key_id(key)));
}

// One pending entry with a finish date settles the answer, while Paused and Empty need the whole
// queue walked. Entries already finished are skipped first, so their old dates don't pass for
// training.
QueueAlert skill_queue_alert(double now, const boost::json::value& queue) {
    if (!queue.is_array()) return QueueAlert::Empty;
    bool pending = false;
    for (const boost::json::value& entry : queue.get_array()) {
        if (!skill_entry_pending(now, entry)) continue;
        pending = true;
        // A pending entry with a finish date (even one that doesn't read) means training.
        if (entry.is_object()) {
            const auto* finish = entry.get_object().if_contains("finish_date");
            if (finish && finish->is_string() && !finish->get_string().empty()) return QueueAlert::None;
        }
    }
    return pending ? QueueAlert::Paused : QueueAlert::Empty;
}

std::vector<GroupedNotice> group_new_alerts(const AlertTexts& alerts,
                                            const std::set<std::string, std::less<>>& previous_active) {
    std::vector<GroupedNotice> out;
    // The keys are views into `alerts`, which outlives this map. Notices are held by index because
    // `out` may reallocate as it grows.
    std::map<std::string_view, std::pair<size_t, size_t>> by_title;   // title → (index in out, bodies)
    for (const auto& [key, texts] : alerts) {
        if (previous_active.contains(key)) continue;
        const auto& [title, body] = texts;
        // out.size() is read before the push below, so it is the index the new notice will get.
        auto [it, added] = by_title.try_emplace(title, out.size(), 0);
        if (added) out.push_back({title, {}});
        auto& [index, bodies] = it->second;
        // Bodies past the limit are dropped: A, B, C and D under one title give "A · B · C".
        // Counting them, not testing for empty text, keeps the separator after an empty first
        // body.
        if (bodies == kBodiesPerNotice) continue;
        if (bodies > 0) out[index].body += kNoticeBodySeparator;
        out[index].body += body;
        ++bodies;
    }
    return out;
}

}  // namespace vantrel::domain
