#include "app/server/runtime.hpp"

#include "core/storage/logger.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/thread_pool.hpp>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace vantrel::app {

namespace asio = boost::asio;

namespace {

constexpr std::string_view kLogTarget = "vantrel";

std::atomic<Runtime*> g_current{nullptr};

void run_logged(std::string_view what, const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        core::log_error(kLogTarget, "{} failed: {}", what, e.what());
    } catch (...) {
        core::log_error(kLogTarget, "{} failed: unknown exception", what);
    }
}

}  // namespace

struct Runtime::Impl {
    std::vector<std::unique_ptr<asio::io_context>> ios;
    asio::thread_pool pool;
    std::atomic<size_t> next{0};

    Impl(unsigned io_n, unsigned pool_n) : pool(pool_n) {
        for (unsigned i = 0; i < io_n; ++i) ios.push_back(std::make_unique<asio::io_context>(1));
    }
};

Runtime::Runtime(unsigned io_threads, unsigned blocking_threads) {
    if (io_threads == 0) io_threads = std::max(1u, std::thread::hardware_concurrency());
    impl_ = std::make_unique<Impl>(io_threads, std::max(1u, blocking_threads));
    g_current.store(this);
}

Runtime::~Runtime() {
    stop();
    impl_->pool.stop();
    impl_->pool.join();
    Runtime* self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

asio::io_context& Runtime::io() { return *impl_->ios.front(); }
asio::io_context& Runtime::next_io() {
    return *impl_->ios[impl_->next.fetch_add(1, std::memory_order_relaxed) % impl_->ios.size()];
}
asio::thread_pool& Runtime::blocking_pool() { return impl_->pool; }

Runtime* Runtime::current() { return g_current.load(); }

void Runtime::run() {
    asio::signal_set signals(io(), SIGTERM, SIGINT);
    signals.async_wait([this](const boost::system::error_code& ec, int sig) {
        if (ec) return;
        core::log_info(kLogTarget, "stopping on signal {}", sig);
        stop();
    });

    // Each context runs until stop(), also while it has no connection to serve.
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keep;
    for (auto& io : impl_->ios) keep.push_back(asio::make_work_guard(*io));

    auto body = [](asio::io_context& io) {
        // A handler that escapes everything must not end the server: log it and go on.
        for (;;) {
            try {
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
    for (size_t i = 1; i < impl_->ios.size(); ++i) threads.emplace_back(body, std::ref(*impl_->ios[i]));
    body(io());
    for (auto& t : threads) t.join();
    signals.cancel();
}

void Runtime::stop() {
    for (auto& io : impl_->ios) io->stop();
}

void spawn_blocking(std::string_view what, std::function<void()> work) {
    std::string name(what);
    auto task = [name = std::move(name), work = std::move(work)] { run_logged(name, work); };
    if (Runtime* rt = Runtime::current()) {
        asio::post(rt->blocking_pool(), std::move(task));
        return;
    }
    try {
        std::thread(std::move(task)).detach();
    } catch (const std::exception& e) {
        core::log_error(kLogTarget, "{} could not start: {}", what, e.what());
    }
}

}  // namespace vantrel::app
