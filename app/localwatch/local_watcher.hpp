// The Local watch engine: the `local-watch` thread and its passes. Each pass
// reloads the settings when due, lists the game clients, forgets the reading
// state of pilots whose client closed, decides which pilot the player flies
// (the client in front, kept while the player is in another program), has that
// pilot's Local read and the due lookouts', clears alarms whose pilot left or
// whose client closed, and sounds the newest open alarm again. The pilot read
// itself is given to the watcher (PilotReader), so tests script it. Also the
// gank watch's question whether any pilot is in high- or low-sec.
#pragma once
#include "app/localwatch/pilot_read_state.hpp"
#include "app/localwatch/watch_config.hpp"
#include "app/localwatch/watch_desk.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

class LocalWatcher;

inline constexpr std::string_view kNotYourPilotText = "not one of your pilots in Vantrel";
inline constexpr std::string_view kLookoutInFrontText = "in front: watched as the pilot you fly";
inline constexpr std::string_view kLookoutNotRunningText = "client not running";
inline constexpr std::string_view kLookoutCoveredText = "same system as the pilot in front: covered";

// One look at one pilot's Local.
struct PilotReadCall {
    X11Window window = 0;
    std::string pilot_name;
    uint64_t pilot_id = 0;
    bool minimised = false;
    bool lookout = false;
};

// The pilot read: `read` answers whether Local was looked at (the fast pace
// follows); `forget` drops what it keeps of a pilot whose client closed.
struct PilotReader {
    std::function<bool(LocalWatcher& watcher, const PilotReadCall& call)> read;
    std::function<void(LocalWatcher& watcher, uint64_t pilot_id)> forget;
};

// The pilot read the thread uses; until one is given, pilots are listed and
// chosen but no Local is read.
PilotReader set_pilot_reader(PilotReader reader);

inline constexpr double kFastPace = 0.25;   // seconds a pass takes while Local is being looked at
inline constexpr double kSlowPace = 0.4;
inline constexpr double kFailedPassPace = 2;
inline constexpr double kConfigReload = 3;
inline constexpr double kPilotNamesRefresh = 30;
inline constexpr double kStaleAlarmAge = 15;

// The thread's own state; times are monotonic seconds.
class LocalWatcher {
public:
    explicit LocalWatcher(PilotReader reader);

    // Steps 2 to 10 of a pass: the pass's target length (250 ms or 400 ms, 2 s
    // after a failure, which is caught and logged).
    double pass();
    // A pass, then the pause that makes up its target length.
    void pass_and_pause();

    // The stored character of that name, exactly; the names are read again
    // when 30 s old.
    std::optional<uint64_t> pilot_id_for_name(std::string_view name);

    Config config;
    double config_loaded_at = 0;
    std::optional<X11Window> in_front_window;
    std::optional<std::string> in_front_name;
    std::map<std::string, uint64_t, std::less<>> pilot_names;
    std::map<uint64_t, std::string> pilot_names_by_id;   // the same, the other way round
    std::optional<double> pilot_names_at;
    std::map<uint64_t, double> lookout_watched_at;
    std::map<uint64_t, double> own_row_checks;   // when each pilot's last own-row check started
    PilotReadState read_state;
    PilotReader reader;

private:
    bool watch(const std::vector<GameClient>& clients);
    bool watch_lookouts(const std::vector<GameClient>& clients, std::optional<uint64_t> in_front);
    void refresh_pilot_names();
    void forget_closed_pilots(const std::vector<GameClient>& clients);
    void stale_alarm_check();
    void repeat_alarm_sound();
};

// Starts the `local-watch` thread the first time it is called in the process;
// it runs until the process ends. Nothing is reported when it can't start.
void start_local_watch_thread();

// Some pilot the live locations place in a system of the universe map with
// security above 0.0 that is not wormhole space; false without the map.
bool any_pilot_in_empire_space();

// Gives the gank watch the question above.
void install_local_watch();

}  // namespace vantrel::app
