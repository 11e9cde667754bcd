/*
 * Erases what one pilot's readings left in the watch thread's maps.
 */
#include "app/localwatch/pilot_read_state.hpp"

namespace vantrel::app {

namespace {

template <class V>
void erase_pilot(std::map<PilotSystem, V>& m, uint64_t pilot) {
    // Keys sort by pilot first, so system 0 to UINT64_MAX spans all of that pilot's systems.
    m.erase(m.lower_bound({pilot, 0}), m.upper_bound({pilot, UINT64_MAX}));
}

}  // namespace

void PilotReadState::forget_pilot(uint64_t pilot_id) {
    erase_pilot(stable_tallies, pilot_id);
    erase_pilot(alarm_decisions, pilot_id);
    last_stable_system.erase(pilot_id);
    last_reading.erase(pilot_id);
    jump_hold.erase(pilot_id);
    unreadable_since.erase(pilot_id);
}

}  // namespace vantrel::app
