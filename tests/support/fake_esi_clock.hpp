// A clock for ESI tests: "now" stands still unless moved, and every sleep is
// recorded and advances "now" instead of blocking, so retry schedules and limit
// pauses run instantly. Installed for the life of the object.
#pragma once
#include "core/esi/esi_clock.hpp"
#include "tests/support/fake_time.hpp"

namespace vantrel::test {

class FakeEsiClock : public FakeTime {
public:
    explicit FakeEsiClock(double start = 1'700'000'000.0);
    ~FakeEsiClock();

private:
    core::EsiClock previous_;
};

}  // namespace vantrel::test
