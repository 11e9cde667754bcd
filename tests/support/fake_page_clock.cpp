#include "tests/support/fake_page_clock.hpp"

namespace vantrel::test {

FakePageClock::FakePageClock(double unix_start) : now_(unix_start) {
    previous_ = app::set_page_clock(app::PageClock{
        [this] { return now(); },
        [this] { return monotonic(); },
        [this](double s) {
            {
                std::lock_guard g(mu_);
                sleeps_.push_back(s);
            }
            advance(s);
        },
    });
}

FakePageClock::~FakePageClock() { app::set_page_clock(previous_); }

double FakePageClock::now() const {
    std::lock_guard g(mu_);
    return now_;
}

double FakePageClock::monotonic() const {
    std::lock_guard g(mu_);
    return mono_;
}

void FakePageClock::advance(double seconds) {
    std::lock_guard g(mu_);
    now_ += seconds;
    mono_ += seconds;
}

void FakePageClock::set_now(double unix_seconds) {
    std::lock_guard g(mu_);
    now_ = unix_seconds;
}

std::vector<double> FakePageClock::sleeps() const {
    std::lock_guard g(mu_);
    return sleeps_;
}

}  // namespace vantrel::test
