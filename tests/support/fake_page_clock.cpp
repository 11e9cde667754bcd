#include "tests/support/fake_page_clock.hpp"

#include <cmath>

namespace vantrel::test {
namespace {

std::atomic<bool> g_stepping{false};

}  // namespace

FakePageClock::FakePageClock(double unix_start) : FakeTime(unix_start) {
    previous_ = app::set_page_clock(app::PageClock{
        [this] { return now(); },
        [this] { return monotonic(); },
        [this](double s) { sleep(s); },
    });
}

FakePageClock::~FakePageClock() { app::set_page_clock(previous_); }

SteppingPageClock::SteppingPageClock() {
    if (g_stepping.exchange(true)) return;
    installed_ = true;
    // The count belongs to the clock, not to this object: a render thread that
    // took the clock just before it was put back may read it after we are gone.
    auto ms = std::make_shared<std::atomic<int64_t>>(static_cast<int64_t>(std::ceil(app::page_now() * 1000.0)));
    previous_ = app::set_page_clock(app::PageClock{
        [ms] { return static_cast<double>(ms->fetch_add(1)) / 1000.0; },
        {},
        {},
    });
}

SteppingPageClock::~SteppingPageClock() {
    if (!installed_) return;
    app::set_page_clock(previous_);
    g_stepping.store(false);
}

}  // namespace vantrel::test
