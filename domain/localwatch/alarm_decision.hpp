// The change decision of one pilot's Local in one system: a small state machine
// over stable readings that tells whether a reading rings, and why. A hostile
// newcomer in a fully visible list rings at once; more hostiles without more
// members (a mark turning, or a partial list) must hold for 3 s; in a partial
// list a lower hostile count is believed only after 20 s and a change of the
// total alone never rings; a full list rebases on every change of its total.
// The pilot read's stable path calls it.
#pragma once
#include "domain/localwatch/local_tally.hpp"

#include <cstdint>

namespace vantrel::domain::localwatch {

struct AlarmDecision {
    bool rise_pending = false;   // more hostiles than the baseline without more members
    double rise_since = 0;       // Unix seconds
    bool fall_pending = false;   // fewer hostiles than the baseline in a partial list
    double fall_since = 0;
    bool has_baseline = false;
    Reading baseline;

    bool operator==(const AlarmDecision&) const = default;
};

// The decision's answer.
enum class AlarmKind : uint8_t { hostile_arrival = 0, change_while_hostile = 1, any_change = 2, none = 255 };

inline constexpr double kRiseConfirm = 3;    // seconds
inline constexpr double kFallBelieved = 20;

AlarmKind decide_local_alarm(AlarmDecision& state, const Reading& reading, double now, bool change_while_hostile,
                             bool any_change, bool partial);

}  // namespace vantrel::domain::localwatch
