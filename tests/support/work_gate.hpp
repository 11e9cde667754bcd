// A gate that work a test started on an owned thread waits at until the test
// lets it through, so the test can look at the state while the work runs. The
// worker tests of the industry scan and the invention costing hold theirs open.
#pragma once
#include "app/server/workers.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vantrel::test {

class WorkGate {
public:
    // Blocks the calling thread until the next let_through().
    void wait() {
        std::unique_lock lock(mu_);
        cv_.wait(lock, [this] { return open_; });
    }

    // Opens the gate, waits (at most 10 seconds) for every owned thread to end
    // and closes the gate again for the next piece of work.
    void let_through() {
        {
            std::scoped_lock lock(mu_);
            open_ = true;
        }
        cv_.notify_all();
        app::join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + std::chrono::seconds(10));
        std::scoped_lock lock(mu_);
        open_ = false;
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    bool open_ = false;
};

}  // namespace vantrel::test
