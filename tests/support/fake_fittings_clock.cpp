/*
 * Makes the fittings clock read this object's monotonic time, and restores the previous clock on
 * destruction.
 */
#include "tests/support/fake_fittings_clock.hpp"

namespace vantrel::test {

FakeFittingsClock::FakeFittingsClock() : FakeTime(1'700'000'000.0) {
    previous_ = app::set_fittings_clock(app::FittingsClock{[this] { return monotonic(); }});
}

FakeFittingsClock::~FakeFittingsClock() { app::set_fittings_clock(previous_); }

}  // namespace vantrel::test
