// A gate a fake service's handler holds an answer at until the test opens it,
// so a test looks at what the program does while it waits for that answer for
// as long as the machine takes to get there, instead of betting on a delay
// being long enough. The browser tests of the gank watch and the mail list
// hold ESI's answers with one.
#pragma once
#include <condition_variable>
#include <mutex>

namespace vantrel::test {

class ReplyGate {
public:
    ReplyGate() = default;
    // Opens the gate and waits until every handler held at it has gone on: a
    // test that failed before opening it never leaves the fake's threads
    // waiting. Made after the fake and before the program that asks it, so no
    // request comes once it is gone.
    ~ReplyGate() {
        std::unique_lock lock(mu_);
        open_ = true;
        cv_.notify_all();
        cv_.wait(lock, [this] { return inside_ == 0; });
    }
    ReplyGate(const ReplyGate&) = delete;
    ReplyGate& operator=(const ReplyGate&) = delete;

    void close() {
        std::scoped_lock lock(mu_);
        open_ = false;
    }
    void open() {
        {
            std::scoped_lock lock(mu_);
            open_ = true;
        }
        cv_.notify_all();
    }
    // Blocks the calling handler while the gate is closed.
    void pass() {
        std::unique_lock lock(mu_);
        ++inside_;
        cv_.wait(lock, [this] { return open_; });
        --inside_;
        cv_.notify_all();
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    bool open_ = false;
    int inside_ = 0;
};

}  // namespace vantrel::test
