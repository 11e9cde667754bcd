/*
 * Lets a page start its sync by POST and sends the browser back with the result as a note. Both
 * routes go through sync_then_redirect, which runs the sync in a blocking task and turns its
 * problem list, or an exception, into the redirect's text. The test hook is the only state shared
 * between requests.
 */
#include "app/sync/sync_routes.hpp"

#include "app/pagekit/handler_frame.hpp"
#include "app/sync/finance_sync.hpp"
#include "app/sync/mining_sync.hpp"
#include "app/sync/networth.hpp"
#include "core/storage/logger.hpp"

#include <exception>
#include <mutex>

namespace vantrel::app {

namespace {

std::mutex hook_mutex;
std::function<void()> task_hook;

using Sync = std::vector<std::string> (*)();

Reply sync_then_redirect(std::string target, std::string_view done_text, Sync sync) {
    // The task owns `target` but holds `done_text` as a view, so the text passed in has to outlive
    // the task.
    return Reply::blocking([target = std::move(target), done_text, sync] {
        std::vector<std::string> problems;
        try {
            std::function<void()> hook;
            {
                std::lock_guard lock(hook_mutex);
                hook = task_hook;
            }
            // The hook runs as a copy, outside the lock, and inside the try, so one that throws
            // takes the same path as a failing sync.
            if (hook) hook();
            problems = sync();
        } catch (const std::exception& e) {
            core::log_error(kSyncLogTarget, "sync for {} failed: {}", target, e.what());
            // The exception's own text goes to the log only; the page shows the general message.
            problems = {std::string(kSyncFailedText)};
        } catch (...) {
            core::log_error(kSyncLogTarget, "sync for {} failed", target);
            problems = {std::string(kSyncFailedText)};
        }
        if (problems.empty()) return redirect_with_note(target, done_text, true);
        std::string joined;
        for (const auto& p : problems) joined += (joined.empty() ? "" : " ") + p;
        return redirect_with_note(target, joined, false);
    });
}

}  // namespace

void add_sync_routes(Router& router) {
    router.post("/finances/sync", [](Request, const ServerState&) -> Reply {
        return sync_then_redirect("/finances", kWalletArchiveUpdatedText, finance_sync);
    });
    router.post("/mining/sync", [](Request, const ServerState&) -> Reply {
        return sync_then_redirect("/mining", kMiningLedgerCheckedText, mining_sync);
    });
}

void set_sync_task_hook_for_tests(std::function<void()> hook) {
    std::lock_guard lock(hook_mutex);
    task_hook = std::move(hook);
}

}  // namespace vantrel::app
