// A clock for page-cache and background-render tests: wall and monotonic time
// stand still unless moved, and every sleep is recorded and moves both instead
// of blocking. Installed for the life of the object.
#pragma once
#include "app/pagekit/page_clock.hpp"
#include "tests/support/fake_time.hpp"

namespace vantrel::test {

class FakePageClock : public FakeTime {
public:
    explicit FakePageClock(double unix_start = 1'700'000'000.0);
    ~FakePageClock();

private:
    app::PageClock previous_;
};

}  // namespace vantrel::test
