#include "app/server/workers.hpp"

#include "core/storage/logger.hpp"

#include <mutex>
#include <utility>

namespace vantrel::app {

namespace {
constexpr std::string_view kLogTarget = "vantrel";
}

bool spawn_detached(std::string_view what, std::function<void()> work) {
    std::string name(what);
    try {
        std::thread([name, work = std::move(work)] {
            try {
                work();
            } catch (const std::exception& e) {
                core::log_error(kLogTarget, "{} failed: {}", name, e.what());
            } catch (...) {
                core::log_error(kLogTarget, "{} failed", name);
            }
        }).detach();
        return true;
    } catch (const std::system_error& e) {
        core::log_error(kLogTarget, "{}: failed to spawn thread: {}", name, e.what());
        return false;
    }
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
        steps.swap(s.steps);
    }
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
    for (auto& f : failures)
        if (f) std::rethrow_exception(f);
}

void start_failed(std::vector<std::thread>& threads, std::vector<std::exception_ptr>& failures,
                  const std::system_error& e) {
    // The workers already started still reference this scope: let them finish first.
    for (auto& t : threads)
        if (t.joinable()) t.join();
    (void)failures;
    throw WorkerStartError(std::string("couldn't start a worker thread: ") + e.what());
}

}  // namespace detail
}  // namespace vantrel::app
