// The staples, the items the player keeps on buy at the trade hub: the one
// reader of the `staples` setting (the Staples tab, the restock check and the
// ticket's buy queue call it), the case-blind lookup of a market item by name,
// and the bodies and routes that add and remove a staple (POST /staples/add and
// /staples/remove). The route table adds the routes.
#pragma once
#include "app/server/router.hpp"
#include "base/result.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kTypeAnItemNameText = "Type an item name.";
inline constexpr std::string_view kStapleNotSavedText = "Couldn't save the staple.";
inline constexpr std::string_view kStapleNotRemovedText = "Couldn't remove the staple.";
inline constexpr std::string_view kStaplesTabAddress = "/flips?tab=staples";

struct StapleEntry {
    int64_t type_id = 0;
    std::string name;
    bool operator==(const StapleEntry&) const = default;
};

// Names compared in full Unicode lower case, byte by byte.
bool cmp_staples_by_name(const StapleEntry& a, const StapleEntry& b);

// The members whose key is a whole number, named by their `name` text or else
// the key, sorted stably by name without regard to case. Anything but an object
// has none.
std::vector<StapleEntry> staples_from_setting(const boost::json::value& setting);

// The stored staples (none when the setting is missing or unreadable).
std::vector<StapleEntry> stored_staples();

// The market item whose name is `name` in any case; the lowest id among names
// that differ only in case. Nothing without the static data.
std::optional<int64_t> market_type_id_by_name(std::string_view name);

// "No market item called "{item}". Pick one from the list as you type."
std::string no_market_item_text(std::string_view item);

// POST /staples/add: the form's type id when it is 1 or more, else the item
// text as a type id or a market item's name. The note "{name} added to your
// staples.", or the refusal or storage failure; nothing is stored on a refusal.
Result<std::string> add_staple_task(int64_t type_id, std::string_view item, std::string_view name);

void add_staple_routes(Router& router);

}  // namespace vantrel::app
