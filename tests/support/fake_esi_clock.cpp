/*
 * Routes the ESI clock's time and sleeps to this object, and restores the previous clock on
 * destruction.
 */
#include "tests/support/fake_esi_clock.hpp"

namespace vantrel::test {

FakeEsiClock::FakeEsiClock(double start) : FakeTime(start) {
    previous_ = core::set_esi_clock({
        [this] { return now(); },
        [this](double s) { sleep(s); },
    });
}

FakeEsiClock::~FakeEsiClock() { core::set_esi_clock(previous_); }

}  // namespace vantrel::test
