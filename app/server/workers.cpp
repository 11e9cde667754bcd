/*
 * Runs work on threads the process owns and ends that work in order. Each thread has an entry in
 * one list guarded by a mutex; the thread marks its entry done and signals, and the join functions
 * wait on that signal up to a deadline. Ending the program goes through a fixed sequence: request
 * the shutdown, wait for the threads, then run the registered steps. The scoped helpers at the end
 * collect the workers of one parallel read and pass a failure to its caller.
 */
#include "app/server/workers.hpp"

#include "base/shutdown.hpp"
#include "core/storage/logger.hpp"

#include <algorithm>
#include <condition_variable>
#include <list>
#include <mutex>
#include <utility>

namespace vantrel::app {

namespace {

constexpr std::string_view kLogTarget = "vantrel";

// Every thread spawn_detached started and nobody has joined yet.
struct OwnedThreads {
    struct Entry {
        std::string name;
        std::thread thread;
        // Set by the thread itself under `mu` once its work has returned, so joining a done entry
        // waits only for the thread's last instructions.
        bool done = false;
        bool given_up = false;   // named as still running at a shutdown
    };
    std::mutex mu;
    std::condition_variable ended;
    std::list<Entry> entries;

    // Takes out the entries whose threads have ended; they are joined outside the lock.
    std::list<Entry> take_done() {
        std::list<Entry> done;
        for (auto it = entries.begin(); it != entries.end();) {
            // The next position is taken first, because after the splice `it` belongs to `done`.
            // Splicing moves the node itself, so no entry is copied.
            auto next = std::next(it);
            if (it->done) done.splice(done.end(), entries, it);
            it = next;
        }
        return done;
    }
};

OwnedThreads& owned() {
    static OwnedThreads* o = new OwnedThreads;   // threads still running at exit may reach it
    return *o;
}

void join_all(std::list<OwnedThreads::Entry>& done) {
    for (auto& e : done)
        if (e.thread.joinable()) e.thread.join();
}

}  // namespace

void run_contained(std::string_view what, const std::function<void()>& work) {
    run_contained_as(kLogTarget, what, work);
}

void run_contained_as(std::string_view target, std::string_view what, const std::function<void()>& work) {
    // An exception leaving a thread's function would end the whole program. The second handler
    // takes what doesn't derive from std::exception and so has no text to log.
    try {
        work();
    } catch (const std::exception& e) {
        core::log_error(target, "{} failed: {}", what, e.what());
    } catch (...) {
        core::log_error(target, "{} failed: unknown exception", what);
    }
}

bool spawn_detached(std::string_view what, std::function<void()> work) {
    return spawn_owned(what, std::move(work)).has_value();
}

Status spawn_owned(std::string_view what, std::function<void()> work) {
    auto& o = owned();
    std::list<OwnedThreads::Entry> finished;
    {
        std::scoped_lock lock(o.mu);
        // Checked under the lock join_owned_threads takes, so a thread is either
        // in its list or never started.
        if (shutdown_requested()) return fail(std::string(kThreadShutdownText));
        finished = o.take_done();
        // The entry exists before its thread so that the lambda can hold its iterator, which stays
        // valid while other entries come and go.
        auto it = o.entries.emplace(o.entries.end());
        it->name = std::string(what);
        try {
            // Even work that ends at once can't mark the entry done before the handle is stored
            // here: the thread needs `mu` for that, and this function still holds it.
            it->thread = std::thread([it, name = it->name, work = std::move(work)] {
                run_contained(name, work);
                auto& o = owned();
                std::scoped_lock lock(o.mu);
                it->done = true;
                o.ended.notify_all();
            });
        } catch (const std::system_error& e) {
            // No thread will ever mark this entry done, so leaving it would make a later join wait
            // out its whole deadline.
            o.entries.erase(it);
            core::log_error(kLogTarget, "{}: failed to spawn thread: {}", what, e.what());
            return fail_os(e.what(), e.code().value());
        }
    }
    join_all(finished);
    return ok();
}

std::vector<std::string> join_owned_threads(std::chrono::steady_clock::time_point deadline) {
    auto& o = owned();
    std::list<OwnedThreads::Entry> finished;
    std::vector<std::string> running;
    {
        std::unique_lock lock(o.mu);
        // With one entry done and another given up earlier, this holds at once. On a timeout the
        // entries not done are sorted out below.
        o.ended.wait_until(lock, deadline, [&] {
            for (const auto& e : o.entries)
                if (!e.done && !e.given_up) return false;
            return true;
        });
        finished = o.take_done();
        // The rest stay listed: the program ends without them.
        for (auto& e : o.entries) {
            if (e.given_up) continue;
            e.given_up = true;
            running.push_back(e.name);
        }
    }
    join_all(finished);
    for (const auto& name : running) core::log_warn(kLogTarget, "{} still running at shutdown", name);
    return running;
}

std::vector<std::string> join_every_owned_thread_for_tests(std::chrono::steady_clock::time_point deadline) {
    auto& o = owned();
    std::list<OwnedThreads::Entry> finished;
    std::vector<std::string> running;
    {
        std::unique_lock lock(o.mu);
        // Unlike join_owned_threads, this counts given-up entries as well and leaves their flag as
        // it is.
        o.ended.wait_until(lock, deadline, [&] {
            return std::all_of(o.entries.begin(), o.entries.end(), [](const auto& e) { return e.done; });
        });
        finished = o.take_done();
        for (const auto& e : o.entries) running.push_back(e.name);
    }
    join_all(finished);
    return running;
}

void end_owned_work(std::chrono::steady_clock::time_point deadline) {
    request_shutdown();
    (void)join_owned_threads(deadline);
    run_shutdown_steps();
}

namespace {
struct ShutdownSteps {
    std::mutex mu;
    std::vector<std::pair<std::string, std::function<void()>>> steps;
};
ShutdownSteps& shutdown_steps() {
    static ShutdownSteps* s = new ShutdownSteps;   // still there while static destructors run
    return *s;
}
}  // namespace

void at_shutdown(std::string_view what, std::function<void()> step) {
    auto& s = shutdown_steps();
    std::scoped_lock lock(s.mu);
    s.steps.emplace_back(std::string(what), std::move(step));
}

void run_shutdown_steps() {
    std::vector<std::pair<std::string, std::function<void()>>> steps;
    {
        auto& s = shutdown_steps();
        std::scoped_lock lock(s.mu);
        // The swap lets the steps run without the lock, so one may call at_shutdown; what it adds
        // waits for another run. A second run finds nothing to repeat.
        steps.swap(s.steps);
    }
    // Steps added as A, B, C run as C, B, A, and one that throws doesn't keep the others from
    // running.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        try {
            it->second();
        } catch (const std::exception& e) {
            core::log_error(kLogTarget, "{} failed at shutdown: {}", it->first, e.what());
        } catch (...) {
            core::log_error(kLogTarget, "{} failed at shutdown", it->first);
        }
    }
}

namespace detail {

void join_scope(std::vector<std::thread>& threads, std::vector<std::exception_ptr>& failures) {
    for (auto& t : threads)
        if (t.joinable()) t.join();
    // Read only after the joins, which make the workers' writes visible. With failures in slots 1
    // and 3, slot 1's is thrown, whichever came first in time.
    for (auto& f : failures)
        if (f) std::rethrow_exception(f);
}

void start_failed(std::vector<std::thread>& threads, std::vector<std::exception_ptr>& failures,
                  const std::system_error& e) {
    // The workers already started still reference this scope: let them finish first.
    for (auto& t : threads)
        if (t.joinable()) t.join();
    (void)failures;
    // Thrown after the joins because it unwinds the caller's vector, and destroying a joinable
    // std::thread ends the program.
    throw WorkerStartError(std::string("couldn't start a worker thread: ") + e.what());
}

}  // namespace detail
}  // namespace vantrel::app
