// Threads for work that leaves the request: one-shot threads the process owns and
// joins before it ends, the steps that run once they have ended, and the scoped
// fan-out through which a page reads per pilot or per item in parallel. Scoped
// workers run under the page's request tracker, so what they read counts for the
// page's freshness. Pages, route handlers and feature starters call these; the
// blocking-task pool itself is the runtime's (app/server/runtime.hpp).
#pragma once
#include "core/esi/esi_clock.hpp"
#include "base/result.hpp"
#include "core/esi/request_tracker.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

namespace vantrel::app {

// Runs the work, catching anything it throws and logging it as "{what} failed: ...":
// the body of every owned thread and pool task.
void run_contained(std::string_view what, const std::function<void()>& work);
// The same, logged under a feature's own target.
void run_contained_as(std::string_view target, std::string_view what, const std::function<void()>& work);

// The work's result; work that throws is logged as run_contained_as logs it
// and gives `fallback` instead (the fixed answer of a route whose task failed).
template <class F, class T>
T contained_or(std::string_view target, std::string_view what, F&& work, T fallback) {
    std::optional<T> out;
    run_contained_as(target, what, [&] { out.emplace(work()); });
    return out ? std::move(*out) : std::move(fallback);
}

// Starts a thread that runs the work, catching and logging anything it throws.
// The thread is the process's: nobody waits for it now, and join_owned_threads
// waits for it before the program ends, so long work watches shutdown_token()
// (base/shutdown.hpp). False (and an ERROR line) when the system could not
// start a thread; false and no thread once the shutdown was requested, since
// nothing would be left to wait for it.
bool spawn_detached(std::string_view what, std::function<void()> work);
// The same, with the reason when no thread started: the system's text, or
// kThreadShutdownText once the shutdown was requested.
Status spawn_owned(std::string_view what, std::function<void()> work);
inline constexpr std::string_view kThreadShutdownText = "the program is stopping";

// Waits until every owned thread has ended or the deadline has passed, joins
// those that ended and gives back the names of those still running, each of
// them logged. Called once the shutdown was requested, so none starts meanwhile.
// A thread named once is not waited for again.
std::vector<std::string> join_owned_threads(std::chrono::steady_clock::time_point deadline);

// Tests only: waits, until the deadline, for every owned thread to end, those an
// earlier shutdown gave up on too, and joins those that ended, so a test program
// leaves no thread of its own behind. Gives back the names of those still running.
std::vector<std::string> join_every_owned_thread_for_tests(std::chrono::steady_clock::time_point deadline);

// Steps run once when the program stops, after its threads have ended, the last
// added first: caches that batch their writes flush them here.
void at_shutdown(std::string_view what, std::function<void()> step);
void run_shutdown_steps();

// How long the end of the program waits for the work still running.
inline constexpr auto kShutdownWait = std::chrono::seconds(5);

// The end of the program's own work: requests the shutdown, joins the owned
// threads until the deadline and runs the shutdown steps. The program then exits
// without static destructors, since a thread still running may use them.
void end_owned_work(std::chrono::steady_clock::time_point deadline);

// Thrown into the page when a scoped worker could not be started.
struct WorkerStartError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace detail {
// Joins every started thread in start order, then rethrows the first failure.
void join_scope(std::vector<std::thread>& threads, std::vector<std::exception_ptr>& failures);
[[noreturn]] void start_failed(std::vector<std::thread>& threads, std::vector<std::exception_ptr>& failures,
                               const std::system_error& e);
}  // namespace detail

// One thread per item, each under the caller's tracker; the results in item order.
// A worker that throws makes the whole scope throw once every thread has ended.
template <class Item, class F>
auto scoped_each(const std::vector<Item>& items, F work) {
    using R = std::invoke_result_t<F&, const Item&>;
    static_assert(!std::is_void_v<R>, "scoped_each gives back each worker's result");
    std::vector<std::optional<R>> slots(items.size());
    std::vector<std::exception_ptr> failures(items.size());
    std::vector<std::thread> threads;
    threads.reserve(items.size());
    const core::TrackContext tracker = core::track_current();
    const auto deadline = core::esi_deadline();   // the page's time for ESI goes with its workers
    for (size_t i = 0; i < items.size(); ++i) {
        try {
            threads.emplace_back([&, i] {
                core::TrackScope scope(tracker);
                core::EsiDeadlineScope in_time(deadline);
                try {
                    slots[i].emplace(work(items[i]));
                } catch (...) {
                    failures[i] = std::current_exception();
                }
            });
        } catch (const std::system_error& e) {
            detail::start_failed(threads, failures, e);
        }
    }
    detail::join_scope(threads, failures);
    std::vector<R> out;
    out.reserve(items.size());
    for (auto& s : slots) out.push_back(std::move(*s));
    return out;
}

// A fixed pool of min(threads, count) workers sharing one counter: each takes the
// next index until all `count` are done. `work(worker, index)` runs once per index;
// the worker number lets each keep its own results.
template <class F>
void scoped_pool(size_t threads_wanted, size_t count, F work) {
    const size_t n = std::min(threads_wanted, count);
    std::atomic<size_t> next{0};
    std::vector<std::exception_ptr> failures(n);
    std::vector<std::thread> threads;
    threads.reserve(n);
    const core::TrackContext tracker = core::track_current();
    const auto deadline = core::esi_deadline();   // the page's time for ESI goes with its workers
    for (size_t w = 0; w < n; ++w) {
        try {
            threads.emplace_back([&, w] {
                core::TrackScope scope(tracker);
                core::EsiDeadlineScope in_time(deadline);
                try {
                    for (size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) work(w, i);
                } catch (...) {
                    failures[w] = std::current_exception();
                }
            });
        } catch (const std::system_error& e) {
            detail::start_failed(threads, failures, e);
        }
    }
    detail::join_scope(threads, failures);
}

}  // namespace vantrel::app
