// Clocks for the page cache and the background renderer in tests.
#pragma once
#include "app/pagekit/page_clock.hpp"
#include "tests/support/fake_time.hpp"

#include <atomic>
#include <cstdint>
#include <memory>

namespace vantrel::test {

// A clock for page-cache and background-render tests: wall and monotonic time
// stand still unless moved, and every sleep is recorded and moves both instead
// of blocking. Installed for the life of the object.
class FakePageClock : public FakeTime {
public:
    explicit FakePageClock(double unix_start = 1'700'000'000.0);
    ~FakePageClock();

private:
    app::PageClock previous_;
};

// The pages' wall time for tests that walk a served dashboard in a browser for
// as long as the machine takes: it starts at the time it is put in place and
// moves on one millisecond at each reading, never otherwise. A snapshot then
// ages by the pages' own work, not by how slow or busy the machine is, and each
// reading still comes after the one before (a change is always newer than the
// snapshot it outdates). The monotonic clock and the sleeps stay the real ones.
// Installed for the life of the object; while one is in place, another made
// inside its life leaves it there.
class SteppingPageClock {
public:
    SteppingPageClock();
    ~SteppingPageClock();
    SteppingPageClock(const SteppingPageClock&) = delete;
    SteppingPageClock& operator=(const SteppingPageClock&) = delete;

private:
    bool installed_ = false;
    app::PageClock previous_;
};

}  // namespace vantrel::test
