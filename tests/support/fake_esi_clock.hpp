// A clock for ESI tests: "now" stands still unless moved, and every sleep is
// recorded and advances "now" instead of blocking, so retry schedules and limit
// pauses run instantly. Installed for the life of the object.
#pragma once
#include "core/esi_clock.hpp"

#include <mutex>
#include <vector>

namespace vantrel::test {

class FakeEsiClock {
public:
    explicit FakeEsiClock(double start = 1'700'000'000.0);
    ~FakeEsiClock();
    FakeEsiClock(const FakeEsiClock&) = delete;
    FakeEsiClock& operator=(const FakeEsiClock&) = delete;

    double now() const;
    void advance(double seconds);
    std::vector<double> sleeps() const;
    void clear_sleeps();

private:
    mutable std::mutex mu_;
    double now_;
    std::vector<double> sleeps_;
    core::EsiClock previous_;
};

}  // namespace vantrel::test
