#include "tests/support/virtual_job_timer.hpp"

namespace vantrel::test {

bool VirtualJobTimer::wait(std::chrono::seconds d, std::stop_token stop) {
    std::unique_lock lock(mu_);
    if (halted_ || stop.stop_requested()) return false;
    const int64_t deadline = now_ + d.count();
    auto entry = deadlines_.insert(deadline);
    bool gone = false;
    const auto leave = [&] {
        if (gone) return;
        deadlines_.erase(entry);
        gone = true;
        cv_.notify_all();
    };
    cv_.notify_all();
    lock.unlock();
    bool result = false;
    {
        // A stopped wait stops counting as waiting before request_stop returns, so
        // the clock never moves on as if the stopped thread still waited.
        std::stop_callback on_stop(stop, [&] {
            std::scoped_lock stopping(mu_);
            leave();
        });
        lock.lock();
        const bool due = cv_.wait(lock, stop, [&] { return halted_ || now_ >= deadline; });
        leave();
        result = due && !halted_;
        lock.unlock();   // the callback, should it run now, takes the lock
    }
    return result;
}

int64_t VirtualJobTimer::now() const {
    std::scoped_lock lock(mu_);
    return now_;
}

size_t VirtualJobTimer::blocked() const {
    return static_cast<size_t>(std::distance(deadlines_.upper_bound(now_), deadlines_.end()));
}

bool VirtualJobTimer::run_until(int64_t until) {
    std::unique_lock lock(mu_);
    for (;;) {
        // Real time only as a safety net: a schedule that can't settle fails the test.
        if (!cv_.wait_for(lock, std::chrono::seconds(20), [&] { return blocked() == threads_; })) return false;
        auto ahead = deadlines_.upper_bound(now_);
        const int64_t next = ahead == deadlines_.end() ? until + 1 : *ahead;
        if (next > until) {
            now_ = until;
            return true;
        }
        now_ = next;
        cv_.notify_all();
    }
}

void VirtualJobTimer::jump_to(int64_t t) {
    std::scoped_lock lock(mu_);
    now_ = t;
    cv_.notify_all();
}

void VirtualJobTimer::halt() {
    std::scoped_lock lock(mu_);
    halted_ = true;
    cv_.notify_all();
}

}  // namespace vantrel::test
