#include "app/server/work_pool.hpp"

#include "core/storage/logger.hpp"

#include <chrono>
#include <exception>
#include <utility>

namespace vantrel::app {
namespace {

constexpr std::string_view kLogTarget = "vantrel";

// At most this many idle threads look for work before they sleep, each for at
// most kLookTime: in a stretch of page requests the next one comes sooner than
// a sleeping thread wakes (a wake costs tens of microseconds of the processors'
// time), and once the stretch ends they sleep.
constexpr size_t kLookers = 2;
constexpr auto kLookTime = std::chrono::microseconds(50);

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

}  // namespace

WorkPool::WorkPool(unsigned threads) {
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkPool::~WorkPool() {
    stop();
    join();
    std::deque<Task> dropped;
    {
        std::scoped_lock hold(lock_);
        dropped.swap(queue_);
    }
}

void WorkPool::post(Task task) {
    bool wake = false;
    {
        std::scoped_lock hold(lock_);
        if (stopped_) return;   // the task is dropped with this frame, outside the lock
        queue_.push_back(std::move(task));
        queued_.store(queue_.size(), std::memory_order_release);
        // The lookers each take one; only more than that needs a sleeper.
        wake = sleeping_ > 0 && queue_.size() > looking_;
    }
    if (wake) wake_.notify_one();
}

void WorkPool::stop() {
    {
        std::scoped_lock hold(lock_);
        stopped_ = true;
        stopping_.store(true, std::memory_order_release);
    }
    wake_.notify_all();
}

void WorkPool::join() {
    for (auto& t : threads_)
        if (t.joinable() && t.get_id() != std::this_thread::get_id()) t.join();
}

bool WorkPool::wait_briefly() {
    const auto until = std::chrono::steady_clock::now() + kLookTime;
    for (unsigned spins = 0;; ++spins) {
        if (queued_.load(std::memory_order_acquire) > 0 || stopping_.load(std::memory_order_acquire)) return true;
        cpu_relax();
        if (spins % 64 == 63 && std::chrono::steady_clock::now() >= until) return false;
    }
}

void WorkPool::work() {
    for (;;) {
        Task task;
        {
            std::unique_lock hold(lock_);
            bool looked = false;
            for (;;) {
                if (stopped_) return;
                if (!queue_.empty()) {
                    task = std::move(queue_.front());
                    queue_.pop_front();
                    queued_.store(queue_.size(), std::memory_order_release);
                    break;
                }
                if (!looked && looking_ < kLookers) {
                    ++looking_;
                    hold.unlock();
                    (void)wait_briefly();
                    hold.lock();
                    --looking_;
                    looked = true;
                    continue;
                }
                ++sleeping_;
                wake_.wait(hold);
                --sleeping_;
            }
        }
        try {
            task();
        } catch (const std::exception& e) {
            core::log_error(kLogTarget, "pool task failed: {}", e.what());
        } catch (...) {
            core::log_error(kLogTarget, "pool task failed: unknown exception");
        }
    }
}

}  // namespace vantrel::app
