// One signed-in pilot's state read from ESI in one pass (who and where, ship,
// wallet, skills and queue, clones and implants), with the notices that need the
// user's attention, and the process-wide cache that shares each summary for 120
// seconds. The character page, the home page and the pilot readers call it.
#pragma once
#include "base/result.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kPilotNotLoggedInText = "That pilot is not logged in on this machine.";
inline constexpr std::string_view kLoginExpiredText = "Login expired. Add the character again.";
inline constexpr std::string_view kQueueEmptyText = "Skill queue is empty.";
inline constexpr std::string_view kQueuePausedText = "Skill queue is paused.";
// How long a summary serves everyone before the next caller reads ESI again.
inline constexpr double kSummaryFreshSeconds = 120;

struct SkillLine {
    std::string name;
    int32_t level = 0;
    int64_t skillpoints = 0;
    bool operator==(const SkillLine&) const = default;
};

struct AttributeLine {
    std::string name;   // as ESI names the member: "intelligence", ...
    int32_t value = 0;
    bool operator==(const AttributeLine&) const = default;
};

struct QueueItem {
    std::string skill;
    std::string finish_date;   // as ESI wrote it; empty when it gave none
    int32_t finished_level = 0;
    std::optional<double> sp_per_hour;
    bool operator==(const QueueItem&) const = default;
};

struct JumpCloneLine {
    std::string place;
    std::string implants;   // names joined with ", "
    bool operator==(const JumpCloneLine&) const = default;
};

// `kind` is "bad", "warn" or "info", which pages use as the CSS class.
struct SummaryNotice {
    std::string kind;
    std::string text;
    bool operator==(const SummaryNotice&) const = default;
};

struct CharacterSummary {
    std::string name;
    std::string account;   // "Unassigned" when the pilot has no label
    std::string role;
    double fetched_at = 0;   // page clock when the build started
    std::string corporation, alliance;
    bool online = false;
    std::optional<double> wallet;
    int64_t solar_system_id = 0;
    std::string system;
    std::string location;   // station or structure docked in; empty in space
    std::string ship;
    std::optional<int64_t> unread_mail;
    int64_t total_sp = 0, unallocated_sp = 0;
    std::vector<SkillLine> skills;   // by name, byte order
    std::map<int64_t, int32_t> skill_levels;
    std::vector<AttributeLine> attributes;
    int32_t bonus_remaps = 0;
    std::vector<QueueItem> queue;   // unfinished entries, in ESI's order
    bool queue_paused = false;
    double queue_minutes_left = 0;
    int64_t home_location_id = 0;
    std::string home;
    std::vector<JumpCloneLine> jump_clones;
    std::vector<std::string> implants;
    std::vector<std::string> errors;   // one per failed ESI read, naming its route
    std::vector<SummaryNotice> notices;
};

// Reads the eleven routes of the pilot, one request each, in order. A failed
// read goes into `errors` and the others go on; the summary fails only when the
// characters file can't be read, the pilot isn't in it, or no client can be made.
Result<CharacterSummary> build_character_summary(int64_t character_id);

// The cached summary while it is younger than 120 seconds, else a new build that
// replaces it. A thread with a request tracker always builds (its page must see
// every reply) and still refreshes the cache for everyone else.
Result<CharacterSummary> character_summary_cached(int64_t character_id);

// Calls `visit` for each id, in order, with its cached entry of any age or null,
// all under the cache's one lock: for readers that copy a few fields and must
// not wait. `visit` must not call back into the cache.
void visit_cached_summaries(std::span<const int64_t> ids,
                            const std::function<void(int64_t, const CharacterSummary*)>& visit);

// Forgets the pilot's summary, so the next call reads ESI again.
void summary_cache_drop(int64_t character_id);
// For tests: forgets every summary.
void reset_summary_cache_for_tests();

struct QueueStatus {
    std::string system;
    std::string ship;
    std::string queue;   // "queue paused", "queue empty" or empty
    bool operator==(const QueueStatus&) const = default;
};
// From the cache alone, whatever the entry's age; nothing for a pilot never summarised.
std::optional<QueueStatus> queue_status_text(int64_t character_id);

}  // namespace vantrel::app
