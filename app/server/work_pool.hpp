// A fixed set of threads running posted tasks in order: the runtime's page pool
// and interface pool. Many threads stay ready for work that waits (ESI, files),
// while short tasks in a busy stretch go to a thread that has just finished one
// and looks for the next for a moment before it sleeps, instead of waking a
// sleeping thread for each.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vantrel::app {

class WorkPool {
public:
    using Task = std::move_only_function<void()>;

    explicit WorkPool(unsigned threads);
    ~WorkPool();   // stops and joins
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // Queues the task; a task that throws is logged and its thread goes on. A
    // task posted after stop() is dropped unrun.
    void post(Task task);
    // No task starts from now on; those queued are dropped unrun when the pool is
    // destroyed. Running tasks go on.
    void stop();
    // Waits until every thread has ended (after stop()).
    void join();

    unsigned size() const { return static_cast<unsigned>(threads_.size()); }

private:
    void work();
    bool wait_briefly();

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Task> queue_;
    std::atomic<size_t> queued_{0};   // queue_.size(), readable without the lock
    size_t looking_ = 0;              // threads looking for work without sleeping
    size_t sleeping_ = 0;
    bool stopped_ = false;
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> threads_;
};

}  // namespace vantrel::app
