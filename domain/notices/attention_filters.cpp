/*
 * Tests a queue entry's finish time against the clock and a read mark against the current keys,
 * both leaning towards keeping what can't be determined.
 */
#include "domain/notices/attention_filters.hpp"

#include "base/json_util.hpp"
#include "domain/trade/dates.hpp"

namespace vantrel::domain {

bool skill_entry_pending(double now, const boost::json::value& entry) {
    const boost::json::value* finish = json_member(entry, "finish_date");
    if (!finish || !finish->is_string()) return true;
    const auto at = parse_esi_datetime(finish->get_string());
    return !at || *at > now;
}

bool keep_read_mark(const std::set<std::string, std::less<>>& current_keys, bool slots_known, std::string_view key) {
    if (current_keys.contains(key)) return true;
    // With the slots unknown, a missing "slots:3" stays; a missing "loss:5" goes either way.
    return !slots_known && key.starts_with(kSlotsKeyPrefix);
}

}  // namespace vantrel::domain
