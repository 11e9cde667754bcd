/*
 * Keeps one process-wide slot with a mutex and the state, and lets code reach the state through a
 * guard that holds the mutex. The reader functions copy their answer out before the guard ends.
 * They take the lock themselves and it isn't recursive, so calling one while holding a guard would
 * deadlock.
 */
#include "app/wormhole/live_state.hpp"

#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"

namespace vantrel::app {

namespace {

// The mutex lives beside the state, not in it, so it can be locked while no state exists yet.
struct Slot {
    std::mutex lock;
    std::unique_ptr<LiveState> state;
};

Slot& slot() {
    static Slot* s = new Slot;   // the tracker job may still run while statics go
    return *s;
}

}  // namespace

LiveStateGuard::LiveStateGuard() : hold_(slot().lock) {}

LiveState* LiveStateGuard::get() const { return slot().state.get(); }

LiveState& LiveStateGuard::create(domain::wormhole::LinkMap links) {
    Slot& s = slot();
    // An existing state wins: the links passed in are then ignored.
    if (!s.state) {
        s.state = std::make_unique<LiveState>();
        s.state->links = std::move(links);
    }
    return *s.state;
}

std::set<int64_t> snapshot_character_locations() {
    std::set<int64_t> online;
    LiveStateGuard live;
    if (!live.get()) return online;
    for (const auto& [id, pilot] : live->pilots)
        if (pilot.online) online.insert(id);
    return online;
}

std::optional<TrackedPosition> character_location(int64_t character_id) {
    LiveStateGuard live;
    if (!live.get()) return std::nullopt;
    auto it = live->pilots.find(character_id);
    if (it == live->pilots.end() || !it->second.online || !it->second.location) return std::nullopt;
    const PilotLocation& at = *it->second.location;
    if (at.system_id <= 0) return std::nullopt;
    return TrackedPosition{at.system_id, at.at};
}

std::optional<int64_t> tracked_pilot_location() {
    auto characters = core::read_characters_cached(core::config()->characters_file);
    if (!characters) return std::nullopt;
    const std::vector<const core::Character*> pilots = core::list_character_refs(**characters);
    // Mains are tried first, then everyone in list order. With A and main B, B's system is given
    // while B is online, else A's. Each try locks separately, so the tracker may update between
    // two of them.
    for (const core::Character* c : pilots)
        if (c->main)
            if (auto at = character_location(c->character_id)) return at->system_id;
    for (const core::Character* c : pilots)
        if (auto at = character_location(c->character_id)) return at->system_id;
    return std::nullopt;
}

void reset_live_state_for_tests() {
    LiveStateGuard live;
    slot().state.reset();
}

}  // namespace vantrel::app
