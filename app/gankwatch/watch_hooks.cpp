/*
 * Holds two replaceable callbacks, one that answers whether a pilot is in empire space and one
 * that shows notices, behind one mutex. Setters swap under the lock and hand back the old
 * callback, so a test can restore it.
 */
#include "app/gankwatch/watch_hooks.hpp"

#include "platform/toast.hpp"

#include <mutex>
#include <utility>

namespace vantrel::app {

namespace {

struct Hooks {
    std::mutex lock;
    EmpireSpaceCheck check;
    GankNotifier notifier;
};

Hooks& hooks() {
    static auto* h = new Hooks;   // job threads may still ask at exit
    return *h;
}

}  // namespace

EmpireSpaceCheck set_empire_space_check(EmpireSpaceCheck check) {
    std::lock_guard guard(hooks().lock);
    return std::exchange(hooks().check, std::move(check));
}

bool gank_pilot_in_empire_space() {
    EmpireSpaceCheck check;
    {
        std::lock_guard guard(hooks().lock);
        // The callback is copied under the lock and called after its release, so a slow one blocks
        // nobody and one that sets a hook itself can't deadlock.
        check = hooks().check;
    }
    return !check || check();
}

GankNotifier set_gank_notifier(GankNotifier notifier) {
    std::lock_guard guard(hooks().lock);
    return std::exchange(hooks().notifier, std::move(notifier));
}

void gank_notify(std::string_view title, std::string_view body) {
    GankNotifier notifier;
    {
        std::lock_guard guard(hooks().lock);
        notifier = hooks().notifier;
    }
    if (notifier) notifier(title, body, platform::kToastSilentSound);
    else platform::show_toast(title, body, platform::kToastSilentSound);
}

}  // namespace vantrel::app
