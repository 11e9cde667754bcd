/*
 * Keeps one process-wide flag and one mutex-guarded string in function-local statics, built on
 * first use.
 */
#include "app/library/library_status.hpp"

#include <mutex>
#include <utility>

namespace vantrel::app {

namespace {

struct StatusText {
    std::mutex lock;
    std::string text;
};

StatusText& status() {
    static StatusText s;
    return s;
}

}  // namespace

std::atomic<bool>& library_refresh_running() {
    static std::atomic<bool> running{false};
    return running;
}

std::string library_status_text() {
    std::scoped_lock hold(status().lock);
    return status().text;
}

void library_progress_set(std::string_view text) {
    std::string copy(text);
    // The copy is made before locking, so nothing is allocated under the lock, and the old text is
    // freed after the lock is released.
    std::scoped_lock hold(status().lock);
    status().text.swap(copy);
}

void set_library_status_text(std::string text) {
    std::scoped_lock hold(status().lock);
    status().text.swap(text);
}

}  // namespace vantrel::app
