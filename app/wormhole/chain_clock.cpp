/*
 * Keeps one replaceable clock function behind a mutex; chain_now falls back to the system's Unix
 * time while none is set.
 */
#include "app/wormhole/chain_clock.hpp"

#include "core/storage/config.hpp"

#include <mutex>
#include <utility>

namespace vantrel::app {

namespace {

struct Clock {
    std::mutex lock;
    std::function<double()> now;
};

Clock& chain_clock() {
    static Clock* c = new Clock;   // jobs may still read it while statics go
    return *c;
}

}  // namespace

double chain_now() {
    // Copied under the lock and called after it is released, so a clock that calls back into this
    // code can't deadlock.
    std::function<double()> now;
    {
        Clock& c = chain_clock();
        std::scoped_lock hold(c.lock);
        now = c.now;
    }
    return now ? now() : core::unix_now_f64();
}

std::function<double()> set_chain_clock(std::function<double()> clock) {
    Clock& c = chain_clock();
    std::scoped_lock hold(c.lock);
    return std::exchange(c.now, std::move(clock));
}

}  // namespace vantrel::app
