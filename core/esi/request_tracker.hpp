// The request tracker: what the ESI replies read for one page rested on (their
// keys and bodies, the earliest expiry, failures, stale or fallen-back copies),
// kept in a per-thread slot. The ESI engine and caches report into it; the page
// kit installs one around every render and reads it afterwards.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

namespace vantrel::core {

struct RequestTracker {
    mutable std::mutex lock;
    std::map<uint64_t, uint64_t> seen;   // key fingerprint -> body fingerprint
    double earliest_expiry = 0;          // never below 1 once set; 0 while nothing noted
    uint64_t misses = 0;                 // reads that went past the stores
    bool stale = false;                  // an expired reply was served, or the page said so
    bool fell_back = false;              // a stored copy covered a failed request
    bool marked_stale = false;
};

enum class TrackMode { AllowStale, DemandFresh };

using TrackerHandle = std::shared_ptr<RequestTracker>;
using TrackContext = std::optional<std::pair<TrackerHandle, TrackMode>>;

// Puts a context into this thread's slot and gives back the one it held (keep it).
TrackContext track_scope_enter(TrackContext ctx);
// Puts a context into the slot, releasing what it held (to put back the kept one).
void track_set(TrackContext ctx);
TrackContext track_current();
std::optional<TrackMode> track_mode();
bool track_is_active();
bool track_allows_stale();

void track_note_reply(std::string_view key, uint64_t body_fingerprint, double expiry, double now);
void track_note_failure();
void track_note_fell_back();
void track_mark_stale();
bool track_saw_stale();

// The key fingerprint stored in `seen`: SipHash-1-3 (zero keys) of the key's bytes and 0xFF.
uint64_t track_key_fingerprint(std::string_view key);

// Enters a context for the life of the guard and puts the previous one back after,
// also when the work in between throws.
class TrackScope {
public:
    explicit TrackScope(TrackContext ctx) : previous_(track_scope_enter(std::move(ctx))) {}
    ~TrackScope() { track_set(std::move(previous_)); }
    TrackScope(const TrackScope&) = delete;
    TrackScope& operator=(const TrackScope&) = delete;

private:
    TrackContext previous_;
};

}  // namespace vantrel::core
