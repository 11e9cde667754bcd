// Virtual time for the job runner: every wait is on a virtual clock that moves
// only when the test says so, and then only once every job thread is waiting, to
// the next deadline, so schedules of hours run in milliseconds and in the same
// order every time. Work that takes time waits on the same clock.
#pragma once
#include "app/server/jobs.hpp"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>

namespace vantrel::test {

class VirtualJobTimer : public app::JobTimer {
public:
    // `threads`: how many threads wait on this clock (one per job).
    explicit VirtualJobTimer(size_t threads) : threads_(threads) {}

    bool wait(std::chrono::seconds d, std::stop_token stop) override;

    // Seconds of virtual time since the start.
    int64_t now() const;

    // Moves the clock from deadline to deadline up to `until`, each time once every
    // thread waits. False when the threads did not all come to wait (a run that
    // waits on something else, or a thread that ended).
    bool run_until(int64_t until);

    // Sets the clock to `t` at once, whoever waits: for runs still under way when
    // the loops around them have ended.
    void jump_to(int64_t t);

    // Every wait, now and later, ends at once as if stopped.
    void halt();

private:
    size_t blocked() const;   // waiters whose deadline is still ahead

    mutable std::mutex mu_;
    std::condition_variable_any cv_;
    int64_t now_ = 0;
    size_t threads_;
    bool halted_ = false;
    std::multiset<int64_t> deadlines_;
};

}  // namespace vantrel::test
