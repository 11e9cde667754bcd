// Time that stands still for tests: a wall clock and a monotonic one move only
// when told, and every sleep is recorded and moves both instead of blocking.
// The fake ESI and page clocks put it in place of their real clocks.
#pragma once
#include <mutex>
#include <vector>

namespace vantrel::test {

class FakeTime {
public:
    explicit FakeTime(double unix_start);
    FakeTime(const FakeTime&) = delete;
    FakeTime& operator=(const FakeTime&) = delete;

    double now() const;
    double monotonic() const;
    void advance(double seconds);        // both clocks
    void set_now(double unix_seconds);   // wall time only
    void sleep(double seconds);          // recorded, then both clocks move on
    std::vector<double> sleeps() const;
    void clear_sleeps();

private:
    mutable std::mutex mu_;
    double now_, mono_ = 1000.0;
    std::vector<double> sleeps_;
};

}  // namespace vantrel::test
