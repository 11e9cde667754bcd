// A clock for page-cache and background-render tests: wall and monotonic time
// stand still unless moved, and every sleep is recorded and moves both instead
// of blocking. Installed for the life of the object.
#pragma once
#include "app/page_clock.hpp"

#include <mutex>
#include <vector>

namespace vantrel::test {

class FakePageClock {
public:
    explicit FakePageClock(double unix_start = 1'700'000'000.0);
    ~FakePageClock();
    FakePageClock(const FakePageClock&) = delete;
    FakePageClock& operator=(const FakePageClock&) = delete;

    double now() const;
    double monotonic() const;
    void advance(double seconds);   // both clocks
    void set_now(double unix_seconds);   // wall time only
    std::vector<double> sleeps() const;

private:
    mutable std::mutex mu_;
    double now_, mono_ = 1000.0;
    std::vector<double> sleeps_;
    app::PageClock previous_;
};

}  // namespace vantrel::test
