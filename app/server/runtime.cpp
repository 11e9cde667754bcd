/*
 * Runs the I/O contexts, one thread each, beside two pools for blocking work, and brings them to
 * an end in order. Tasks hold a Busy mark while they run, and shut_down() waits on the list of
 * those marks. run() returns once the contexts are stopped, but the pools carry on until
 * shut_down() or the destructor stops them.
 */
#include "app/server/runtime.hpp"

#include "app/server/work_pool.hpp"
#include "app/server/workers.hpp"
#include "base/shutdown.hpp"
#include "core/storage/logger.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace vantrel::app {

namespace asio = boost::asio;

namespace {

constexpr std::string_view kLogTarget = "vantrel";

// Set from construction to destruction, not just during run(), so work can be posted before the
// server listens.
std::atomic<Runtime*> g_current{nullptr};

}  // namespace

struct Runtime::Impl {
    std::vector<std::unique_ptr<asio::io_context>> ios;
    WorkPool pool;
    WorkPool interface;
    std::atomic<size_t> next{0};

    std::mutex busy_lock;
    std::condition_variable idle;
    // A list, because each Busy keeps an iterator that must stay valid while other tasks add and
    // remove their names.
    std::list<std::string> busy;   // what runs on the pools now

    Impl(unsigned io_n, unsigned pool_n, unsigned interface_n) : pool(pool_n), interface(interface_n) {
        for (unsigned i = 0; i < io_n; ++i) ios.push_back(std::make_unique<asio::io_context>(1));
    }
};

// The moved-from mark loses its owner, so the entry is erased once only.
Runtime::Busy::Busy(Busy&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)), at_(other.at_) {}

Runtime::Busy::~Busy() {
    if (!owner_) return;
    std::scoped_lock lock(owner_->busy_lock);
    owner_->busy.erase(at_);
    // shut_down() waits for an empty list, so waking it any earlier would be useless.
    if (owner_->busy.empty()) owner_->idle.notify_all();
}

Runtime::Busy Runtime::busy(std::string what) {
    std::scoped_lock lock(impl_->busy_lock);
    return Busy(impl_.get(), impl_->busy.insert(impl_->busy.end(), std::move(what)));
}

Runtime::Runtime(unsigned io_threads, unsigned blocking_threads, unsigned interface_threads) {
    // hardware_concurrency() may return 0 when the count is unknown; io() and next_io() need at
    // least one context.
    if (io_threads == 0) io_threads = std::max(1u, std::thread::hardware_concurrency());
    impl_ = std::make_unique<Impl>(io_threads, std::max(1u, blocking_threads), std::max(1u, interface_threads));
    g_current.store(this);
}

Runtime::~Runtime() {
    stop();
    // Both pools are told to stop before either is joined, so neither takes up queued tasks while
    // the other is waited for.
    impl_->pool.stop();
    impl_->interface.stop();
    impl_->pool.join();
    impl_->interface.join();
    // Clears the pointer only if it still names this runtime. A failed exchange overwrites its
    // first argument, hence the local copy.
    Runtime* self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

asio::io_context& Runtime::io() { return *impl_->ios.front(); }
asio::io_context& Runtime::next_io() {
    // With 4 contexts, count 5 picks context 1. Relaxed order is enough, as the counter guards no
    // other data.
    return *impl_->ios[impl_->next.fetch_add(1, std::memory_order_relaxed) % impl_->ios.size()];
}
WorkPool& Runtime::blocking_pool() { return impl_->pool; }
WorkPool& Runtime::interface_pool() { return impl_->interface; }

Runtime* Runtime::current() { return g_current.load(); }

void Runtime::run() {
    asio::signal_set signals(io(), SIGTERM, SIGINT);
    signals.async_wait([this](const boost::system::error_code& ec, int sig) {
        if (ec) return;
        core::log_info(kLogTarget, "stopping on signal {}", sig);
        // First the signal every long wait watches, so blocking work ends while the I/O stops.
        request_shutdown();
        stop();
    });

    // Each context runs until stop(), also while it has no connection to serve.
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keep;
    // Without a guard, run() would return as soon as a context had nothing pending, and
    // connections given to it later would find no thread.
    for (auto& io : impl_->ios) keep.push_back(asio::make_work_guard(*io));

    auto body = [](asio::io_context& io) {
        // A handler that escapes everything must not end the server: log it and go on.
        for (;;) {
            try {
                // Asio allows run() to be called again after a handler threw, with no restart; a
                // normal return means the context was stopped.
                io.run();
                return;
            } catch (const std::exception& e) {
                core::log_error(kLogTarget, "I/O thread caught: {}", e.what());
            } catch (...) {
                core::log_error(kLogTarget, "I/O thread caught an unknown exception");
            }
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(impl_->ios.size() - 1);
    // Starts at 1 because the calling thread serves the first context itself.
    for (size_t i = 1; i < impl_->ios.size(); ++i) threads.emplace_back(body, std::ref(*impl_->ios[i]));
    body(io());
    for (auto& t : threads) t.join();
    signals.cancel();
}

void Runtime::stop() {
    for (auto& io : impl_->ios) io->stop();
}

std::vector<std::string> Runtime::shut_down(std::chrono::steady_clock::time_point deadline) {
    stop();
    impl_->pool.stop();
    impl_->interface.stop();
    // Only now, so a task that ends on the signal frees no thread for a queued one.
    request_shutdown();
    std::vector<std::string> running;
    {
        std::unique_lock lock(impl_->busy_lock);
        // Returns at once when nothing is marked busy; past the deadline, whatever is left in the
        // list is reported.
        impl_->idle.wait_until(lock, deadline, [&] { return impl_->busy.empty(); });
        // Copied under the lock, since tasks still running may erase their entries at any moment.
        running.assign(impl_->busy.begin(), impl_->busy.end());
    }
    for (const auto& name : running) core::log_warn(kLogTarget, "{} still running at shutdown", name);
    return running;
}

void spawn_blocking(std::string_view what, std::function<void()> work) {
    if (Runtime* rt = Runtime::current()) {
        // The name is copied because `what` may be gone when the task runs. The plain `rt` pointer
        // holds because the destructor joins the pool before the runtime goes away.
        rt->blocking_pool().post([rt, name = std::string(what), work = std::move(work)] {
            auto mark = rt->busy(name);
            run_contained(name, work);
        });
        return;
    }
    // spawn_detached contains and logs the work's failures, and a thread that cannot start.
    (void)spawn_detached(what, std::move(work));
}

}  // namespace vantrel::app
