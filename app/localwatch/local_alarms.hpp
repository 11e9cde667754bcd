// The Local watch's alarms: raising one when Local got worse (the sound at
// once, then a worker that reads the newcomers' names, takes the alarm back
// when the only newcomer was the pilot's own row, looks the names up, puts the
// intel line on the clipboard and shows a notice), clearing them when Local is
// clear again, following a jump, and what the player does with them: got it,
// quiet, listen again, the newest alarm as JSON and copying its intel line.
// The pilot read raises, clears and re-points; the alarm routes do the rest.
#pragma once
#include "base/picture.hpp"
#include "base/result.hpp"
#include "domain/localwatch/local_rows.hpp"
#include "domain/localwatch/local_tally.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

using domain::localwatch::LocalRow;
using domain::localwatch::Reading;

inline constexpr std::string_view kNoIntelLineText = "No intel line yet.";
inline constexpr std::string_view kCouldntCopyText = "Couldn't copy.";

// The reading behind an alarm: the member rows, the member-list picture, the
// column where names begin and the row left out of the counts (the pilot's own).
struct AlarmReading {
    std::vector<LocalRow> rows;
    Picture picture;
    uint32_t name_column = 0;
    std::optional<size_t> excluded_row;
};

struct AlarmRaise {
    uint64_t pilot_id = 0;
    std::string pilot_name;
    uint64_t system_id = 0;
    std::string system_name;
    uint32_t members_before = 0;
    Reading tally;
    AlarmReading reading;
    bool jump_suspect = false;
    bool test = false;
    bool lookout = false;
};

// Silent when raised while quiet (then no sound, clipboard or notice, though it
// counts as sounded for the repeat). Replaces the pilot's alarms in the same
// system and drops cleared ones 600 s old, then starts the worker; throws when
// no thread can be started.
void raise_local_alarm(AlarmRaise raise);

// Clears every alarm of the system, whoever's, except test alarms younger than
// 60 s; the sound stops when none is left open; with `clear_toast` and not
// quiet, a notice "Vantrel · Local clear".
void local_clear(bool clear_toast, uint64_t system_id);

// Moves the pilot's newest jump-suspect alarm of another system, raised 15 s
// ago or less, to this system, rebuilding its intel line; a moved alarm that is
// open puts the new line on the clipboard.
void jump_repoint(uint64_t pilot_id, uint64_t system_id, std::string_view system_name);

// Silences the alarms of that id (none: the newest open one); stops the sound
// when none is left open.
void ack_local_alert(std::optional<uint64_t> id);
// Quiet for the minutes from now: every alarm silent, the sound stopped.
void quiet_local_alerts(double minutes);
void unquiet_local_alerts();

// The newest open alarm as {id, title, text, report, at}; null when none is open.
boost::json::value current_local_alert();

// Copies the intel line of the newest open alarm (else the newest alarm) and
// brings that pilot's client to the front: the line, or kNoIntelLineText /
// kCouldntCopyText.
Result<std::string> copy_intel_line();

// "TEST · " and "LOOKOUT · " where they apply, then the colour, " in " and the
// system: the alert's title; notices put "Vantrel · " before it.
std::string alarm_heading(bool test, bool lookout, const Reading& tally, std::string_view system_name);

}  // namespace vantrel::app
