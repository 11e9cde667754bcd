// What the watch thread remembers of each pilot between pilot reads, in two
// groups: what the pilot's last readings taught (stable readings per system,
// the alarm decisions, the repeat count, a held jump, when Local became
// unreadable), which goes when the pilot's client closes, its location is lost
// or it leaves null-sec; and what lives as long as the thread (the saved Local
// window, the copy timers, the divider column, the own-mark probe, the blind
// notices). Part of the LocalWatcher; the pilot read, the change decision and
// the Local location keep it.
#pragma once
#include "domain/game_settings/settings_lookups.hpp"
#include "domain/localwatch/alarm_decision.hpp"
#include "domain/localwatch/local_tally.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace vantrel::app {

using domain::game_settings::SavedLocalState;
using domain::game_settings::SavedLocalWindow;
using domain::localwatch::AlarmDecision;
using domain::localwatch::Reading;

// (character id, system id)
using PilotSystem = std::pair<uint64_t, uint64_t>;

// A pilot's view of its settings file; times are monotonic seconds.
struct SavedLocalEntry {
    double looked_at = 0;   // when the file was last looked at
    std::optional<std::filesystem::file_time_type> file_stamp;   // its modification time when last read
    SavedLocalWindow saved;   // the last result; not_saved at first
};

struct RepeatedReading {
    Reading reading;
    uint32_t count = 0;   // pilot reads in a row that gave it
};

struct JumpHold {
    uint64_t system_id = 0;
    double since = 0;   // Unix seconds
};

struct DividerSeen {
    uint32_t column = 0;
    double at = 0;   // monotonic seconds
};

struct PilotReadState {
    // Dropped with the pilot. Wall-clock times are Unix seconds.
    std::map<PilotSystem, Reading> stable_tallies;
    std::map<PilotSystem, AlarmDecision> alarm_decisions;
    std::map<uint64_t, uint64_t> last_stable_system;
    std::map<uint64_t, RepeatedReading> last_reading;
    std::map<uint64_t, JumpHold> jump_hold;
    std::map<uint64_t, double> unreadable_since;

    // Kept for the thread's life. Monotonic times but for blind_toast_at.
    std::map<uint64_t, SavedLocalEntry> saved_local;
    std::map<uint64_t, double> window_copy_at;
    std::map<uint64_t, double> screen_copy_failed_at;
    std::map<uint64_t, DividerSeen> divider_cache;
    std::map<uint64_t, double> sample_at;
    std::map<uint64_t, double> blind_toast_at;
    std::set<uint64_t> blind_logged;

    // Drops the first group's entries of the pilot, in every system.
    void forget_pilot(uint64_t pilot_id);
};

}  // namespace vantrel::app
