// Contact marking: one round over the chosen characters puts the gankers on
// their contact lists at -10 or -5 through ESI, keeps those standings current
// and takes the watch's own contacts off again once they are no longer wanted.
// A round changes or deletes only ids it placed itself (the state's `applied`
// list of the character, stored after every accepted write), and rounds run one
// after the other under gank_apply_lock. The sweep, the live feed, the page's
// "Sync contacts now" and its actions start rounds; each blocks its thread.
#pragma once
#include "base/result.hpp"
#include "domain/gankwatch/gank_records.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vantrel::app {

struct RoundOutcome {
    bool ok = false;
    std::string message;   // for the user, also on failure
    bool operator==(const RoundOutcome&) const = default;
};

// Held for a whole round; taken before any cache lock and gank_state_lock.
std::mutex& gank_apply_lock();

// One round. `quiet` keeps the notice of newly marked gankers from showing; the
// first round that ever places contacts never shows it either.
RoundOutcome gank_watch_tick(bool quiet);

// Stores the character's `applied` list (ascending) in place of the old one;
// the state's own read or write failure is the result.
Status save_applied(std::string_view key, const domain::IdSet& placed);

// A character's contacts split by who placed them: the placed ones found on the
// list with their standing in whole points, and every other contact id.
struct SplitContacts {
    std::unordered_map<int64_t, int32_t> current;
    domain::IdSet others;
};
SplitContacts split_contacts(const boost::json::value& contacts, const domain::IdSet& placed);

}  // namespace vantrel::app
