/*
 * Holds one optional tracking context per thread and lets code further down the call chain note
 * what it read without being handed a tracker. Notes do nothing on a thread with no context or a
 * null tracker; a tracker may be shared between threads, so each note is made under the tracker's
 * own lock.
 */
#include "core/esi/request_tracker.hpp"

#include "base/siphash.hpp"

#include <string>

namespace vantrel::core {
namespace {

thread_local TrackContext t_slot;

template <class F>
void with_tracker(F&& f) {
    if (!t_slot || !t_slot->first) return;
    RequestTracker& t = *t_slot->first;
    std::lock_guard g(t.lock);
    f(t);
}

}  // namespace

TrackContext track_scope_enter(TrackContext ctx) {
    TrackContext previous = std::move(t_slot);
    t_slot = std::move(ctx);
    return previous;
}

void track_set(TrackContext ctx) { t_slot = std::move(ctx); }

TrackContext track_current() { return t_slot; }

std::optional<TrackMode> track_mode() {
    if (!t_slot) return std::nullopt;
    return t_slot->second;
}

bool track_is_active() { return t_slot.has_value(); }

bool track_allows_stale() { return t_slot && t_slot->second == TrackMode::AllowStale; }

uint64_t track_key_fingerprint(std::string_view key) {
    std::string bytes(key);
    bytes.push_back('\xFF');
    return siphash13(0, 0, bytes);
}

void track_note_reply(std::string_view key, uint64_t body_fingerprint, double expiry, double now) {
    if (!t_slot || !t_slot->first) return;
    const uint64_t key_fp = track_key_fingerprint(key);
    with_tracker([&](RequestTracker& t) {
        if (!(expiry > now)) t.stale = true;
        // An expiry under 1 is kept as 1, because 0 means nothing was noted yet: 500, 300 and 0 in
        // turn give 500, 300 and 1.
        if (t.earliest_expiry == 0 || expiry < t.earliest_expiry) t.earliest_expiry = expiry < 1 ? 1 : expiry;
        t.seen[key_fp] = body_fingerprint;
    });
}

void track_note_failure() {
    with_tracker([](RequestTracker& t) { ++t.misses; });
}

void track_note_fell_back() {
    with_tracker([](RequestTracker& t) { t.fell_back = true; });
}

void track_mark_stale() {
    with_tracker([](RequestTracker& t) {
        t.stale = true;
        t.marked_stale = true;
    });
}

bool track_saw_stale() {
    bool saw = false;
    // Reads marked_stale, not stale, so an expired reply alone doesn't count here.
    with_tracker([&](RequestTracker& t) { saw = t.marked_stale; });
    return saw;
}

}  // namespace vantrel::core
