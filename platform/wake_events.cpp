/*
 * Turns wake-ups from other threads and the passing of time into readable descriptors that one
 * poll call can wait on. Both kinds hand over an 8-byte count and reset it when read, so they
 * share one drain helper, and being non-blocking they give 0 when nothing is pending.
 */
#include "platform/wake_events.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace vantrel::platform {

namespace {

uint64_t read_count(int fd) {
    uint64_t n = 0;
    if (fd < 0 || ::read(fd, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) return 0;
    return n;
}

}  // namespace

WakeCounter::WakeCounter() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeCounter::~WakeCounter() {
    if (fd_ >= 0) ::close(fd_);
}

bool WakeCounter::wake() {
    const uint64_t one = 1;
    return fd_ >= 0 && ::write(fd_, &one, sizeof one) == static_cast<ssize_t>(sizeof one);
}

uint64_t WakeCounter::drain() { return read_count(fd_); }

RepeatingTimer::RepeatingTimer(std::chrono::milliseconds period)
    : fd_(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)) {
    if (fd_ < 0) return;
    const auto ms = period.count();
    itimerspec spec{};
    spec.it_interval.tv_sec = ms / 1000;
    spec.it_interval.tv_nsec = (ms % 1000) * 1'000'000;
    // The first expiry comes one full period from now. A period of 1,500 ms is stored as 1 s and
    // 500,000,000 ns; a period of 0 leaves the timer disarmed.
    spec.it_value = spec.it_interval;
    if (::timerfd_settime(fd_, 0, &spec, nullptr) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

RepeatingTimer::~RepeatingTimer() {
    if (fd_ >= 0) ::close(fd_);
}

uint64_t RepeatingTimer::drain() { return read_count(fd_); }

std::vector<bool> wait_readable(std::span<const int> fds, std::chrono::milliseconds limit) {
    std::vector<pollfd> polls;
    for (int fd : fds) polls.push_back({fd, POLLIN, 0});
    std::vector<bool> out(fds.size(), false);
    if (::poll(polls.data(), polls.size(), static_cast<int>(limit.count())) <= 0) return out;
    // A hang-up or an error counts as readable too, so the caller goes to the descriptor and finds
    // out.
    for (size_t i = 0; i < polls.size(); ++i) out[i] = (polls[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    return out;
}

}  // namespace vantrel::platform
