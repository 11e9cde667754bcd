#include "tests/support/fake_page_clock.hpp"

namespace vantrel::test {

FakePageClock::FakePageClock(double unix_start) : FakeTime(unix_start) {
    previous_ = app::set_page_clock(app::PageClock{
        [this] { return now(); },
        [this] { return monotonic(); },
        [this](double s) { sleep(s); },
    });
}

FakePageClock::~FakePageClock() { app::set_page_clock(previous_); }

}  // namespace vantrel::test
