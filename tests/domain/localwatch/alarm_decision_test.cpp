/*
 * Plays timed readings through decide_local_alarm and compares the alarm that comes back at each
 * step. The state is passed in and changed by the call, so a step's result depends on the steps
 * before it and their order matters. Some cases also check the baseline left at the end, and the
 * last test compares the whole state.
 */
#include "domain/localwatch/alarm_decision.hpp"

#include <gtest/gtest.h>

namespace vantrel::domain::localwatch {
namespace {

constexpr AlarmKind kArrival = AlarmKind::hostile_arrival, kWhileHostile = AlarmKind::change_while_hostile,
                    kAny = AlarmKind::any_change, kNone = AlarmKind::none;

// The hostile count fills both the second and the third field, so these two agree in each reading
// made here.
Reading r(uint32_t total, uint32_t hostile) { return Reading{total, hostile, hostile, 0, 0, 0}; }

struct Step {
    // Seconds from the start of the case; the loop adds a large base to it.
    double at;
    Reading reading;
    bool partial;
    AlarmKind want;
};

struct Case {
    std::string what;
    std::vector<Step> steps;
    bool change_while_hostile = true;
    bool any_change = false;
    // Left empty, the baseline isn't checked. A case that sets it must also spell out both
    // switches, since the values are given in order.
    std::optional<Reading> baseline_after;
};

TEST(AlarmDecision, FollowsEveryRuleOfTheChangeDecision) {
    // Waiting times are tested on both sides of their limit. A mark that turns at 1 is silent at
    // 3.9 (2.9 s) and rings at 4; turned back at 2 and seen again at 4.5, it rings at 7.5. In a
    // partial list a drop at 1 is taken over at 21, so the 2 seen at 22 counts as a new rise and
    // rings at 25. Back at 10 instead, it merely matches the old baseline.
    const Case cases[] = {
        {"first reading with hostiles rings", {{0, r(5, 2), false, kArrival}}},
        {"first reading without: nothing", {{0, r(5, 0), false, kNone}}},
        {"full list: a hostile newcomer rings at once", {{0, r(10, 0), false, kNone}, {1, r(11, 1), false, kArrival}}},
        {"full list: a mark turning must hold 3 s",
         {{0, r(10, 0), false, kNone}, {1, r(10, 1), false, kNone}, {3.9, r(10, 1), false, kNone},
          {4, r(10, 1), false, kArrival}, {5, r(10, 1), false, kNone}}},
        {"full list: a turned mark that turns back starts again",
         {{0, r(10, 0), false, kNone}, {1, r(10, 1), false, kNone}, {2, r(10, 0), false, kNone},
          {4.5, r(10, 1), false, kNone}, {7.4, r(10, 1), false, kNone}, {7.5, r(10, 1), false, kArrival}}},
        {"full list, hostiles there, one leaves: change while hostile",
         {{0, r(10, 2), false, kArrival}, {1, r(9, 2), false, kWhileHostile}},
         true, false, r(9, 2)},
        {"... with it off and any change on",
         {{0, r(10, 2), false, kArrival}, {1, r(9, 2), false, kAny}}, false, true, r(9, 2)},
        {"... with both off", {{0, r(10, 2), false, kArrival}, {1, r(9, 2), false, kNone}}, false, false, r(9, 2)},
        {"full list: a blue joining with any change", {{0, r(10, 0), false, kNone}, {1, r(11, 0), false, kAny}}, true,
         true},
        {"full list: more members, fewer hostiles is no arrival",
         {{0, r(10, 2), false, kArrival}, {1, r(12, 1), false, kWhileHostile}}},
        {"partial: one hostile fewer rings nothing and is believed after 20 s",
         {{0, r(20, 2), true, kArrival}, {1, r(20, 1), true, kNone}, {20.9, r(20, 1), true, kNone},
          {21, r(20, 1), true, kNone}},
         true, false, r(20, 1)},
        {"partial: back at 2 after that rings only after 3 s more",
         {{0, r(20, 2), true, kArrival}, {1, r(20, 1), true, kNone}, {21, r(20, 1), true, kNone},
          {22, r(20, 2), true, kNone}, {24.9, r(20, 2), true, kNone}, {25, r(20, 2), true, kArrival}}},
        {"partial: a hostile back within 20 s doesn't ring again",
         {{0, r(20, 2), true, kArrival}, {1, r(20, 1), true, kNone}, {10, r(20, 2), true, kNone},
          {30, r(20, 2), true, kNone}},
         true, false, r(20, 2)},
        {"partial: only the total changes, only the baseline's total follows",
         {{0, r(20, 2), true, kArrival}, {1, r(24, 2), true, kNone}}, true, true, Reading{24, 2, 2, 0, 0, 0}},
        {"partial: more hostiles must hold 3 s",
         {{0, r(20, 0), true, kNone}, {1, r(21, 1), true, kNone}, {4, r(22, 1), true, kArrival}}},
    };
    for (const auto& c : cases) {
        // A fresh state for each case, so nothing waiting in one case can ring in the next.
        AlarmDecision state;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            // Times have the size of clock times. The steps that hit a limit exactly lie on whole
            // or half seconds, which a double holds exactly even here, so 3 s is really 3 s.
            EXPECT_EQ(decide_local_alarm(state, s.reading, 1'700'000'000 + s.at, c.change_while_hostile, c.any_change,
                                         s.partial),
                      s.want)
                << c.what << ", step " << i;
        }
        if (c.baseline_after) EXPECT_EQ(state.baseline, *c.baseline_after) << c.what;
    }
}

TEST(AlarmDecision, AFullListRebasesOnEveryChangeOfItsTotal) {
    AlarmDecision state;
    decide_local_alarm(state, r(10, 0), 0, true, false, false);
    decide_local_alarm(state, r(10, 1), 1, true, false, false);
    // Without a rise waiting here, the check below that it was cleared would prove nothing.
    ASSERT_TRUE(state.rise_pending);
    // Rings only 1 s after the mark turned: the total went from 10 to 11, so the 3 s wait doesn't
    // apply.
    EXPECT_EQ(decide_local_alarm(state, r(11, 1), 2, true, false, false), kArrival);
    EXPECT_EQ(state, (AlarmDecision{false, 1, false, 0, true, r(11, 1)})) << "pending rise cleared";
}

}  // namespace
}  // namespace vantrel::domain::localwatch
