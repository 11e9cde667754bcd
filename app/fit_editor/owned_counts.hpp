// How many of each type the player's characters own, for the part browser's
// "owned" filter and the counts beside its rows: every asset of every
// character except fitted modules and implants, read from ESI and kept in one
// process-wide entry for ten minutes (one minute when a character's read
// failed, so the counts are tried again soon).
#pragma once
#include "app/fit_editor/part_search.hpp"
#include "domain/trade/assets.hpp"

#include <vector>

namespace vantrel::app {

inline constexpr double kOwnedCountsSeconds = 600;
inline constexpr double kOwnedCountsRetrySeconds = 60;

// Adds the items that count: not fitted (a location flag holding "Slot") and
// not plugged in (exactly "Implant"); a stack counts its quantity, anything
// below 2 counts 1.
void count_owned_assets(OwnedCounts& counts, const std::vector<domain::AssetItem>& items);

// The counts for the characters in the characters file (none when it can't be
// read), served from the entry built for exactly that list of ids while it is
// fresh. The entry's lock is held across the ESI reads, so a second caller
// waits and then finds the new entry rather than reading ESI again. A
// character whose client or assets can't be had is left out; nothing fails.
OwnedCounts owned_type_counts();

// Tests: forgets the entry.
void reset_owned_counts_for_tests();

}  // namespace vantrel::app
