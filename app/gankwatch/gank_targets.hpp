// Whom the gank watch may mark: the player's own characters, corporations and
// alliances (also those they were in before), the friends (everything one of
// them holds blue), and the ganker list contact marking and the page work from,
// with all of those left out. Each build asks ESI and is kept a while in a
// process-wide cache; a friends set built while a page renders is used but not
// kept. Lock order: gank_apply_lock, then one of these caches, then the
// affiliation cache or gank_state_lock.
#pragma once
#include "base/result.hpp"
#include "core/esi/esi_error.hpp"
#include "domain/gankwatch/gank_records.hpp"
#include "domain/gankwatch/ganker_ranking.hpp"

#include <boost/json/value.hpp>

#include <optional>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kCantConfirmGroupsText =
    "Couldn't confirm your own corporations, alliances and blue contacts with ESI, so no contacts were changed this "
    "round.";

inline constexpr double kOwnGroupsLifeSeconds = 3600;
inline constexpr double kFriendsLifeSeconds = 900;

inline constexpr std::string_view kCorporationContactsScope = "esi-corporations.read_contacts.v1";
inline constexpr std::string_view kAllianceContactsScope = "esi-alliances.read_contacts.v1";

// The character ids, their corporations and alliances now, and every group the
// state remembers (a group seen now is added to it); nothing when the
// characters file, the public client or the affiliation lookup fails, or the
// lookup leaves out one of the characters.
std::optional<domain::IdSet> fetch_own_groups();

// Adds the id of every contact above 0 standing in a contacts reply (an id that
// is no integer counts as 0); a failed reply clears `complete` instead.
void collect_blue_contacts(const core::EsiResult<boost::json::value>& reply, domain::IdSet& friends, bool& complete);

// The gankers to mark: the stored kills of the watch area in the window, ranked
// without the never list and the own set, less those now in an own group or
// one a friend holds blue, with the manual entries in front. Fails with the
// area's message or kCantConfirmGroupsText (no contact may change then).
Result<std::vector<domain::GankerRow>> gank_targets(const domain::Cfg& cfg);

// For tests: forgets the own set and the friends set.
void reset_gank_target_caches_for_tests();

}  // namespace vantrel::app
