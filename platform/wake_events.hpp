// Waking a thread that waits in poll, in place of thread messages and thread
// timers: a counter other threads bump (eventfd), a repeating timer (timerfd)
// and the wait on several descriptors at once. The previews thread waits on
// these beside its X connection.
#pragma once
#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace vantrel::platform {

// A descriptor that is readable while the counter is above zero.
class WakeCounter {
public:
    WakeCounter();
    ~WakeCounter();
    WakeCounter(const WakeCounter&) = delete;
    WakeCounter& operator=(const WakeCounter&) = delete;

    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Any thread. False when the counter could not be bumped.
    bool wake();
    // Sets the counter back to zero; how many wakes there were.
    uint64_t drain();

private:
    int fd_ = -1;
};

// A descriptor that turns readable every period, from the first period on.
class RepeatingTimer {
public:
    explicit RepeatingTimer(std::chrono::milliseconds period);
    ~RepeatingTimer();
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;

    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // How many periods ended since the last call (0 when none did).
    uint64_t drain();

private:
    int fd_ = -1;
};

// Waits until one of the descriptors is readable or the time is up; for each
// descriptor, whether it is readable. Interrupted waits count as nothing ready.
std::vector<bool> wait_readable(std::span<const int> fds, std::chrono::milliseconds limit);

}  // namespace vantrel::platform
