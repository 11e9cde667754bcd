// The pilot read: one look at one pilot's Local, called by the watch thread for
// the pilot in front and each due lookout. It decides whether the pilot can be
// watched (known place, null-sec, client shown, Local's place saved by the
// game), copies the Local window, reads its member rows and marks, judges
// whether the reading can be trusted, and either counts a trusted reading
// towards a stable one (three equal in a row, then the change decision) or,
// after 8 s of untrusted ones, tells the player why Local can't be seen. Every
// read that gets so far publishes the pilot's status. Installed into the watch
// with set_pilot_reader(local_pilot_reader()).
#pragma once
#include "app/localwatch/local_watcher.hpp"
#include "base/picture.hpp"

#include <cstdint>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kWaitingLocationText =
    "waiting for the pilot's location (if this stays, press Update on EVE for them on EVE access)";
inline constexpr std::string_view kWormholeText = "wormhole: Local only shows who talks";
inline constexpr std::string_view kEmpireSpaceText = "high/low-sec: gank alert instead";
inline constexpr std::string_view kClientMinimisedText = "EVE window minimized: can't see Local. Restore it.";
inline constexpr std::string_view kLocalNotSavedText =
    "EVE hasn't saved where this pilot's Local is. Open Local in EVE and wait a minute; if this stays, log the "
    "pilot out to character selection once and back in.";
inline constexpr std::string_view kCouldntCopyPictureText =
    "couldn't copy the EVE window's picture (try Window or Fixed Window mode in EVE's display settings)";
inline constexpr std::string_view kBlindToastTitle = "Vantrel · Local watch";

inline constexpr uint32_t kStableRepeats = 3;
inline constexpr double kUnreadableGrace = 8;     // seconds of untrusted readings before Local counts as unseen
inline constexpr double kBlindToastGap = 600;
inline constexpr double kDividerReuse = 2;
inline constexpr double kOwnProbeUnknown = 60;    // seconds between own-mark probes while the mark is unknown
inline constexpr double kOwnProbeKnown = 180;

// True when Local was looked at: a picture was read (trusted or not) or its
// copy was skipped for the window-copy limit.
bool read_pilot_local(LocalWatcher& watcher, const PilotReadCall& call);

struct DividerFound {
    bool found = false;
    uint32_t column = 0;
    bool operator==(const DividerFound&) const = default;
};

// The pilot's divider column of the last 2 s while it still tests as one; else
// the best near `expected`, remembered when it tests as a divider.
DividerFound find_divider_cached(PilotReadState& state, uint64_t pilot_id, const Picture& local, uint32_t rows_top,
                                 uint32_t expected);

// The pilot read and its forgetting, for set_pilot_reader.
PilotReader local_pilot_reader();

}  // namespace vantrel::app
