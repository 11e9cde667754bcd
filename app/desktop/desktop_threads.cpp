/*
 * Starts named threads and later joins them within a time limit, which std::thread can't do by
 * itself. Each thread shares an end signal with its registry entry and raises it once its work is
 * over; the joiner waits for that signal and then joins or detaches. Nothing here tells the work
 * to stop, so callers must do that before they join.
 */
#include "app/desktop/desktop_threads.hpp"

#include "core/storage/logger.hpp"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace vantrel::app {

namespace {

constexpr std::string_view kLogTarget = "vantrel::desktop";

// Held through a shared_ptr on both sides, so a thread left behind can still raise its signal
// after the joiner has dropped the entry.
struct Ending {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
};

struct Owned {
    std::string what;
    std::shared_ptr<Ending> ending;
    std::thread thread;
};

struct Registry {
    std::mutex mutex;
    std::vector<Owned> threads;
};

Registry& registry() {
    // Never destroyed: the process exits without running static destructors, and a
    // thread left behind must not find its registry gone.
    static Registry* r = new Registry;
    return *r;
}

// An exception that left a thread's function would end the whole process through std::terminate.
void run_logged(const std::string& what, const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        core::log_error(kLogTarget, "{} failed: {}", what, e.what());
    } catch (...) {
        core::log_error(kLogTarget, "{} failed: unknown exception", what);
    }
}

}  // namespace

bool start_desktop_thread(std::string_view what, std::function<void()> work) {
    auto ending = std::make_shared<Ending>();
    std::string name(what);
    auto& r = registry();
    // Held over both the start and the push, so a join can't take the list in between and miss the
    // new thread.
    std::scoped_lock lock(r.mutex);
    try {
        std::thread t([name, ending, work = std::move(work)] {
            run_logged(name, work);
            std::scoped_lock done(ending->mutex);
            ending->done = true;
            ending->changed.notify_all();
        });
        r.threads.push_back(Owned{std::move(name), std::move(ending), std::move(t)});
        return true;
    } catch (const std::system_error& e) {
        core::log_error(kLogTarget, "{} could not start: {}", what, e.what());
        return false;
    }
}

bool join_desktop_threads(std::chrono::steady_clock::time_point deadline) {
    std::vector<Owned> threads;
    {
        auto& r = registry();
        std::scoped_lock lock(r.mutex);
        // Swapping the list out frees the registry's lock before the long waits. A second call
        // finds an empty list and returns true.
        threads.swap(r.threads);
    }
    bool all = true;
    for (auto& t : threads) {
        bool done;
        {
            std::unique_lock lock(t.ending->mutex);
            // The deadline is shared, not granted to each thread: if the first one uses it up, the
            // others are only checked for having ended already.
            done = t.ending->changed.wait_until(lock, deadline, [&] { return t.ending->done; });
        }
        if (done) {
            t.thread.join();
        } else {
            core::log_warn(kLogTarget, "{} did not stop in time", t.what);
            // Destroying a std::thread that is still joinable calls std::terminate, so it has to
            // be let go first.
            t.thread.detach();
            all = false;
        }
    }
    return all;
}

}  // namespace vantrel::app
