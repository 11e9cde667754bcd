// Two small filters the pilots' lists are walked with: which entries of an ESI
// skill queue are still to finish (the character pages' queue and the home
// page's notifier), and which of the player's "read" marks on Needs attention
// items still stand (the notifier keeps its `attention_read` setting with it).
#pragma once
#include <boost/json/value.hpp>

#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace vantrel::domain {

// Key prefix of the attention item for the pilots' free manufacturing slots ("slots:{n}").
inline constexpr std::string_view kSlotsKeyPrefix = "slots:";

// True unless the entry's "finish_date" is a date and time at or before `now`:
// an entry without one (a paused queue) or with one that doesn't read is pending.
bool skill_entry_pending(double now, const boost::json::value& entry);

// A mark stays while its item is still current; a slot mark also stays while
// the slot counts couldn't be read (`slots_known` false), since its item may
// well still be there.
bool keep_read_mark(const std::set<std::string, std::less<>>& current_keys, bool slots_known, std::string_view key);

}  // namespace vantrel::domain
