/*
 * Compares each reading with the baseline kept in the caller's state and answers which alarm, if
 * any, it sets off. The first reading becomes the baseline and rings only if it shows hostiles.
 * Later readings of partial and full lists take separate paths, which meet in the same timed check
 * for a rise. The caller must pass the same state back each time, with `now` on one clock.
 */
#include "domain/localwatch/alarm_decision.hpp"

namespace vantrel::domain::localwatch {

namespace {

// The first call only starts the clock, so a rise needs a second reading: seen at 100, it rings at
// 103 or later. Taking the reading as baseline then keeps the same hostiles from ringing again.
AlarmKind rise(AlarmDecision& s, const Reading& r, double now) {
    if (!s.rise_pending) {
        s.rise_pending = true;
        s.rise_since = now;
        return AlarmKind::none;
    }
    if (now - s.rise_since >= kRiseConfirm) {
        s.baseline = r;
        s.rise_pending = false;
        return AlarmKind::hostile_arrival;
    }
    return AlarmKind::none;
}

}  // namespace

AlarmKind decide_local_alarm(AlarmDecision& s, const Reading& r, double now, bool change_while_hostile,
                             bool any_change, bool partial) {
    if (!s.has_baseline) {
        s.has_baseline = true;
        s.baseline = r;
        return r.hostile > 0 ? AlarmKind::hostile_arrival : AlarmKind::none;
    }
    const Reading before = s.baseline;
    if (partial) {
        // Members out of view come and go: only the total follows.
        if (s.baseline.total != r.total) s.baseline.total = r.total;
        if (r.hostile >= s.baseline.hostile) {
            s.fall_pending = false;
        } else if (!s.fall_pending) {
            s.fall_pending = true;
            s.fall_since = now;
        } else if (now - s.fall_since >= kFallBelieved) {
            // Until the baseline comes down, hostiles who left still count in it, and their return
            // would not be a rise.
            s.baseline = r;
            s.fall_pending = false;
        }
        if (before.hostile >= r.hostile) {
            s.rise_pending = false;
            return AlarmKind::none;
        }
        return rise(s, r, now);
    }
    if (before.total != r.total) {
        s.baseline = r;
        s.rise_pending = false;
        s.fall_pending = false;
        // From 10 members with 1 hostile, 11 with 2 is an arrival, while 9 with 2 can ring only
        // through the two options below.
        if (before.total < r.total && before.hostile < r.hostile) return AlarmKind::hostile_arrival;
        if (change_while_hostile && r.hostile > 0) return AlarmKind::change_while_hostile;
        if (any_change) return AlarmKind::any_change;
        return AlarmKind::none;
    }
    s.fall_pending = false;
    if (before.hostile >= r.hostile) {
        s.rise_pending = false;
        return AlarmKind::none;
    }
    return rise(s, r, now);
}

}  // namespace vantrel::domain::localwatch
