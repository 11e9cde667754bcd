// The scan watch: the `scanner-watch` thread of the desktop program, which
// every 3 s looks at the Probe Scanner and Directional Scanner of each game
// client whose pilot is one of the player's and whose location is fresh. It
// captures each window at the place the game saved for it, reads pictures it
// hasn't read yet, lets the readings settle and hands what became sure to the
// chain map (signatures, directional scans), and publishes one row per pilot
// for the map pages. `ScannerWatch` is one watch's state and steps, so tests
// run its passes with the desk, the live locations and the work scripted.
#pragma once
#include "app/localwatch/watch_desk.hpp"
#include "app/scanwatch/scan_state.hpp"
#include "app/scanwatch/window_readers.hpp"
#include "base/result.hpp"
#include "core/storage/characters_file.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantrel::app {

using domain::scan::Site;

// Why the Probe Scanner wasn't read, as the map pages show it.
inline constexpr std::string_view kWindowMinimisedText = "the EVE window is minimized";
inline constexpr std::string_view kWindowTooSmallText = "the EVE window is too small";
inline constexpr std::string_view kProbeNotSavedText =
    "open the Probe Scanner in EVE once; EVE saves where it is within a minute";
inline constexpr std::string_view kProbeNotInSightText = "open the Probe Scanner in EVE, with nothing covering it";

// Seconds.
inline constexpr double kScanPassPause = 3;
inline constexpr double kFailedScanPassPause = 60;
inline constexpr double kLocationFreshness = 45;   // wall clock: a location this old is not used
inline constexpr double kArrivalQuiet = 15;        // nothing is looked at so soon after arriving
inline constexpr double kProbeLookGap = 10;
inline constexpr double kDscanActiveSpell = 60;    // after a stored scan the d-scan counts as in use
inline constexpr double kTallyLifetime = 3600;     // a probe tally is begun afresh after this long
inline constexpr double kHoldBackAfterArrival = 45;
inline constexpr double kHeldLookConfirmation = 10;   // wall clock: location polled this long after a held look

// A side of the client area must be longer than this to be read.
inline constexpr uint32_t kTooSmallSide = 199;

// What a pass hands its pictures and readings to.
struct ScanWatchWork {
    std::function<Result<ProbeReading>(const Picture&, double scale)> read_probe;
    std::function<Result<DscanReading>(const Picture&, double scale)> read_dscan;
    std::function<Status(int64_t system_id, std::span<const Site> signatures, bool complete)> apply_scan;
    std::function<Result<int64_t>(int64_t system_id, int64_t character_id, const DscanReading& scan,
                                  std::optional<int64_t> previous_id)>
        save_dscan;
};
// The readers of window_readers and the chain map's stores.
ScanWatchWork real_scan_watch_work();

// Name -> id of every stored character, by exact name.
std::map<std::string, int64_t, std::less<>> character_ids_by_name(std::span<const core::Character> characters);

class ScannerWatch {
public:
    explicit ScannerWatch(ScanWatchWork work = real_scan_watch_work());

    // One round of the thread: the pause, the switch, and a pass while on. A
    // pass that throws is logged, drops every state and pauses 60 s more.
    void round();
    void pass();

    std::map<int64_t, CharacterScanState> states;

private:
    struct ProbeLook {
        std::optional<std::string_view> status;
        int64_t signatures = 0;
    };

    void visit(const GameClient& client, int64_t character_id);
    ProbeLook probe_look(const GameClient& client, int64_t character_id, CharacterScanState& state);
    ProbeLook store_probe_reading(int64_t character_id, CharacterScanState& state, const ProbeReading& reading);
    void dscan_look(const GameClient& client, int64_t character_id, CharacterScanState& state);

    ScanWatchWork work_;
};

// Starts the thread, detached; a thread that can't start is dropped silently.
// The desktop start-up calls it once.
void spawn_scanner_watch();

}  // namespace vantrel::app
