// The process's planetary-industry views: the finished report of each view, the
// progress line and last failure, and the one background worker that builds them.
// The PI pages, forms and jobs start refreshes here; the scan reports its progress
// and looks up earlier skills here.
#pragma once
#include "app/planetary/pi_report.hpp"
#include "base/result.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kPiReadingPlanetsText = "Reading planets…";
inline constexpr std::string_view kPiScanStoppedText = "The PI scan stopped unexpectedly.";
inline constexpr std::string_view kPiViewSettingKey = "pi_view";

// A system name, or nothing for every saved system.
using PiView = std::optional<std::string>;

struct PiShared {
    std::string status;
    std::string error;
    // Reports never change once stored: a page takes one under the lock and
    // renders it unlocked.
    std::map<std::string, std::shared_ptr<const PiReport>> views;
    bool running = false;
};

// Guards pi_shared(). Held only briefly: never while a scan runs.
std::mutex& pi_shared_lock();
PiShared& pi_shared();

// The system name fully lower-cased; the empty text for every saved system.
std::string pi_view_key(const PiView& view);

void pi_status_set(std::string_view text);

// The stored report of a key, or null.
std::shared_ptr<const PiReport> pi_view_report(std::string_view key);

// Starts the worker over the views unless one runs; then it only asks the
// running one for one more pass. A thread that can't start leaves the views
// idle with kPiScanStoppedText as the error.
void start_pi_view_worker(std::vector<PiView> views);

// The worker's body: scans each view in order and stores what came of it.
void pi_view_worker(const std::vector<PiView>& views);

// Every saved system, then the current view when one is picked.
void spawn_pi_view_refresh();

// The saved system the page shows ("pi_view"), in its saved spelling; nothing
// for every system.
std::optional<std::string> pi_current_view(const std::vector<std::string>& systems);

struct LastSkills {
    int64_t command_center_level = 0;
    int64_t colony_limit = 1;
    uint8_t customs_level = 0;
    bool operator==(const LastSkills&) const = default;
};

// The pilot's levels in any stored report that holds it.
std::optional<LastSkills> last_known_skills(int64_t character_id);

// The registrations of the refresh: the pi-scan job, a new pilot, the star map's end.
void install_pi_view_refresh();

// Tests: the scan the worker runs, how its thread starts, and a fresh state.
using PiScanFn = std::function<Result<PiReport>(const PiView&)>;
using PiThreadStart = std::function<bool(std::function<void()>)>;
void set_pi_scan_for_tests(PiScanFn scan);
void set_pi_thread_start_for_tests(PiThreadStart start);
void reset_pi_views_for_tests();

}  // namespace vantrel::app
