/*
 * Keeps a wall and a monotonic time that change only through calls, with one mutex guarding both
 * and the recorded sleeps.
 */
#include "tests/support/fake_time.hpp"

namespace vantrel::test {

FakeTime::FakeTime(double unix_start) : now_(unix_start) {}

double FakeTime::now() const {
    std::lock_guard lock(mu_);
    return now_;
}

double FakeTime::monotonic() const {
    std::lock_guard lock(mu_);
    return mono_;
}

void FakeTime::advance(double seconds) {
    std::lock_guard lock(mu_);
    now_ += seconds;
    mono_ += seconds;
}

// Wall time may jump either way here; monotonic time stays put, so measured intervals are
// unaffected.
void FakeTime::set_now(double unix_seconds) {
    std::lock_guard lock(mu_);
    now_ = unix_seconds;
}

// Returns at once: from the initial 1000.0, sleep(2.5) leaves monotonic time at 1002.5.
void FakeTime::sleep(double seconds) {
    std::lock_guard lock(mu_);
    sleeps_.push_back(seconds);
    now_ += seconds;
    mono_ += seconds;
}

std::vector<double> FakeTime::sleeps() const {
    std::lock_guard lock(mu_);
    return sleeps_;
}

void FakeTime::clear_sleeps() {
    std::lock_guard lock(mu_);
    sleeps_.clear();
}

}  // namespace vantrel::test
