// The notifier's alert keys and the rules a pass applies to them: a key's kind
// and pilot id, the checks a pass skipped (whose earlier alerts carry over), a
// skill queue's alert, and the grouping of new alerts into one notice per title.
// The notifier calls them; the home page's attention list reads keys with
// attention_rules.hpp.
#pragma once
#include <boost/json/value.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::domain {

// Alert key → (title, body), in byte order of the keys.
using AlertTexts = std::map<std::string, std::pair<std::string, std::string>>;

// The text up to the first ":" or "-" ("queue-empty:5" gives "queue"); the whole
// key when it has neither.
std::string_view alert_key_kind(std::string_view key);

// The text between the first ":" and the next ":" (or the end) as a signed
// 64-bit decimal with an optional "+" or "-"; 0 when it is not one or the key
// has no ":".
int64_t alert_key_id(std::string_view key);

// (kind, character id) of the checks that failed to run in a pass: "queue",
// "loss" and "order".
using SkippedChecks = std::set<std::pair<std::string, int64_t>, std::less<>>;

// Whether an alert of the last pass stays although this pass didn't raise it:
// its kind's check was skipped for its pilot.
bool carried_over(const SkippedChecks& skipped, std::string_view key);

enum class QueueAlert { None, Empty, Paused };

// A skill queue reply (not an array: no entries) at `now`: Empty when no entry
// is still to finish, Paused when some are but none carries a finish date (a
// non-empty string), None while it trains.
QueueAlert skill_queue_alert(double now, const boost::json::value& queue);

inline constexpr std::string_view kNoticeBodySeparator = " \u00B7 ";
inline constexpr size_t kBodiesPerNotice = 3;

struct GroupedNotice {
    std::string title;
    std::string body;   // the first three bodies in key order, joined
    bool operator==(const GroupedNotice&) const = default;
};

// The alerts whose keys the last pass didn't have, one notice per title in the
// order the titles first appear in key order.
std::vector<GroupedNotice> group_new_alerts(const AlertTexts& alerts,
                                            const std::set<std::string, std::less<>>& previous_active);

}  // namespace vantrel::domain
