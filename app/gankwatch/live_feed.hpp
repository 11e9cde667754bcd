// The gank watch's live feed: every 6 s the gank-feed job reads zKillboard's R2Z2
// feed from the last file it saw (at most 300 files a run), stores the ganks of
// the watch and alert areas, remembers the alert area's CONCORD kills and fights
// for a day, starts a contact marking round when new ganks came and raises the
// live alerts. The feed's place (`seq`) is kept in the watch state.
#pragma once
#include "domain/gankwatch/gank_records.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace vantrel::app {

// A feed this many files behind at the program's start jumps to the newest file;
// later, after 15 minutes without progress, one more than 60 behind does.
inline constexpr int64_t kFeedJumpAtStart = 5000;
inline constexpr int64_t kFeedJumpLater = 60;
inline constexpr double kFeedRecheckSeconds = 900;
inline constexpr int kFeedFilesPerRun = 300;
inline constexpr double kFeedFilePause = 0.1;
// CONCORD kills and fights are kept this long.
inline constexpr double kFeedMemorySeconds = 86400;

// One run of the gank-feed job; a run that finds another running returns at once.
void gank_feed_poll();

// Stores where the walk got to, `feed_at` when it caught up or moved, and the new
// CONCORD kills and fights (each killmail once) with every one before `cutoff`
// dropped. A state that can't be read or written is logged and left alone.
void feed_state_update(std::span<const domain::Concorded> concord, std::span<const domain::Fight> fights,
                       int64_t reached, bool caught_up, int64_t start, std::string_view cutoff);

// For tests: as at the program's start (the sequence file not yet read).
void reset_live_feed_for_tests();

}  // namespace vantrel::app
