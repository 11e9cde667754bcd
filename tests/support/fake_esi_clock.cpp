#include "tests/support/fake_esi_clock.hpp"

namespace vantrel::test {

FakeEsiClock::FakeEsiClock(double start) : now_(start) {
    previous_ = core::set_esi_clock({
        [this] { return now(); },
        [this](double s) {
            std::lock_guard lock(mu_);
            sleeps_.push_back(s);
            now_ += s;
        },
    });
}

FakeEsiClock::~FakeEsiClock() { core::set_esi_clock(previous_); }

double FakeEsiClock::now() const {
    std::lock_guard lock(mu_);
    return now_;
}

void FakeEsiClock::advance(double seconds) {
    std::lock_guard lock(mu_);
    now_ += seconds;
}

std::vector<double> FakeEsiClock::sleeps() const {
    std::lock_guard lock(mu_);
    return sleeps_;
}

void FakeEsiClock::clear_sleeps() {
    std::lock_guard lock(mu_);
    sleeps_.clear();
}

}  // namespace vantrel::test
