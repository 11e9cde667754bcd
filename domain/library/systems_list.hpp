// The reference library's "systems" list: every wormhole-space system of the
// program's statics table that CCP's data confirms by id and name, with its
// class, effect, statics and where each leads, and whether it is shattered.
#pragma once
#include "domain/library/check_context.hpp"
#include "domain/wormhole/statics.hpp"

#include <boost/json/array.hpp>

#include <string_view>

namespace vantrel::domain::library {

inline constexpr std::string_view kSystemNotInCcp = "System not in CCP's data under that name";

// One SystemEntry per confirmed row: [CCP's name, class label, effect without
// " Star", [[static code, destination class label], ...], shattered 1 or 0,
// the table's name where it differs from CCP's, 1 when the statics are the
// table's own or 0 when only those both disputing sources list are given].
// Sorted by class label, then unshattered first, then name. Rows CCP does not
// know under their id and name are recorded under kSystemNotInCcp; Drifter
// systems (classes 14 to 18) may bear another name than the table's.
// The assembly passes the context's statics_table and disputed_statics.
boost::json::array wormhole_systems_list(CheckContext& ctx, const wormhole::WormholeStaticsTable& table,
                                         const wormhole::DisputedStatics& disputed);

}  // namespace vantrel::domain::library
