// What a stable reading of a pilot's Local means: judged against the last
// stable reading of that pilot and system by the change decision, with the
// pilot's own jumps taken apart (a system is entered with a fresh baseline) and
// a big change next to high- or low-sec held for up to 8 s in case it is the
// pilot's own jump the location poll hasn't seen yet. Every change goes into the
// shared change log; a reading that rings keeps its picture and raises the
// alarm; a clear full list clears the system's alarms. The pilot read calls it.
#pragma once
#include "app/localwatch/pilot_read_state.hpp"
#include "app/localwatch/watch_config.hpp"
#include "app/localwatch/watch_state.hpp"
#include "base/picture.hpp"
#include "domain/localwatch/local_rows.hpp"
#include "domain/wormhole/universe_map.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantrel::app {

using domain::localwatch::ListGeometry;
using domain::localwatch::LocalRow;

inline constexpr double kJumpHold = 8;   // seconds

struct StableReading {
    PilotStatus status;   // the pilot's status so far: names, id, system, security, when the read began
    uint64_t system_id = 0;
    bool lookout = false;
    Reading reading;
    bool partial = false;
    std::span<const LocalRow> rows;
    std::optional<size_t> own_row;   // the pilot's own row, left out of the counts
    const Picture* member_list = nullptr;   // the member list's picture
    const Picture* local = nullptr;         // the whole Local window's
    ListGeometry geometry;
};

// The stable path of the pilot read; publishes the pilot's status. Without a
// universe map nothing is held for a jump.
void decide_stable_reading(PilotReadState& state, const Config& config, const domain::wormhole::UniverseMap* map,
                           const StableReading& r);

// A change of Local at the front of the shared log, now.
void log_local_event(std::string change, std::string system_name, uint32_t members_before, uint32_t members,
                     bool alarmed);

// The INFO line "local watch alarm: Reading { total: 12, hostile: 1, … } rows
// [\"red\", …]" and the Local picture kept as an "alarm" picture.
void keep_alarm_picture(const Picture& local, const Reading& reading, std::span<const LocalRow> rows);

// Reading { total: 12, hostile: 1, none: 0, grey: 1, orange: 0, red: 0 }
std::string reading_debug_text(const Reading& r);

}  // namespace vantrel::app
